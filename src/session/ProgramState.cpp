/*
 * Owns the run's shared state and hands out stores from the current engine: the embedded one on
 * this PC, or the school server's once ServerData() has made it. Semester stores are made lazily
 * and cached under a key of the semester's files, so entering another semester makes them anew.
 * Every engine switch drops the cached stores first.
 */
#include "ProgramState.h"

#include "EmbeddedDataSource.h"
#include "RecordHistory.h"
#include "RecordKinds.h"
#include "RecordingRecordStore.h"
#include "ServerConnection.h"
#include "ServerSemesterList.h"

namespace {

SemesterFiles FilesOf(const SemesterStore& semester)
{
    return {semester.directory, semester.database, semester.permissionDatabase};
}

// Which semester the semester stores serve: a semester on the server has no files.
QString KeyOf(const SemesterStore& semester)
{
    // The three paths are joined with newlines, so two semesters that differ in any file get
    // different keys.
    return semester.directory + u'\n' + semester.database + u'\n' + semester.permissionDatabase;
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

DataSource& ProgramState::Data()
{
    // Until ServerData() has made the server's stores, even after UseServer, stores come from the
    // embedded engine.
    return m_serverData ? *m_serverData : *m_data;
}

AccountStore& ProgramState::Accounts()
{
    return Data().Accounts();
}

SemesterCatalog& ProgramState::Semesters()
{
    // Between UseServer and a successful ServerData(), the semester list is the server's while the
    // other stores stay embedded.
    if (m_serverSemesters)
        return *m_serverSemesters;
    return Data().Semesters();
}

void ProgramState::SetServerDataFactory(ServerDataFactory factory)
{
    m_serverDataFactory = std::move(factory);
}

void ProgramState::UseServer(std::unique_ptr<ServerConnection> connection)
{
    ForgetSemesterStores();
    m_serverData.reset();
    m_serverSemesters = std::make_unique<ServerSemesterList>(*connection);
    m_server = std::move(connection);
}

void ProgramState::UseDesktop()
{
    ForgetSemesterStores();
    m_serverData.reset();
    m_serverSemesters.reset();
    m_server.reset();
}

Result<DataSource*> ProgramState::ServerData()
{
    if (!m_serverData) {
        if (!m_server)
            return Failure {QStringLiteral("没有登录学校服务器")};
        if (!m_serverDataFactory)
            return Failure {QStringLiteral("学校服务器暂不可用于记录")};
        // The stores take the login's connection over; its semester list goes with it.
        m_serverSemesters.reset();
        // m_server is moved into the factory, so it is null afterwards whatever happens; on
        // failure OnServer() turns false, since no server stores exist yet.
        Result<std::unique_ptr<DataSource>> made = m_serverDataFactory(std::move(m_server));
        if (!made) {
            // The factory had the connection and has let it go, closed: nothing of the server can be
            // read until someone logs in again, and no store is left on it.
            ForgetSemesterStores();
            user.loggedIn = false;
            return Failure {QStringLiteral("%1\n与学校服务器的连接已关闭，请重新登录。").arg(made.Error())};
        }
        // Stores cached before this point came from the embedded engine, so they are dropped
        // before the server's take over.
        ForgetSemesterStores();
        m_serverData = std::move(made).Value();
    }
    return m_serverData.get();
}

// The semester stores belong to the engine that made them.
void ProgramState::ForgetSemesterStores()
{
    m_records.reset();
    m_permissions.reset();
    m_statistics.reset();
}

RecordStore& ProgramState::Records()
{
    // Made anew when none exists or when user.semester names other files than those the cached
    // store serves.
    if (!m_records || m_recordsOf != KeyOf(user.semester)) {
        m_records = std::make_unique<RecordingRecordStore>(Data().Records(FilesOf(user.semester)),
                                                           user.semester.database, user, *m_history);
        m_recordsOf = KeyOf(user.semester);
    }
    return *m_records;
}

StatisticsStore& ProgramState::Statistics()
{
    if (!m_statistics || m_statisticsOf != KeyOf(user.semester)) {
        m_statistics = Data().Statistics(FilesOf(user.semester));
        m_statisticsOf = KeyOf(user.semester);
    }
    return *m_statistics;
}

PermissionStore& ProgramState::Permissions()
{
    if (!m_permissions || m_permissionsOf != KeyOf(user.semester)) {
        m_permissions = Data().Permissions(FilesOf(user.semester));
        m_permissionsOf = KeyOf(user.semester);
    }
    return *m_permissions;
}

RecordHistory& ProgramState::History()
{
    return *m_history;
}
