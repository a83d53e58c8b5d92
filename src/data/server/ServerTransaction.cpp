#include "ServerTransaction.h"

#include "ServerConnection.h"

namespace {

QString Savepoint(int level)
{
    return QStringLiteral("lumora_%1").arg(level);
}

} // namespace

ServerTransaction::ServerTransaction(ServerConnection& connection)
    : m_connection(connection)
    , m_level(connection.TransactionDepth() + 1)
{
    m_active = m_level == 1 ? m_connection.Execute(QStringLiteral("BEGIN"))
                            : m_connection.Execute(QStringLiteral("SAVEPOINT ") + Savepoint(m_level));
    if (m_active)
        m_connection.SetTransactionDepth(m_level);
}

ServerTransaction::~ServerTransaction()
{
    // Leaving without Commit() undoes the work. The reason for leaving (a refused statement) is
    // the caller's to report, so it outlives the rollback.
    if (!m_active)
        return;
    const ServerError reason = m_connection.LastError();
    if (End(false) && !reason.IsEmpty())
        m_connection.SetLastError(reason);
}

bool ServerTransaction::Commit()
{
    return m_active && End(true);
}

bool ServerTransaction::Rollback()
{
    return m_active && End(false);
}

bool ServerTransaction::End(bool commit)
{
    m_active = false;
    m_connection.SetTransactionDepth(m_level - 1);
    if (m_level == 1 && !commit)
        return m_connection.Execute(QStringLiteral("ROLLBACK"));
    if (m_level == 1) {
        if (!m_connection.Execute(QStringLiteral("COMMIT")))
            return false;
        // After a refused statement the server ends the transaction with ROLLBACK, not as an error.
        if (m_connection.CommandTag() == u"ROLLBACK") {
            m_connection.SetLastError(ServerError::Client(QStringLiteral("事务中有一条语句被拒绝，整个事务没有写入")));
            return false;
        }
        return true;
    }
    const QString name = Savepoint(m_level);
    if (commit)
        return m_connection.Execute(QStringLiteral("RELEASE SAVEPOINT ") + name);
    // Back to the savepoint, then release it: the outer transaction goes on without this part.
    return m_connection.Execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name)
        && m_connection.Execute(QStringLiteral("RELEASE SAVEPOINT ") + name);
}
