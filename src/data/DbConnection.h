#pragma once

#include <QString>

#include <memory>

class DatabaseSession;

// One connection to a database file. Every database access of the programs goes through a
// DbConnection and a DbRecordset; nothing is thrown: each operation answers yes/no, a number or
// a text, and a failure leaves its reason in LastErrorText().
//
// Opening is exclusive: while one connection holds a file, a second OpenDatabaseFile on it,
// from this process or another, answers no. Copies share the one underlying connection; it
// closes when the last copy goes (or on Close()).
class DbConnection
{
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection&) = default;
    DbConnection& operator=(const DbConnection&) = default;

    [[nodiscard]] bool OpenWithConnectionString(const QString& connectionString);
    // The password is the file's key; an empty one opens an unkeyed file. withPassword is used
    // for .accdb paths only, as the connection strings have it.
    [[nodiscard]] bool OpenDatabaseFile(const QString& filePath, const QString& password, bool withPassword);
    // Always leaves the connection closed; answers yes (no failure to look at).
    bool Close();
    // Runs one statement (the shapes the program uses; rows, if any, are discarded).
    [[nodiscard]] bool Execute(const QString& statement);
    // Answers the nesting level after the call (1 for the outermost), 0 on failure.
    [[nodiscard]] int BeginTransaction();
    [[nodiscard]] bool CommitTransaction();
    [[nodiscard]] bool RollbackTransaction();
    QString LastErrorText() const;
    [[nodiscard]] bool IsOpen() const;

    // The shared connection object itself, for a record set's Connection().
    std::shared_ptr<DatabaseSession> ComObject() const;

private:
    std::shared_ptr<DatabaseSession> m_session;
};
