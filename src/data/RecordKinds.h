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
};

struct RecordColumn
{
    QString name;
    ColumnType type;
};

struct RecordKind
{
    QString name;
    QString formTitle; // the window title of the kind's entry form
    std::vector<RecordColumn> columns; // in table order
    // Columns the grid gives the wide width; a kind with none shares the width evenly.
    QStringList wideColumns = {};
    // Free-text columns a double click on the grid edits in place.
    QStringList editableColumns = {};
    // Columns whose values, taken from a grid row, name the records an in-place edit changes.
    // A key need not be unique: every record that matches it is changed.
    QStringList keyColumns = {};

    QStringList ColumnNames() const;
    // nullptr when the kind has no column of that name.
    const RecordColumn* FindColumn(const QString& columnName) const;
    // The grid's column widths, in column order, for a grid viewportWidth pixels wide.
    std::vector<int> ColumnWidths(int viewportWidth) const;
    // The statement that creates the kind's table ("create table 学生信息 (班级 INTEGER,...)").
    QString CreateStatement() const;
};

// How the record grid writes a field of a loaded source, chosen by the field's name alone, so
// that the columns of a query read the same as those of the table.
enum class ListCellForm
{
    Integer,
    Date,
    Text,
};
ListCellForm ListCellFormOf(const QString& fieldName);

// The kinds in their order of creation and navigation.
const std::vector<RecordKind>& RecordKinds();
// nullptr when no kind has that name.
const RecordKind* FindRecordKind(const QString& name);
