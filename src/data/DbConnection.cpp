/*
 * Forwards each DbConnection call to one DatabaseSession shared by every copy and by the record
 * sets bound to it. Most operations clear the session's last error first, so LastErrorText reports
 * only the latest failure.
 */
#include "DbConnection.h"

#include "ConnectionString.h"
#include "DatabaseSession.h"
#include "StatementTranslator.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

DbConnection::DbConnection()
    : m_session(std::make_shared<DatabaseSession>())
{
}

DbConnection::~DbConnection() = default;

bool DbConnection::OpenWithConnectionString(const QString& connectionString)
{
    return m_session->Open(connectionString);
}

bool DbConnection::OpenDatabaseFile(const QString& filePath, const QString& password, bool withPassword)
{
    const QString text = ConnectionString::ForDatabase(filePath, password, withPassword);
    // An unknown extension also closes any file already open, so a failed reopen never leaves the
    // previous file in use.
    if (text.isEmpty()) {
        m_session->Close();
        m_session->SetError(QStringLiteral("“%1”不是数据库文件的扩展名（应为 mdb 或 accdb）").arg(filePath));
        return false;
    }
    return m_session->Open(text);
}

bool DbConnection::Close()
{
    m_session->ClearError();
    m_session->Close();
    return !m_session->IsOpen();
}

bool DbConnection::Execute(const QString& statement)
{
    m_session->ClearError();
    if (!m_session->IsOpen()) {
        m_session->SetError(QStringLiteral("数据库连接没有打开"));
        return false;
    }
    // Each statement is translated for the engine with the open file's path before it runs.
    return m_session->Run(StatementTranslator::Translate(statement, m_session->FilePath()), {});
}

int DbConnection::BeginTransaction()
{
    m_session->ClearError();
    return m_session->BeginTransaction();
}

bool DbConnection::CommitTransaction()
{
    m_session->ClearError();
    return m_session->CommitTransaction();
}

bool DbConnection::RollbackTransaction()
{
    m_session->ClearError();
    return m_session->RollbackTransaction();
}

QString DbConnection::LastErrorText() const
{
    return m_session->LastError();
}

bool DbConnection::IsOpen() const
{
    return m_session->IsOpen();
}

// Record sets set their own failures on this same object, so LastErrorText shows them too.
std::shared_ptr<DatabaseSession> DbConnection::ComObject() const
{
    return m_session;
}
