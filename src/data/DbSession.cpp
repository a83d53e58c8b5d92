#include "DbSession.h"

#include "DbRecordset.h"
#include "DbTransaction.h"

namespace {

Outcome FailureOf(const DbConnection& connection, const QString& fallback)
{
    const QString reason = connection.LastErrorText();
    return Failure {reason.isEmpty() ? fallback : reason};
}

} // namespace

DbSession::DbSession(const QString& path, const QString& password)
    : m_path(path)
{
    if (!m_connection.OpenDatabaseFile(path, password, !password.isEmpty()))
        m_opened = FailureOf(m_connection, QStringLiteral("无法打开数据库：%1").arg(path));
}

DbSession::~DbSession()
{
    // Closing an open file cannot fail in a way left to report: an unfinished transaction is
    // rolled back by the engine.
    m_connection.Close();
}

Outcome DbSession::Run(const QString& statement, const QVariantList& values)
{
    if (!IsOpen())
        return m_opened;
    DbRecordset records;
    records.Bind(m_connection);
    // A statement without rows leaves the record set closed and answers no; its outcome is the
    // error text.
    static_cast<void>(records.Open(statement, values));
    const QString reason = m_connection.LastErrorText();
    records.Close();
    if (!reason.isEmpty())
        return Failure {reason};
    return {};
}

Outcome DbSession::Query(DbRecordset& records, const QString& statement, const QVariantList& values)
{
    if (!IsOpen())
        return m_opened;
    records.Bind(m_connection);
    if (records.Open(statement, values))
        return {};
    return FailureOf(m_connection, QStringLiteral("查询没有结果：%1").arg(statement));
}

Outcome DbSession::InTransaction(const std::function<Outcome()>& steps)
{
    if (!IsOpen())
        return m_opened;
    DbTransaction transaction(m_connection);
    if (!transaction.Begun())
        return transaction.Begun();
    if (Outcome done = steps(); !done)
        return done;
    return transaction.Commit();
}
