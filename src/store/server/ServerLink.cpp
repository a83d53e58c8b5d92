/*
 * Hands out the run's single connection under one mutex and remembers each semester's server id by
 * name.
 */
#include "ServerLink.h"

#include "ServerConnection.h"

ServerLink::ServerLink(std::unique_ptr<ServerConnection> connection)
    : m_connection(std::move(connection))
{
}

ServerLink::~ServerLink() = default;

HeldLink ServerLink::Hold()
{
    return HeldLink(std::unique_lock(m_mutex), *m_connection, 0);
}

Result<HeldLink> ServerLink::InSemester(const QString& name)
{
    // The lock is taken before the cache lookup, so it guards m_semesterIds too. It then moves
    // into the returned HeldLink.
    std::unique_lock lock(m_mutex);
    if (const auto known = m_semesterIds.constFind(name); known != m_semesterIds.constEnd())
        return HeldLink(std::move(lock), *m_connection, *known);
    ServerRows rows;
    if (!m_connection->Execute(QStringLiteral("SELECT id FROM lumora.semesters WHERE 学期名称 = $1"), {name}, &rows))
        return Failure {m_connection->LastErrorText()};
    // A failed query or an unknown name returns with the lock released and nothing cached, so the
    // next call asks the server again.
    if (rows.RowCount() == 0)
        return Failure {QStringLiteral("学校服务器上没有学期“%1”").arg(name)};
    const qint64 id = rows.Value(0, 0).toLongLong();
    // For example, the first InSemester("S") queries and stores S's id; later calls for "S" return
    // from the hash without a statement.
    m_semesterIds.insert(name, id);
    return HeldLink(std::move(lock), *m_connection, id);
}
