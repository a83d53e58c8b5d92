#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The twelve record kinds: the student register and the eleven kinds of class records. The
// kind's name is its navigation text and its table name in the semester's record database.
// Everything that differs between the kinds is described here, and read from here.
enum class ColumnType
{
    Integer,
    Text,
    Date,
    Amount, // 元 with up to two decimals (AmountText); files of earlier versions held whole 元
};

struct RecordColumn
{
    QString name;
    ColumnType type;
};

// One input of a class record's entry form. The form has one input per column of the kind's
// table, in table order, and inserts their values as one row.
struct FormInput
{
    enum Type
    {
        Class, // the registered classes
        Name, // the students of the chosen class
        Number, // the numbers of the students of that class with the chosen name
        Officer, // the students of the chosen class again: the officer on duty
        Date, // a date box starting on today's date
        Choice, // a fixed list of items, starting on the first
        Text, // a one-line box starting on initialText
        LongText, // a wide box two lines high, starting empty
        Archive, // the names of the files archived with a class meeting, each followed by "|"
    };
    Type type;
    QString column;
    QString control; // the input's object name: 组合框_状态, 编辑框_原因
    QString label; // "状态："
    QStringList items = {}; // Choice
    QString initialText = {}; // Text
};

// The entry form of a class-record kind: its inputs and what sets it apart. Its window title is
// the kind's formTitle.
struct EntryForm
{
    std::vector<FormInput> inputs; // one per column, in table order
    int width = 604;
    int height = 181;
    QString confirmControl = QStringLiteral("按钮_确认");
    QString confirmText = QStringLiteral("确认操作");
    // A class meeting a day: a date on which any class already has a record is refused.
    bool onePerDay = false;

    // nullptr when no input has that type.
    const FormInput* FindInput(FormInput::Type type) const;
};

struct RecordKind
{
    QString name;
    QString formTitle; // the window title of the kind's entry form
    QString navigationGroup; // the navigation tree's group the kind is listed under
    std::vector<RecordColumn> columns; // in table order
    // Columns the grid gives the wide width; a kind with none shares the width evenly.
    QStringList wideColumns = {};
    // Free-text columns a double click on the grid edits in place.
    QStringList editableColumns = {};
    // Columns whose values, taken from a grid row, name the records an in-place edit changes
    // and a delete removes. A key need not be unique: every record that matches it is affected.
    QStringList keyColumns = {};
    // The class records' entry form; the register has a form of its own and leaves this empty.
    EntryForm entryForm = {};
    // A column no two records of the table may share a value in, checked whenever a record is
    // added (files of earlier versions may still hold duplicates); empty for none.
    QString uniqueColumn = {};

    QStringList ColumnNames() const;
    // nullptr when the kind has no column of that name.
    const RecordColumn* FindColumn(const QString& columnName) const;
    // The grid's column widths, in column order, for a grid viewportWidth pixels wide.
    std::vector<int> ColumnWidths(int viewportWidth) const;
    // The statement that creates the kind's table ("create table 学生信息 (班级 INTEGER,...)"), or
    // a table of another name with the kind's columns.
    QString CreateStatement(const QString& tableName = {}) const;
};

// How the record grid writes a field of a loaded source, chosen by the field's name alone, so
// that the columns of a query read the same as those of the table.
enum class ListCellForm
{
    Integer,
    Amount,
    Date,
    Text,
};
ListCellForm ListCellFormOf(const QString& fieldName);

// The kinds in their order of creation and navigation.
const std::vector<RecordKind>& RecordKinds();
// nullptr when no kind has that name.
const RecordKind* FindRecordKind(const QString& name);
// The semester list (学期信息) of the run's data: no record kind of a semester, but described as
// one, so that its table, the statements on it and the semester window's columns share its list
// of columns.
const RecordKind& SemesterListKind();
