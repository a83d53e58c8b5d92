/*
 * Checks DbConnection and DbCompatConnection against database files made with the DataTest helpers
 * NewDatabase, PathOf and Run. It covers which file names and provider strings may open, and how
 * unreadable, truncated or keyed files are refused with a reason left in LastErrorText. It checks
 * that one file can be held by only one connection, whether in this process or another. The
 * cross-process test forks a holder through Child and waits for it to report before trying to
 * open, then kills it to show the file opens again. Nested transactions and the default timeouts
 * are checked last.
 */
#include "DbCompatConnection.h"
#include "TestSupport.h"

#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

// Has nothing of its own; it only gives these tests DataTest's helpers under their own suite name.
class DbConnectionTest : public DataTest
{
};

TEST_F(DbConnectionTest, OpensOnlyKnownDatabaseExtensions)
{
    // These are real database files with an upper-case extension and with none, so their refusal
    // comes from the name and not from a missing file; missing.mdb covers the absent file.
    NewDatabase("upper.MDB");
    NewDatabase("nodot");
    for (const char* name : {"upper.MDB", "nodot", "missing.mdb"}) {
        DbCompatConnection connection;
        EXPECT_FALSE(connection.OpenDatabaseFile(PathOf(name), "", false)) << name;
        EXPECT_FALSE(connection.IsOpen()) << name;
        EXPECT_FALSE(connection.LastErrorText().isEmpty()) << name;
        // FilePath keeps the requested path even after a failed open.
        EXPECT_EQ(connection.FilePath(), PathOf(name));
    }
    DbCompatConnection connection;
    ASSERT_TRUE(connection.OpenDatabaseFile(NewDatabase("ok.mdb"), "", false));
    EXPECT_TRUE(connection.LastErrorText().isEmpty());
    // 12 is the mode an .mdb opens with, matching the mode that ConnectionString parses from a
    // built .mdb string.
    EXPECT_EQ(connection.Mode(), 12);
    EXPECT_EQ(connection.ProviderName(), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_FALSE(connection.SetMode(0)); // not while open
    EXPECT_TRUE(connection.Close());
    EXPECT_FALSE(connection.IsOpen());
}

TEST_F(DbConnectionTest, UnknownProvidersAndWorkbooksDoNotOpen)
{
    const QString path = NewDatabase();
    DbCompatConnection connection;
    // Only the provider differs from the open at the end of this test, so this refusal comes from
    // the unknown provider alone.
    EXPECT_FALSE(connection.OpenWithConnectionString("Provider=SQLOLEDB;Data Source=" + path));
    EXPECT_FALSE(connection.LastErrorText().isEmpty());
    EXPECT_FALSE(connection.OpenSpreadsheet(PathOf("a.xls")));
    EXPECT_FALSE(connection.LastErrorText().isEmpty());
    EXPECT_TRUE(connection.OpenWithConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path));
}

