#pragma once

#include "DataSource.h"
#include "EmbeddedAccountStore.h"
#include "EmbeddedSemesterCatalog.h"

// The stores on the embedded engine: user.mdb for the accounts, term.mdb for the semesters, and
// each semester's own files.
class EmbeddedDataSource : public DataSource
{
public:
    EmbeddedDataSource(const QString& userDatabase, const QString& databasePassword, const QString& termDatabase);

    AccountStore& Accounts() override { return m_accounts; }
    SemesterCatalog& Semesters() override { return m_semesters; }
    std::unique_ptr<RecordStore> Records(const SemesterFiles& semester) override;
    std::unique_ptr<PermissionStore> Permissions(const SemesterFiles& semester) override;
    std::unique_ptr<StatisticsStore> Statistics(const SemesterFiles& semester) override;

private:
    EmbeddedAccountStore m_accounts;
    EmbeddedSemesterCatalog m_semesters;
};
