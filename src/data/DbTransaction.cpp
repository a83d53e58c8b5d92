#include "DbTransaction.h"

DbTransaction::DbTransaction(DbConnection& connection)
    : m_connection(connection)
{
    if (m_connection.BeginTransaction() == 0) {
        const QString reason = m_connection.LastErrorText();
        m_begun = Failure {
            QStringLiteral("无法开始事务：%1").arg(reason.isEmpty() ? QStringLiteral("数据库连接没有打开") : reason)};
        m_finished = true;
    }
}

DbTransaction::~DbTransaction()
{
    // A rollback that fails leaves nothing to undo by hand: the engine drops an unfinished
    // transaction when the file closes.
    if (!m_finished)
        static_cast<void>(m_connection.RollbackTransaction());
}

Outcome DbTransaction::Commit()
{
    if (!m_begun.Ok())
        return m_begun;
    if (m_finished)
        return Failure {QStringLiteral("事务已经结束")};
    if (!m_connection.CommitTransaction()) {
        const QString reason = m_connection.LastErrorText();
        // Rolled back at once, so that the connection is usable again for what follows; the
        // commit's reason is the one to show, a failed rollback adds nothing to it.
        static_cast<void>(m_connection.RollbackTransaction());
        m_finished = true;
        return Failure {QStringLiteral("无法保存：%1").arg(reason)};
    }
    m_finished = true;
    return {};
}
