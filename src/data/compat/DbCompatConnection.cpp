/*
 * Implements the older connection surface on top of DbConnection. The open calls remember the path
 * they were asked for, then hand the work to the base class. The mode and timeout calls read and
 * write fields of the shared session that ComObject returns, and report a refusal through the
 * session's error text. Because the mode cannot change while the session is open, SetMode has to
 * come before opening.
 */
#include "DbCompatConnection.h"

#include "ConnectionString.h"
#include "DatabaseSession.h"

DbCompatConnection::DbCompatConnection(const DbConnection& connection)
    : DbConnection(connection)
    , m_filePath(connection.ComObject()->FilePath())
{
}

bool DbCompatConnection::OpenDatabaseFile(const QString& filePath, const QString& password, bool withPassword)
{
    // Stored before the open is tried, so FilePath gives the path that was asked for even when
    // opening fails.
    m_filePath = filePath;
    return DbConnection::OpenDatabaseFile(filePath, password, withPassword);
}

bool DbCompatConnection::OpenSpreadsheet(const QString& filePath)
{
    // The connection string is still read, so that a path of another kind says so.
    const QString text = ConnectionString::ForSpreadsheet(filePath);
    const auto session = ComObject();
    // Any open file is closed first, so a path with the wrong extension still leaves the
    // connection closed.
    session->Close();
    if (text.isEmpty()) {
        session->SetError(QStringLiteral("“%1”不是工作簿文件的扩展名（应为 xls 或 xlsx）").arg(filePath));
        return false;
    }
    return session->Open(text);
}

QString DbCompatConnection::FilePath() const
{
    return m_filePath;
}

int DbCompatConnection::Mode() const
{
    return ComObject()->mode;
}

bool DbCompatConnection::SetMode(int mode)
{
    const auto session = ComObject();
    if (session->IsOpen()) {
        session->SetError(QStringLiteral("连接打开时不能更改访问模式"));
        return false;
    }
    session->mode = mode;
    return true;
}

int DbCompatConnection::Timeout(TimeoutOf which) const
{
    const auto session = ComObject();
    return which == TimeoutOf::Commands ? session->commandTimeout : session->connectionTimeout;
}

bool DbCompatConnection::SetTimeout(int seconds, TimeoutOf which)
{
    const auto session = ComObject();
    if (seconds < 0) {
        session->SetError(QStringLiteral("超时秒数不能是负数"));
        return false;
    }
    (which == TimeoutOf::Commands ? session->commandTimeout : session->connectionTimeout) = seconds;
    return true;
}

QString DbCompatConnection::ProviderName() const
{
    return ComObject()->ProviderName();
}
