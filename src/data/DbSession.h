#pragma once

#include "DbConnection.h"
#include "Result.h"

#include <QString>
#include <QVariantList>

#include <functional>

class DbRecordset;

// One database file held open for as long as the session lives: the only way the program opens
// a database file. Opening is exclusive (a second session on the file, from this process or
// another, fails to open with the reason); the file closes when the session goes.
// Transactions are taken with a DbTransaction on Connection().
class DbSession
{
public:
    // Opens the file; an empty password opens an unkeyed file. Whether it opened is Opened().
    explicit DbSession(const QString& path, const QString& password = QString());
    ~DbSession();
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;

    // Done, or why the file did not open.
    const Outcome& Opened() const { return m_opened; }
    [[nodiscard]] bool IsOpen() const { return m_opened.Ok(); }
    const QString& Path() const { return m_path; }

    // Runs one statement that gives no rows, with its bound values.
    Outcome Run(const QString& statement, const QVariantList& values = {});
    // Opens records on a statement that gives rows, with its bound values.
    Outcome Query(DbRecordset& records, const QString& statement, const QVariantList& values = {});

    // Runs the steps in one DbTransaction: all of their changes or none. Answers the first
    // failure (of the open, the steps or the commit).
    Outcome InTransaction(const std::function<Outcome()>& steps);

    DbConnection& Connection() { return m_connection; }

private:
    QString m_path;
    DbConnection m_connection;
    Outcome m_opened;
};
