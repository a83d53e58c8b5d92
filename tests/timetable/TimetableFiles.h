#pragma once

#include "DatabaseEdits.h"
#include "StoredRows.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

// Reading and writing a timetable database behind the windows' backs.
namespace TimetableFiles {

// The rows of a table, every field as text by position; empty when it has none or cannot be read.
inline QList<QStringList> Rows(const QString& path, const QString& table)
{
    return StoredRows(path, QString(), QStringLiteral("select * from [%1]").arg(table));
}

// The one column of a parameter table.
inline QStringList Values(const QString& path, const QString& table)
{
    QStringList values;
    for (const QStringList& row : Rows(path, table))
        values << row.value(0);
    return values;
}

// Runs a statement that gives no rows; answers the engine's complaint, empty when it succeeded.
inline QString Run(const QString& path, const QString& statement, const QVariantList& values = {})
{
    return RunStatement(path, QString(), statement, values);
}

// Replaces a table's rows.
inline QString Store(const QString& path, const QString& table, const QList<QStringList>& rows)
{
    QString error;
    RewriteTable(path, QString(), table, rows, error);
    return error;
}

} // namespace TimetableFiles
