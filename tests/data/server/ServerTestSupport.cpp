/*
 * Gives every server test its own PostgreSQL database on the server whose folder
 * LUMORA_TEST_SERVER names, and takes it away again afterwards. SetUp makes a unique database
 * name, creates the database over a superuser connection to the postgres database, and keeps a
 * superuser connection to the new database in m_admin. Unless Upgrades() says otherwise, SetUp
 * then brings the schema up to date. TearDown releases m_admin, drops the database and drops every
 * role named after it. Run, Scalar, AddAttendance and People all work through Admin(), so they
 * rely on SetUp having succeeded.
 */
#include "ServerTestSupport.h"

#include "ServerAdministration.h"
#include "ServerSchema.h"
#include "ServerStatement.h"

#include <QCoreApplication>
#include <QSettings>

#include <atomic>

QString ServerTest::Folder()
{
    return qEnvironmentVariable("LUMORA_TEST_SERVER");
}

ServerAddress ServerTest::Address() const
{
    // Host and TLS settings come from server.ini in the server folder; only the database is
    // swapped for the one SetUp made.
    QSettings settings(Folder() + QStringLiteral("/server.ini"), QSettings::IniFormat);
    ServerAddress address = ServerAddress::Read(settings);
    address.database = m_database;
    return address;
}

std::unique_ptr<ServerConnection> ServerTest::Superuser(const QString& database) const
{
    QSettings settings(Folder() + QStringLiteral("/server.ini"), QSettings::IniFormat);
    // Only the port is taken from the settings. The host is the server folder itself, so this
    // connection uses the server's socket, whereas Address() goes over TCP.
    const int port = ServerAddress::Read(settings).port;
    ServerError error;
    auto connection = ServerConnection::OpenWith(
        QStringLiteral("host='%1' port=%2 user=postgres dbname='%3'").arg(Folder()).arg(port).arg(database), error);
    // This is EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void; callers must check the pointer themselves.
    EXPECT_TRUE(connection) << error.message;
    return connection;
}

void ServerTest::SetUp()
{
    // Without the server these tests fail: they must never pass by not running.
    ASSERT_FALSE(Folder().isEmpty()) << "LUMORA_TEST_SERVER names no folder (scripts/school-server.sh start)";
    // The process id keeps test runs that share one server apart, and the atomic counter keeps
    // fixtures within one process apart; for example, pid 4711 on its third test gives
    // school_4711_3.
    static std::atomic<int> counter = 0;
    m_database = QStringLiteral("school_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    // CREATE DATABASE cannot run on the database it creates, so it is sent over a connection to
    // the postgres database.
    auto postgres = Superuser(QStringLiteral("postgres"));
    ASSERT_TRUE(postgres);
    ASSERT_TRUE(postgres->Execute(QStringLiteral("CREATE DATABASE ") + QuoteIdentifier(m_database)))
        << postgres->LastErrorText();
    m_admin = Superuser(m_database);
    ASSERT_TRUE(m_admin);
    if (Upgrades()) {
        ASSERT_TRUE(ServerSchema::Upgrade(*m_admin)) << m_admin->LastErrorText();
    }
}

void ServerTest::TearDown()
{
    m_admin.reset();
    // If the ASSERT on the folder stopped SetUp early, no name was made and nothing was created,
    // so there is nothing to remove.
    if (m_database.isEmpty())
        return;
    auto postgres = Superuser(QStringLiteral("postgres"));
    ASSERT_TRUE(postgres);
    // EXPECT rather than ASSERT, so the roles below are still removed when the drop fails.
    EXPECT_TRUE(
        postgres->Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QuoteIdentifier(m_database))))
        << postgres->LastErrorText();
    ServerRows roles;
    // Roles belong to the whole server rather than the database, so they outlive the drop and are
    // found by name prefix; starts_with takes the prefix literally, where LIKE would read the "_"
    // in the name as a wildcard. The two booleans sort false before true, so other roles go first,
    // then those ending in .teacher, and those ending in .owner last.
    ASSERT_TRUE(postgres->Execute(QStringLiteral("SELECT rolname FROM pg_roles WHERE starts_with(rolname, $1) "
                                                 "ORDER BY rolname LIKE '%.owner', rolname LIKE '%.teacher'"),
                                  {m_database + u'.'}, &roles));
    for (int i = 0; i < roles.RowCount(); ++i) {
        const QString role = roles.Value(i, 0).toString();
        EXPECT_TRUE(postgres->Execute(QStringLiteral("DROP ROLE ") + QuoteIdentifier(role)))
            << postgres->LastErrorText();
    }
}

