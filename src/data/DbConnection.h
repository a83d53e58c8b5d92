#pragma once

#include <QString>

#include <memory>

class DatabaseSession;

// Which of a connection's two waiting times is meant.
enum class TimeoutOf
{
    Connecting,
    Commands,
};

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

    bool OpenWithConnectionString(const QString& connectionString);
    // Workbooks are read and written by the workbook module, never through a connection:
    // this answers no with a LastErrorText saying so.
    bool OpenSpreadsheet(const QString& filePath);
    // The password is the file's key; an empty one opens an unkeyed file. withPassword is used
    // for .accdb paths only, as the connection strings have it.
    bool OpenDatabaseFile(const QString& filePath, const QString& password, bool withPassword);
    QString FilePath() const;
    bool Close();
    // Runs one statement (the shapes the program uses; rows, if any, are discarded).
    bool Execute(const QString& statement);
    int Mode() const;
    // The mode can be set only while the connection is closed.
    bool SetMode(int mode);
    int Timeout(TimeoutOf which) const;
    bool SetTimeout(int seconds, TimeoutOf which);
    // Answers the nesting level after the call (1 for the outermost), 0 on failure.
    int BeginTransaction();
    bool CommitTransaction();
    bool RollbackTransaction();
    QString LastErrorText() const;
    bool IsOpen() const;
    QString ProviderName() const;
    QString ProviderVersion() const;

    // The shared connection object itself, for a record set's Connection().
    std::shared_ptr<DatabaseSession> ComObject() const;
    void SetComObject(std::shared_ptr<DatabaseSession> session);

private:
    std::shared_ptr<DatabaseSession> m_session;
    QString m_filePath;
};
