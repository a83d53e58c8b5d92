#pragma once

#include "DbCompatRecordset.h"
#include "DbSession.h"
#include "DbTransaction.h"
#include "SqlName.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What tests and benchmarks do to a database file to set a scene or read it back; the program
// itself goes through its stores.

// Runs one statement that changes the file; answers why it failed, or an empty text.
inline QString RunStatement(const QString& databasePath, const QString& password, const QString& statement,
                            const QVariantList& values = {})
{
    DbSession session(databasePath, password);
    return session.Run(statement, values).Error();
}

// Replaces every row of the table with the given rows of texts (one per column, in column order),
// all or nothing. Answers false with the reason in error.
inline bool RewriteTable(const QString& databasePath, const QString& password, const QString& table,
                         const QList<QStringList>& rows, QString& error)
{
    const Result<SqlName> name = SqlName::Checked(table);
    if (!name) {
        error = name.Error();
        return false;
    }
    DbSession session(databasePath, password);
    DbTransaction transaction(session.Connection());
    Outcome done = session.IsOpen() ? transaction.Begun() : session.Opened();
    if (done)
        done = session.Run(QStringLiteral("delete from ") + name->InStatement());
    DbCompatRecordset records;
    if (done)
        done = session.Query(records, QStringLiteral("select * from ") + name->InStatement());
    if (done && !records.MoveLast())
        done = Failure {session.Connection().LastErrorText()};
    for (qsizetype row = 0; done && row < rows.size(); ++row) {
        bool added = rows[row].size() == records.FieldCount() && records.AddNew();
        for (qsizetype column = 0; added && column < rows[row].size(); ++column)
            added = records.SetText(static_cast<int>(column), rows[row][column]);
        if (!added)
            done = Failure {QStringLiteral("“%1”表无法写入").arg(table)};
    }
    if (done && !rows.isEmpty() && !records.Update())
        done = Failure {session.Connection().LastErrorText()};
    if (done && !records.Close())
        done = Failure {session.Connection().LastErrorText()};
    if (done)
        done = transaction.Commit();
    error = done.Error();
    return done.Ok();
}
