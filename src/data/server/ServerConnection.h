#pragma once

#include "ServerAddress.h"
#include "ServerError.h"
#include "ServerRows.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class ServerStatement;
struct pg_conn;
struct pg_result;

// One connection to the school server (PostgreSQL, through libpq), closed when the object goes.
// Nothing is thrown: every call answers yes/no and leaves a failure's reason in LastError().
//
// Every value is a bound parameter (PQexecParams); a statement's text holds no value, and a name
// enters it only through QuoteIdentifier. Values go as text in the server's input forms and the
// server infers their types from where they stand: integers, texts, QDate as a date, QDateTime as
// a time with its offset, bool as true/false, an invalid QVariant as NULL.
//
// Transactions: ServerTransaction, which nests (see there). Not for use from two threads at once.
class ServerConnection
{
public:
    // A teacher's connection, as the account's own role (see ServerAddress).
    static std::unique_ptr<ServerConnection> Open(const ServerAddress& address, const QString& account,
                                                  const QString& password, ServerError& error);
    // The administration tool's connection: a libpq connection string as the technician gives it
    // (usually a superuser over the server's local socket).
    static std::unique_ptr<ServerConnection> OpenWith(const QString& connectionString, ServerError& error);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Runs one statement; its rows, if any, into rows.
    bool Execute(const QString& text, const QVariantList& values = {}, ServerRows* rows = nullptr);
    bool Execute(const ServerStatement& statement, ServerRows* rows = nullptr);
    // Runs several statements of the program's own, without values (the schema's steps).
    bool ExecuteScript(const QString& script);
    // Rows inserted, changed or deleted by the last statement.
    qint64 AffectedRows() const { return m_affectedRows; }
    const ServerError& LastError() const { return m_error; }
    QString LastErrorText() const { return m_error.message; }

    bool UsesTls() const;
    QString Role() const;
    QString Database() const;
    // The SCRAM-SHA-256 verifier of a password for a role, made here, so that the password itself
    // never reaches the server (nor its logs). Empty on failure.
    QString PasswordVerifier(const QString& role, const QString& password);

    // Used by ServerTransaction only.
    int TransactionDepth() const { return m_transactionDepth; }
    void SetTransactionDepth(int depth) { m_transactionDepth = depth; }
    // The server's word for what the last statement did ("INSERT 0 1", "ROLLBACK").
    const QString& CommandTag() const { return m_commandTag; }
    void SetLastError(const ServerError& error) { m_error = error; }

    // Told every statement Execute runs, its text and values, before it runs; none by default.
    // The server benchmarks run what a store sent again on a plain connection beside it.
    using StatementLog = std::function<void(const QString& text, const QVariantList& values)>;
    void SetStatementLog(StatementLog log) { m_statementLog = std::move(log); }

private:
    explicit ServerConnection(pg_conn* connection);
    static std::unique_ptr<ServerConnection> Connect(const ServerAddress::Parameters& parameters,
                                                     bool readAsConnectionString, ServerError& error);
    bool Fail(const ServerError& error);
    // Keeps a statement's outcome: its rows, its count of changed rows or its error.
    bool Take(pg_result* result, ServerRows* rows);

    pg_conn* m_connection = nullptr;
    ServerError m_error;
    qint64 m_affectedRows = 0;
    QString m_commandTag;
    int m_transactionDepth = 0;
    StatementLog m_statementLog;
};