std::unique_ptr<ServerConnection> ServerTest::Login(const QString& account, const QString& password)
{
    ServerError error;
    // Logs in with the account's own name and password over Address(), not over the superuser
    // socket.
    auto connection = ServerConnection::Open(Address(), account, password, error);
    EXPECT_TRUE(connection) << account << ": " << error.message;
    return connection;
}

void ServerTest::People()
{
    using namespace ServerAdministration;
    // The semester must exist before its classes, and the accounts before AssignClass and
    // AssignGrade name them.
    ASSERT_TRUE(AddSemester(Admin(), kSemester)) << Admin().LastErrorText();
    ASSERT_TRUE(AddClass(Admin(), kSemester, 1, QStringLiteral("高一"))) << Admin().LastErrorText();
    ASSERT_TRUE(AddClass(Admin(), kSemester, 2, QStringLiteral("高一"))) << Admin().LastErrorText();
    ASSERT_TRUE(AddClass(Admin(), kSemester, 3, QStringLiteral("高二"))) << Admin().LastErrorText();
    const struct
    {
        const char* group;
        const char* account;
    } accounts[] = {{"班主任", "一班老师"}, {"班主任", "二班老师"}, {"年级组长", "高一组长"}, {"管理员", "校长"}};
    for (const auto& a : accounts) {
        ASSERT_TRUE(CreateAccount(Admin(), QString::fromUtf8(a.group), QString::fromUtf8(a.account), kPassword,
                                  QStringLiteral("2025-9-1")))
            << Admin().LastErrorText();
    }
    ASSERT_TRUE(AssignClass(Admin(), QStringLiteral("一班老师"), kSemester, 1)) << Admin().LastErrorText();
    ASSERT_TRUE(AssignClass(Admin(), QStringLiteral("二班老师"), kSemester, 2)) << Admin().LastErrorText();
    ASSERT_TRUE(AssignGrade(Admin(), QStringLiteral("高一组长"), kSemester, QStringLiteral("高一")))
        << Admin().LastErrorText();
}

qint64 ServerTest::AddAttendance(int classNumber, const QString& name)
{
    // INSERT ... SELECT looks up the semester's id by its name, so People() or another AddSemester
    // for kSemester must have run first. The student number is the class times 100, so class 2
    // gives 200.
    return Scalar(QStringLiteral("INSERT INTO lumora.\"考勤管理\" (semester_id, 班级, 姓名, 学号, 日期, 状态) "
                                 "SELECT id, $2, $3, $4, DATE '2025-9-8', '病假' FROM lumora.semesters "
                                 "WHERE 学期名称 = $1 RETURNING id"),
                  {kSemester, classNumber, name, classNumber * 100})
        .toLongLong();
}

void ServerTest::Run(const QString& text, const QVariantList& values)
{
    ASSERT_TRUE(Admin().Execute(text, values)) << text << ": " << Admin().LastErrorText();
}

QVariant ServerTest::Scalar(const QString& text, const QVariantList& values)
{
    ServerRows rows;
    EXPECT_TRUE(Admin().Execute(text, values, &rows)) << text << ": " << Admin().LastErrorText();
    // Only the first column of the first row is returned; any other rows are ignored.
    return rows.Value(0, 0);
}
