#include "ProgramState.h"

#include "EmbeddedDataSource.h"
#include "RecordHistory.h"
#include "RecordKinds.h"
#include "RecordingRecordStore.h"

namespace {

SemesterFiles FilesOf(const SemesterStore& semester)
{
    return {semester.directory, semester.database, semester.permissionDatabase};
}

} // namespace

ProgramState::ProgramState(StoragePaths storagePaths, Settings programSettings)
    : paths(std::move(storagePaths))
    , settings(std::move(programSettings))
    , m_pages(RecordKinds().size())
    , m_data(std::make_unique<EmbeddedDataSource>(paths.userDatabase, settings.databasePassword, paths.termDatabase))
    , m_history(std::make_unique<RecordHistory>())
{
}

ProgramState::~ProgramState() = default;

PageState* ProgramState::Page(const QString& kind)
{
    const auto& kinds = RecordKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i].name == kind)
            return &m_pages[i];
    }
    return nullptr;
}

AccountStore& ProgramState::Accounts()
{
    return m_data->Accounts();
}

SemesterCatalog& ProgramState::Semesters()
{
    return m_data->Semesters();
}

RecordStore& ProgramState::Records()
{
    if (!m_records || m_recordsOf != user.semester.database) {
        m_records = std::make_unique<RecordingRecordStore>(m_data->Records(FilesOf(user.semester)),
                                                           user.semester.database, user, *m_history);
        m_recordsOf = user.semester.database;
    }
    return *m_records;
}

StatisticsStore& ProgramState::Statistics()
{
    if (!m_statistics || m_statisticsOf != user.semester.database) {
        m_statistics = m_data->Statistics(FilesOf(user.semester));
        m_statisticsOf = user.semester.database;
    }
    return *m_statistics;
}

PermissionStore& ProgramState::Permissions()
{
    if (!m_permissions || m_permissionsOf != user.semester.permissionDatabase) {
        m_permissions = m_data->Permissions(FilesOf(user.semester));
        m_permissionsOf = user.semester.permissionDatabase;
    }
    return *m_permissions;
}

RecordHistory& ProgramState::History()
{
    return *m_history;
}
