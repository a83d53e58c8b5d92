/*
 * Builds the server-side stores over one shared ServerLink. The account store and the semester
 * catalog live as long as the source. The record, permission and statistics stores are made fresh
 * on each call and keep only a reference to the link and the semester's name.
 */
#include "ServerDataSource.h"

#include "ServerConnection.h"
#include "ServerPermissionStore.h"
#include "ServerRecordStore.h"
#include "ServerStatisticsStore.h"

// m_link is declared before m_accounts and m_semesters, so it is built first and the references
// they take to it are valid.
ServerDataSource::ServerDataSource(std::unique_ptr<ServerConnection> connection, const ServerAddress& address)
    : m_link(std::move(connection))
    , m_accounts(m_link, address)
    , m_semesters(m_link)
{
}

std::unique_ptr<RecordStore> ServerDataSource::Records(const SemesterFiles& semester)
{
    return std::make_unique<ServerRecordStore>(m_link, semester.name);
}

std::unique_ptr<PermissionStore> ServerDataSource::Permissions(const SemesterFiles& semester)
{
    return std::make_unique<ServerPermissionStore>(m_link, semester.name);
}

std::unique_ptr<StatisticsStore> ServerDataSource::Statistics(const SemesterFiles& semester)
{
    return std::make_unique<ServerStatisticsStore>(m_link, semester.name);
}
