/*
 * Makes and removes a throwaway PostgreSQL database for the store tests. The constructor connects
 * as postgres through the folder named by LUMORA_TEST_SERVER and creates a database with a unique
 * name. It then opens m_superuser on that database, upgrades the schema and, if asked, creates the
 * administrator. Any failure is reported with ADD_FAILURE and leaves IsReady false. Shared keeps
 * one instance in a googletest global environment, and the destructor drops the database and every
 * role whose name starts with the database name. The helpers below work through m_superuser, so
 * they need IsReady.
 */
#include "ServerSchool.h"

#include "ServerAdministration.h"
#include "ServerSchema.h"
#include "ServerStatement.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

QString Folder()
{
    // Empty when the variable is unset, which the constructor reports as a failure.
    return qEnvironmentVariable("LUMORA_TEST_SERVER");
}

ServerAddress AddressOf(const QString& database)
{
    // The port and other settings come from server.ini in that folder; only the database name is
    // replaced.
    QSettings settings(Folder() + QStringLiteral("/server.ini"), QSettings::IniFormat);
    ServerAddress address = ServerAddress::Read(settings);
    address.database = database;
    return address;
}

std::unique_ptr<ServerConnection> SuperuserOn(const QString& database)
{
    ServerError error;
    // The host is the folder itself, which libpq treats as a Unix socket directory when it is a
    // path.
    auto connection = ServerConnection::OpenWith(QStringLiteral("host='%1' port=%2 user=postgres dbname='%3'")
                                                     .arg(Folder())
                                                     .arg(AddressOf(database).port)
                                                     .arg(database),
                                                 error);
    EXPECT_TRUE(connection) << error.message.toStdString();
    return connection;
}

} // namespace

ServerSchool::ServerSchool(bool withAdministrator)
{
    if (Folder().isEmpty()) {
        ADD_FAILURE() << "LUMORA_TEST_SERVER names no folder (scripts/school-server.sh start)";
        return;
    }
    static int counter = 0;
    // The process id together with the counter keeps names apart across concurrent test processes
    // and across several schools in one process, for example stores_4711_1, then stores_4711_2.
    m_database = QStringLiteral("stores_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    const auto postgres = SuperuserOn(QStringLiteral("postgres"));
    if (!postgres || !postgres->Execute(QStringLiteral("CREATE DATABASE ") + QuoteIdentifier(m_database))) {
        ADD_FAILURE() << "no test database: " << (postgres ? postgres->LastErrorText().toStdString() : "");
        // Cleared so that the destructor does not try to drop a database that was never made.
        m_database.clear();
        return;
    }
    m_superuser = SuperuserOn(m_database);
    if (!m_superuser || !ServerSchema::Upgrade(*m_superuser)
        || (withAdministrator
            && !ServerAdministration::CreateAccount(*m_superuser, QStringLiteral("管理员"), kAdministrator, kPassword,
                                                    {}))) {
        ADD_FAILURE() << "no schema: " << (m_superuser ? m_superuser->LastErrorText().toStdString() : "");
        // Resetting makes IsReady false; m_database stays set, so the destructor still drops the
        // database.
        m_superuser.reset();
    }
}

ServerSchool::~ServerSchool()
{
    // Closes this object's own session first; WITH (FORCE) ends any other sessions that remain.
    m_superuser.reset();
    if (m_database.isEmpty())
        return;
    const auto postgres = SuperuserOn(QStringLiteral("postgres"));
    if (!postgres)
        return;
    EXPECT_TRUE(
        postgres->Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QuoteIdentifier(m_database))))
        << postgres->LastErrorText().toStdString();
    ServerRows roles;
    // false sorts before true, so other roles come first, then those ending in .teacher, and those
    // ending in .owner are dropped last.
    EXPECT_TRUE(postgres->Execute(QStringLiteral("SELECT rolname FROM pg_roles WHERE starts_with(rolname, $1) "
                                                 "ORDER BY rolname LIKE '%.owner', rolname LIKE '%.teacher'"),
                                  {m_database + u'.'}, &roles));
    for (int i = 0; i < roles.RowCount(); ++i) {
        EXPECT_TRUE(postgres->Execute(QStringLiteral("DROP ROLE ") + QuoteIdentifier(roles.Value(i, 0).toString())))
            << postgres->LastErrorText().toStdString();
    }
}

ServerSchool& ServerSchool::Shared()
{
    class Environment : public ::testing::Environment
    {
    public:
        // Runs after all tests, so the shared school is dropped before the process exits.
        void TearDown() override { school.reset(); }
        std::unique_ptr<ServerSchool> school;
    };
    // Registered once; googletest takes ownership of the environment.
    static Environment* environment = [] {
        auto* made = new Environment;
        ::testing::AddGlobalTestEnvironment(made);
        return made;
    }();
    // Made on first use and then reused by every later test.
    if (!environment->school)
        environment->school = std::make_unique<ServerSchool>();
    return *environment->school;
}

ServerAddress ServerSchool::Address() const
{
    return AddressOf(m_database);
}

std::unique_ptr<ServerConnection> ServerSchool::Technician() const
{
    return SuperuserOn(m_database);
}

std::unique_ptr<ServerDataSource> ServerSchool::Source(const QString& account)
{
    ServerError error;
    std::unique_ptr<ServerConnection> connection = ServerConnection::Open(Address(), account, kPassword, error);
    EXPECT_TRUE(connection) << account.toStdString() << ": " << error.message.toStdString();
    if (!connection)
        return nullptr;
    return std::make_unique<ServerDataSource>(std::move(connection), Address());
}

QString ServerSchool::NewSemester()
{
    const QString name = QStringLiteral("学期%1").arg(++m_semesters);
    EXPECT_TRUE(ServerAdministration::AddSemester(*m_superuser, name)) << m_superuser->LastErrorText().toStdString();
    // Classes 1 to 9, so tests can assign any of them.
    for (int classNumber = 1; classNumber <= 9; ++classNumber) {
        EXPECT_TRUE(ServerAdministration::AddClass(*m_superuser, name, classNumber, QStringLiteral("高一")))
            << m_superuser->LastErrorText().toStdString();
    }
    return name;
}

void ServerSchool::AddTeacher(const QString& account, const QString& semester, int classNumber)
{
    EXPECT_TRUE(ServerAdministration::CreateAccount(*m_superuser, QStringLiteral("班主任"), account, kPassword, {}))
        << m_superuser->LastErrorText().toStdString();
    EXPECT_TRUE(ServerAdministration::AssignClass(*m_superuser, account, semester, classNumber))
        << m_superuser->LastErrorText().toStdString();
}
