/*
 * Builds the stores on the embedded engine. The account store and the semester catalog are members
 * that live as long as this source, while each record, statistics or permission store is made
 * fresh on every call from the given semester's files, and the caller owns it through the
 * unique_ptr.
 */
#include "EmbeddedDataSource.h"

#include "EmbeddedPermissionStore.h"
#include "EmbeddedRecordStore.h"
#include "EmbeddedStatisticsStore.h"

EmbeddedDataSource::EmbeddedDataSource(const QString& userDatabase, const QString& databasePassword,
                                       const QString& termDatabase)
    : m_accounts(userDatabase, databasePassword)
    , m_semesters(termDatabase)
{
}

std::unique_ptr<RecordStore> EmbeddedDataSource::Records(const SemesterFiles& semester)
{
    return std::make_unique<EmbeddedRecordStore>(semester.recordDatabase);
}

std::unique_ptr<StatisticsStore> EmbeddedDataSource::Statistics(const SemesterFiles& semester)
{
    return std::make_unique<EmbeddedStatisticsStore>(semester.recordDatabase);
}

std::unique_ptr<PermissionStore> EmbeddedDataSource::Permissions(const SemesterFiles& semester)
{
    return std::make_unique<EmbeddedPermissionStore>(semester.permissionDatabase);
}
