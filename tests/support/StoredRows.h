#pragma once

#include "DbConnection.h"
#include "DbRecordset.h"

#include <QList>
#include <QStringList>

// The rows a query gives, every field as text by position, read behind the windows' backs; empty
// when the file or the statement failed. A password, when given, is the file's key.
inline QList<QStringList> StoredRows(const QString& path, const QString& password, const QString& statement)
{
    QList<QStringList> rows;
    DbConnection connection;
    DbRecordset records;
    if (connection.OpenDatabaseFile(path, password, !password.isEmpty())) {
        records.Bind(connection);
        if (records.Open(statement)) {
            while (!records.AtEof()) {
                QStringList row;
                for (int field = 0; field < records.FieldCount(); ++field)
                    row << records.GetText(field);
                rows << row;
                if (!records.MoveNext())
                    break; // a row short: the comparison that follows fails
            }
        }
    }
    records.Close();
    connection.Close();
    return rows;
}
