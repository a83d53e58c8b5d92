#pragma once

#include "ConnectionString.h"
#include "StatementTranslator.h"

#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

class QLockFile;
class RecordCursor;
struct sqlite3;
struct sqlite3_stmt;

// One open database file: the engine's handle, the lock that makes the opening exclusive,
// the last error, and the record cursors reading from it. Shared by the DbConnection copies and
// the record sets bound to them; closes when the last of them lets go.
class DatabaseSession
{
public:
    DatabaseSession();
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    bool Open(const QString& connectionString);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    sqlite3* Handle() const { return m_db; }
    QString FilePath() const { return m_filePath; }
    QString ProviderName() const { return m_provider; }

    int mode = 0;
    int commandTimeout = 30;
    int connectionTimeout = 15;

    // The statement in the engine's terms. The last few translations are kept, so that a loop
    // running one statement per row translates it once.
    StatementTranslator::Translation Translate(const QString& statement);
    // Runs a translated statement that gives no rows; values bind to its "?" in order.
    bool Run(const StatementTranslator::Translation& translation, const QVariantList& values);
    // Runs one engine statement that gives no rows. The last few statements stay prepared, so
    // that an insert run once per row is parsed once.
    bool RunEngine(const QString& sql, const QVariantList& values);

    int BeginTransaction();
    bool CommitTransaction();
    bool RollbackTransaction();

    QString LastError() const { return m_lastError; }
    void SetError(const QString& text) { m_lastError = text; }
    void ClearError() { m_lastError.clear(); }
    // Turns the engine's last error into the text a person reads.
    QString EngineError(int code) const;

    // Prepares an engine statement and binds the values, or answers null with the error set.
    sqlite3_stmt* Prepare(const QString& sql, const QVariantList& values);
    bool BindValues(sqlite3_stmt* statement, const QVariantList& values, int first = 1);

    // Cursors step their statements lazily; before anything writes, they let go of them.
    void Attach(RecordCursor* cursor);
    void Detach(RecordCursor* cursor);
    void ParkCursors();

private:
    bool AlterPassword(const QString& newPassword, const QString& oldPassword);
    bool OpenHandle(const QString& key);
    // A kept statement for the engine text, prepared when it is not kept yet; null with the
    // error set when the engine refuses it.
    sqlite3_stmt* KeptStatement(const QString& sql);
    // Finalizes the kept statements; before the handle closes.
    void ForgetStatements();

    static constexpr size_t kKeptStatements = 8;
    struct KeptTranslation
    {
        QString statement;
        StatementTranslator::Translation translation;
    };
    struct KeptEngineStatement
    {
        QString sql;
        sqlite3_stmt* statement;
    };

    sqlite3* m_db = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    QString m_filePath;
    QString m_key;
    QString m_provider;
    QString m_lastError;
    int m_transactionLevel = 0;
    std::vector<RecordCursor*> m_cursors;
    std::vector<KeptTranslation> m_translations; // the most recently used last
    std::vector<KeptEngineStatement> m_statements; // the most recently used last
};