TEST_F(DbConnectionTest, BadFilesAnswerNoWithTheReason)
{
    QFile text(PathOf("text.mdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("这不是数据库，只是一段文字。\n");
    text.close();
    QFile empty(PathOf("empty.mdb"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    // A database cut short after its first pages.
    const QString full = NewDatabase("full.mdb");
    Run(full, {"create table T (a TEXT)"});
    {
        DbConnection connection;
        ASSERT_TRUE(connection.OpenDatabaseFile(full, "", false));
        // BeginTransaction answers the new nesting level, which is 1 for the outermost
        // transaction.
        ASSERT_EQ(connection.BeginTransaction(), 1);
        // 200 rows of 500 characters make the file far larger than the 3 KiB it is cut to below,
        // so the cut drops pages that hold real data.
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(
                connection.Execute(QStringLiteral("insert into T values ('%1')").arg(QString(500, QChar(u'x')))));
        ASSERT_TRUE(connection.CommitTransaction());
    }
    // full.mdb stays whole; only the copy is truncated.
    QFile::copy(full, PathOf("cut.mdb"));
    QFile cut(PathOf("cut.mdb"));
    ASSERT_TRUE(cut.resize(3 * 1024));

    const QString jet = PathOf("jet.mdb");
    // This fixture must be refused, and its reason must contain the text "Access" that the final
    // check looks for.
    QFile::copy(QStringLiteral(LUMORA_TEST_DATA "/fixtures/jet4/test2V2000.mdb"), jet);

    for (const char* name : {"text.mdb", "empty.mdb", "cut.mdb", "jet.mdb"}) {
        DbConnection connection;
        EXPECT_FALSE(connection.OpenDatabaseFile(PathOf(name), "", false)) << name;
        EXPECT_FALSE(connection.LastErrorText().isEmpty()) << name;
        // A record set bound to a connection that never opened must refuse to open and report zero
        // records.
        DbRecordset records;
        records.Bind(connection);
        EXPECT_FALSE(records.Open("select * from T"));
        EXPECT_EQ(records.RecordCount(), 0);
    }
    DbConnection connection;
    EXPECT_FALSE(connection.OpenDatabaseFile(jet, "", false));
    EXPECT_TRUE(connection.LastErrorText().contains("Access")) << connection.LastErrorText();
}

TEST_F(DbConnectionTest, KeyedFilesOpenOnlyWithTheirKey)
{
    const QString path = NewDatabase("user.mdb");
    // The ALTER statement, spaces included, puts the key wqx on a file that had none.
    Run(path,
        {"create table 用户列表 (用户名 TEXT)", "insert into 用户列表 values ('ADMIN')",
         "ALTER   DATABASE   PASSWORD   [wqx]   []"});

    struct Case
    {
        const char* password;
        bool opens;
    };
    for (const Case& c : {Case {"wqx", true}, Case {"", false}, Case {"WQX", false}, Case {"wrong", false}}) {
        DbConnection connection;
        // With the third argument true the password is used; an empty, wrong or differently cased
        // key fails and leaves a reason.
        EXPECT_EQ(connection.OpenDatabaseFile(path, c.password, true), c.opens) << c.password;
        EXPECT_EQ(connection.LastErrorText().isEmpty(), c.opens) << c.password;
    }
    // The content survived the keying, and the key can change again and be taken off.
    Run(path, {"alter database password [新密码] [wqx]"}, "wqx");
    {
        DbConnection connection;
        ASSERT_TRUE(connection.OpenDatabaseFile(path, "新密码", true));
        DbRecordset records;
        records.Bind(connection);
        ASSERT_TRUE(records.Open("select * from 用户列表"));
        EXPECT_EQ(records.GetText("用户名"), "ADMIN");
        records.Close();
        // Changing the key needs the current key in the second bracket, so a wrong old key is
        // refused.
        EXPECT_FALSE(connection.Execute("alter database password [x] [not the old one]"));
        EXPECT_FALSE(connection.LastErrorText().isEmpty());
        // An empty new key takes the key off, which is why the open after this block succeeds
        // without a password.
        EXPECT_TRUE(connection.Execute("alter database password [] [新密码]"));
    }
    DbConnection connection;
    EXPECT_TRUE(connection.OpenDatabaseFile(path, "", false));
    // Re-keying must leave no file with the .rekey suffix behind.
    EXPECT_FALSE(QFile::exists(path + ".rekey"));
}

TEST_F(DbConnectionTest, OpeningIsExclusiveWithinTheProcess)
{
    const QString path = NewDatabase();
    DbConnection first;
    ASSERT_TRUE(first.OpenDatabaseFile(path, "", false));
    DbConnection second;
    // The second connection is refused while the first holds the file, and
    // FileServices::ListTables is refused as well.
    EXPECT_FALSE(second.OpenDatabaseFile(path, "", false));
    EXPECT_FALSE(second.LastErrorText().isEmpty());
    QStringList tables;
    EXPECT_FALSE(FileServices::ListTables(path, "", false, tables));
    first.Close();
    // After the first connection closes, the same second object opens, so a failed open leaves the
    // object reusable.
    EXPECT_TRUE(second.OpenDatabaseFile(path, "", false));
}

// Runs body in a child process; answers the child's pid. The child reports over a pipe by
// writing one byte once it has done what body does, then waits to be killed.
pid_t Child(const std::function<bool()>& body, int& readEnd)
{
    int fds[2];
    // If the pipe cannot be made, Child answers -1, which the caller's ASSERT_GT catches.
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // body runs only in the child, so whatever it opens is held by the child process.
        const char result = body() ? '1' : '0';
        (void)!write(fds[1], &result, 1);
        // pause keeps the child alive, and still holding what body opened, until a signal ends it.
        // _exit is used rather than exit so the forked copy never runs the parent's exit handlers.
        pause();
        _exit(0);
    }
    // The parent closes its write end, so a read returns end-of-file instead of blocking forever
    // if the child dies before writing.
    close(fds[1]);
    readEnd = fds[0];
    return pid;
}

TEST_F(DbConnectionTest, OpeningIsExclusiveAcrossProcessesAndSurvivesAKilledHolder)
{
    const QString path = NewDatabase();
    int readEnd = -1;
    const pid_t holder = Child(
        [&] {
            // A local here would be destroyed when the lambda returns, releasing the file before
            // the parent tries to open it.
            static DbConnection connection; // held until the process is killed
            return connection.OpenDatabaseFile(path, "", false);
        },
        readEnd);
    ASSERT_GT(holder, 0);
    char opened = 0;
    // This blocking read waits until the child has tried its open, so the parent's attempt comes
    // strictly after it.
    ASSERT_EQ(read(readEnd, &opened, 1), 1);
    close(readEnd);
    ASSERT_EQ(opened, '1');

    DbConnection connection;
    EXPECT_FALSE(connection.OpenDatabaseFile(path, "", false));
    EXPECT_TRUE(connection.LastErrorText().contains("使用")) << connection.LastErrorText();

    // SIGKILL gives the holder no chance to close. waitpid reaps it, so the reopen below runs only
    // after the process is gone and shows the lock does not outlive a killed holder.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(connection.OpenDatabaseFile(path, "", false)) << connection.LastErrorText();
}

TEST_F(DbConnectionTest, TransactionsNestAndRollBack)
{
    const QString path = NewDatabase();
    Run(path, {"create table T (a INTEGER)"});
    DbConnection connection;
    ASSERT_TRUE(connection.OpenDatabaseFile(path, "", false));
    EXPECT_EQ(connection.BeginTransaction(), 1);
    EXPECT_TRUE(connection.Execute("insert into T values (1)"));
    EXPECT_EQ(connection.BeginTransaction(), 2);
    EXPECT_TRUE(connection.Execute("insert into T values (2)"));
    // The rollback undoes only the inner level and drops row 2. The following commit keeps row 1,
    // and the third commit fails because no level is left open.
    EXPECT_TRUE(connection.RollbackTransaction());
    EXPECT_TRUE(connection.CommitTransaction());
    EXPECT_FALSE(connection.CommitTransaction());
    DbRecordset records;
    records.Bind(connection);
    ASSERT_TRUE(records.Open("select * from T"));
    EXPECT_EQ(records.RecordCount(), 1);
    EXPECT_EQ(records.GetInteger("a"), 1);
}

TEST_F(DbConnectionTest, TimeoutsAndLastErrorText)
{
    DbCompatConnection connection;
    EXPECT_TRUE(connection.LastErrorText().isEmpty());
    // Defaults are 30 for commands and 15 for connecting, and they hold before any open.
    EXPECT_EQ(connection.Timeout(TimeoutOf::Commands), 30);
    EXPECT_EQ(connection.Timeout(TimeoutOf::Connecting), 15);
    EXPECT_TRUE(connection.SetTimeout(5, TimeoutOf::Commands));
    EXPECT_EQ(connection.Timeout(TimeoutOf::Commands), 5);
    // Execute on a connection that was never opened fails and sets the error text.
    EXPECT_FALSE(connection.Execute("select 1"));
    EXPECT_FALSE(connection.LastErrorText().isEmpty());
}

} // namespace
