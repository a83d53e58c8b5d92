#pragma once

#include "PageState.h"
#include "Result.h"
#include "Settings.h"
#include "StoragePaths.h"
#include "UserContext.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AccountStore;
class DataSource;
class PermissionStore;
class RecordHistory;
class RecordStore;
class SemesterCatalog;
class ServerConnection;
class StatisticsStore;

// Everything the program keeps for the whole run, owned by main() and handed to the windows
// that need it. There are no globals.
class ProgramState
{
public:
    // The stores are on the embedded engine, in the files of storagePaths.
    ProgramState(StoragePaths storagePaths, Settings programSettings);
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    UserContext user;
    const StoragePaths paths;
    const Settings settings;

    // The paging of a record kind; nullptr for a name that is no record kind.
    PageState* Page(const QString& kind);

    // The stores of the run. Records(), Permissions() and Statistics() are those of user.semester,
    // the semester entered (before one is, they answer as a semester without files). The changes
    // made through Records() are told to History().
    AccountStore& Accounts();
    SemesterCatalog& Semesters();
    RecordStore& Records();
    PermissionStore& Permissions();
    StatisticsStore& Statistics();
    RecordHistory& History();

    // The stores on the school server, made from the connection of a login in 学校服务器 mode;
    // main() gives it.
    using ServerDataFactory
        = std::function<Result<std::unique_ptr<DataSource>>(std::unique_ptr<ServerConnection> connection)>;
    void SetServerDataFactory(ServerDataFactory factory);
    // After a login in 学校服务器 mode: the semesters are the server's from now on (the accounts
    // file of this PC stays for the login window). After a login in 本机 mode: this PC's files again.
    void UseServer(std::unique_ptr<ServerConnection> connection);
    void UseDesktop();
    bool OnServer() const { return m_server != nullptr || m_serverData != nullptr; }
    // The server's stores, made the first time a semester is entered; the reason when they cannot
    // be. Only while OnServer(). When the factory fails, the login's connection is closed and the
    // user logged out (user.loggedIn is false): the windows ask for a login again.
    Result<DataSource*> ServerData();

private:
    DataSource& Data();
    void ForgetSemesterStores();

    std::vector<PageState> m_pages; // in the order of RecordKinds()
    std::unique_ptr<DataSource> m_data;
    ServerDataFactory m_serverDataFactory;
    std::unique_ptr<ServerConnection> m_server;
    std::unique_ptr<SemesterCatalog> m_serverSemesters;
    std::unique_ptr<DataSource> m_serverData;
    std::unique_ptr<RecordHistory> m_history;
    // The semester stores and the semester they serve, made again when it changes.
    std::unique_ptr<RecordStore> m_records;
    std::unique_ptr<PermissionStore> m_permissions;
    std::unique_ptr<StatisticsStore> m_statistics;
    QString m_recordsOf;
    QString m_permissionsOf;
    QString m_statisticsOf;
};
