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
    std::vector<RecordColumn> columns; // in table order

    QStringList ColumnNames() const;
    // The statement that creates the kind's table ("create table 学生信息 (班级 INTEGER,...)").
    QString CreateStatement() const;
};

// The kinds in their order of creation and navigation.
const std::vector<RecordKind>& RecordKinds();
// nullptr when no kind has that name.
const RecordKind* FindRecordKind(const QString& name);
