#pragma once

#include "DbConnection.h"
#include "DbRecordset.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

// Reading and writing a timetable database behind the windows' backs.
namespace TimetableFiles {

// The rows of a table, every field as text by position; empty when it has none or cannot be read.
inline QList<QStringList> Rows(const QString& path, const QString& table)
{
    QList<QStringList> rows;
    DbConnection connection;
    DbRecordset records;
    if (connection.OpenDatabaseFile(path, QString(), false)) {
        records.Bind(connection);
        if (records.Open(QStringLiteral("select * from [%1]").arg(table))) {
            while (!records.AtEof()) {
                QStringList row;
                for (int field = 0; field < records.FieldCount(); ++field)
                    row << records.GetText(field);
                rows << row;
                records.MoveNext();
            }
        }
    }
    records.Close();
    connection.Close();
    return rows;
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
    DbConnection connection;
    if (!connection.OpenDatabaseFile(path, QString(), false))
        return connection.LastErrorText();
    DbRecordset records;
    records.Bind(connection);
    records.Open(statement, values);
    const QString error = connection.LastErrorText();
    records.Close();
    connection.Close();
    return error;
}

// Replaces a table's rows.
inline QString Store(const QString& path, const QString& table, const QList<QStringList>& rows)
{
    QString error = Run(path, QStringLiteral("delete from [%1]").arg(table));
    for (const QStringList& row : rows) {
        QVariantList values;
        QStringList marks;
        for (const QString& cell : row) {
            values << cell;
            marks << QStringLiteral("?");
        }
        if (error.isEmpty())
            error = Run(path, QStringLiteral("insert into [%1] values (%2)").arg(table, marks.join(u',')), values);
    }
    return error;
}

} // namespace TimetableFiles
