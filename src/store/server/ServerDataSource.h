#pragma once

#include "DataSource.h"
#include "ServerAccountStore.h"
#include "ServerLink.h"
#include "ServerSemesterCatalog.h"

class ServerConnection;

// The stores on the school server, all on the logged-in teacher's one connection (made by the
// login as the account's role). A semester is found by its name (SemesterFiles::name); the file
// paths of SemesterFiles are the embedded engine's and unused here.
class ServerDataSource : public DataSource
{
public:
    // address: where a login for another account (Verify, HasPassword) goes.
    ServerDataSource(std::unique_ptr<ServerConnection> connection, const ServerAddress& address);

    AccountStore& Accounts() override { return m_accounts; }
    SemesterCatalog& Semesters() override { return m_semesters; }
    std::unique_ptr<RecordStore> Records(const SemesterFiles& semester) override;
    std::unique_ptr<PermissionStore> Permissions(const SemesterFiles& semester) override;
    std::unique_ptr<StatisticsStore> Statistics(const SemesterFiles& semester) override;

private:
    ServerLink m_link;
    ServerAccountStore m_accounts;
    ServerSemesterCatalog m_semesters;
};
