/*
 * Exercises Storage::PrepareStorage and Storage::PrepareSemester on a fresh temporary directory.
 * It then opens what they built with DbConnection, DbRecordset, Workbook and FileServices to check
 * the tables, rows and files. Every ProgramState comes from the fixture, so all paths lie under
 * its QTemporaryDir and disappear with it. Tests that need a restart first change files by hand,
 * then call PrepareStorage again on the same directory; this shows what a second start keeps and
 * what it rewrites. A fixed date stands in for today, so dates written into the databases can be
 * compared as text.
 */
#include "Storage.h"

#include "DataFolderTables.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "FileServices.h"
#include "PasswordHash.h"
#include "ProgramState.h"
#include "Workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class StorageTest : public ::testing::Test
{
protected:
    // Every ProgramState made here roots its StoragePaths in m_dir, so two calls in one test see
    // the same files. Settings stay empty unless a test passes its own.
    ProgramState State(Settings settings = {}) { return ProgramState(StoragePaths::Under(m_dir.path()), settings); }

    // Returns the table names FileServices::ListTables reports for path, so a test can compare a
    // whole database's tables in one EXPECT_EQ.
    QStringList Tables(const QString& path, const QString& password = {})
    {
        QStringList tables;
        FileServices::ListTables(path, password, true, tables);
        return tables;
    }

    QTemporaryDir m_dir;
    // Passed to PrepareStorage as today; the seeded account's last login is written from it as
    // 2015-3-7, with no leading zeros.
    const QDate m_today {2015, 3, 7};
};

TEST_F(StorageTest, FirstStartInAnEmptyDirectoryMakesEverything)
{
    ProgramState state = State();
    // An empty list from PrepareStorage is the success case: no step of the first start reported a
    // failure.
    EXPECT_EQ(Storage::PrepareStorage(state, m_today), QStringList());
    const StoragePaths& p = state.paths;
    for (const QString& directory : {p.simpleDirectory, p.ePackDirectory, p.databaseDirectory, p.customerDirectory})
        EXPECT_TRUE(FileServices::IsDirectory(directory)) << directory.toStdString();
    EXPECT_TRUE(GuideFile::ReadGuideMode(p.setIni));
    EXPECT_TRUE(state.user.guideMode);
    // The books database is not among the files a first start makes.
    EXPECT_FALSE(QFile::exists(p.booksDatabase));

    Workbook::Sheet sheet;
    QString error;
    ASSERT_TRUE(Workbook::ReadSheet(p.templateWorkbook, QStringLiteral("Sheet1"), sheet, error)) << error.toStdString();
    // Sheet1 of the template workbook has a 14-column header, from 班级 at index 0 to 家庭地址 at index
    // 13.
    EXPECT_EQ(sheet.header.size(), 14);
    EXPECT_EQ(sheet.header.value(0), "班级");
    EXPECT_EQ(sheet.header.value(13), "家庭地址");

    // term.mdb holds only 学期信息, created with its 6 fields and no rows.
    EXPECT_EQ(Tables(p.termDatabase), QStringList {"学期信息"});
    {
        DbConnection connection;
        ASSERT_TRUE(connection.OpenDatabaseFile(p.termDatabase, {}, false));
        DbRecordset records;
        records.Bind(connection);
        ASSERT_TRUE(records.Open(QStringLiteral("学期信息"), OpenAs::Table));
        EXPECT_EQ(records.RecordCount(), 0);
        EXPECT_EQ(records.FieldCount(), 6);
    }

    // user.mdb opens only with the database password and holds exactly the seeded account.
    DbConnection withoutKey;
    EXPECT_FALSE(withoutKey.OpenDatabaseFile(p.userDatabase, {}, false));
    DbConnection connection;
    ASSERT_TRUE(connection.OpenDatabaseFile(p.userDatabase, QStringLiteral("wqx"), true));
    DbRecordset records;
    records.Bind(connection);
    ASSERT_TRUE(records.Open(QStringLiteral("用户列表"), OpenAs::Table));
    ASSERT_EQ(records.RecordCount(), 1);
    EXPECT_EQ(records.GetText("用户组"), "管理员");
    EXPECT_EQ(records.GetText("用户名"), "ADMIN");
    // The password column holds a stored hash rather than the plain text, yet still matches the
    // seeded password.
    EXPECT_TRUE(PasswordHash::IsStoredForm(records.GetText("密码")));
    EXPECT_TRUE(PasswordHash::Matches(records.GetText("密码"), QStringLiteral("KVOTE")));
    EXPECT_EQ(records.GetText("最后登录时间"), "2015-3-7");
    // Nothing is left over from building the files.
    EXPECT_FALSE(QFile::exists(p.userDatabase + QStringLiteral(".building.mdb")));
}

TEST_F(StorageTest, ASecondStartAddsNothingAndRewritesTheTemplate)
{
    {
        ProgramState state = State();
        Storage::PrepareStorage(state, m_today);
    }
    // The path is spelled out rather than taken from StoragePaths, so the test also pins where the
    // term database lives in the directory.
    const QString term = m_dir.filePath(QStringLiteral("database/term.mdb"));
    {
        DbConnection connection;
        ASSERT_TRUE(connection.OpenDatabaseFile(term, {}, false));
        // A row added between starts shows whether the second start keeps or recreates term.mdb.
        ASSERT_TRUE(connection.Execute(QStringLiteral("insert into 学期信息 (学期名称) values ('一')")));
    }
    // Overwriting the template with text that is no workbook lets the later ReadSheet show whether
    // the second start wrote it again.
    QFile templateFile(m_dir.filePath(QStringLiteral("simple/学生信息模板.xls")));
    ASSERT_TRUE(templateFile.open(QIODevice::WriteOnly));
    templateFile.write("changed by the teacher");
    templateFile.close();

    ProgramState state = State(Settings {QStringLiteral("another"), QStringLiteral("other"), {}, {}, {}});
    // A later day and different settings on the same directory; the empty result means the second
    // start also reports no failure.
    EXPECT_EQ(Storage::PrepareStorage(state, m_today.addDays(1)), QStringList());
    Workbook::Sheet sheet;
    QString error;
    EXPECT_TRUE(Workbook::ReadSheet(templateFile.fileName(), QStringLiteral("Sheet1"), sheet, error));
    // A changed password setting does not touch an existing user.mdb.
    EXPECT_EQ(Tables(state.paths.userDatabase, QStringLiteral("wqx")), QStringList {"用户列表"});
    DbConnection connection;
    ASSERT_TRUE(connection.OpenDatabaseFile(term, {}, false));
    DbRecordset records;
    records.Bind(connection);
    ASSERT_TRUE(records.Open(QStringLiteral("学期信息"), OpenAs::Table));
    EXPECT_EQ(records.RecordCount(), 1);
}

TEST_F(StorageTest, GuideModeFollowsSetIni)
{
    struct Case
    {
        QByteArray content; // empty: no file
        bool guide;
    };
    // Only an explicit false value in the expected section turns guide mode off. An empty value, a
    // missing key or another section all leave it on, and spaces around = and CRLF line ends are
    // accepted. The two byte-string cases are written in the legacy encoding: one is expected off,
    // the other on.
    const Case cases[] = {
        {"[设定]\n新手上路=真\n", true},
        {"[设定]\n新手上路=假\n", false},
        {"[设定]\r\n新手上路 = 假\r\n", false},
        {"[设定]\n新手上路=\n", true},
        {"[设定]\n", true},
        {"[其他]\n新手上路=假\n", true},
        {QByteArray("[\xc9\xe8\xb6\xa8]\r\n\xd0\xc2\xca\xd6\xc9\xcf\xc2\xb7=\xbc\xd9\r\n"),
         false}, // GBK, as written on Windows
        {QByteArray("[\xc9\xe8\xb6\xa8]\r\n\xd0\xc2\xca\xd6\xc9\xcf\xc2\xb7=\xd5\xe6\r\n"), true},
    };
    // Each case overwrites the one set.ini and builds a new ProgramState, so no guide mode carries
    // over from the previous case.
    for (const Case& c : cases) {
        const QString path = m_dir.filePath(QStringLiteral("set.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        ProgramState state = State();
        Storage::PrepareStorage(state, m_today);
        EXPECT_EQ(state.user.guideMode, c.guide) << c.content.toStdString();
    }
    // With the file gone, PrepareStorage both turns guide mode on by default and writes a UTF-8
    // set.ini holding that default.
    QFile::remove(m_dir.filePath(QStringLiteral("set.ini")));
    ProgramState state = State();
    Storage::PrepareStorage(state, m_today);
    EXPECT_TRUE(state.user.guideMode);
    QFile written(m_dir.filePath(QStringLiteral("set.ini")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), "[设定]\n新手上路=真\n");
}

TEST_F(StorageTest, PrepareSemesterMakesItsSixteenTablesAndIsCurrent)
{
    ProgramState state = State();
    Storage::PrepareStorage(state, m_today);
    // SemesterDirectory turns the semester name into the folder that PrepareSemester fills and
    // records in state.user.semester.
    const QString directory = state.paths.SemesterDirectory(QStringLiteral("2014-2015第一学期"));
    EXPECT_EQ(Storage::PrepareSemester(state, directory), QStringList());
    const SemesterStore& s = state.user.semester;
    EXPECT_EQ(s.directory, directory);
    EXPECT_TRUE(FileServices::IsDirectory(s.classMeetingDirectory));
    // These are the sixteen tables of the test's name: twelve in the default database, three in
    // the timetable database and one in the permission database.
    EXPECT_EQ(Tables(s.database),
              (QStringList {"学生信息", "考勤管理", "值日卫生", "值班记录", "班会记录", "班干管理", "宿舍管理",
                            "奖惩记录", "收支明细", "谈话记录", "作业记录", "批改记录"}));
    EXPECT_EQ(Tables(s.timetableDatabase), (QStringList {"个人课表", "班级课表", "参数设定"}));
    EXPECT_EQ(Tables(s.permissionDatabase), QStringList {"管理员"});
    // A second preparation keeps what is there.
    {
        DbConnection connection;
        ASSERT_TRUE(connection.OpenDatabaseFile(s.database, {}, false));
        ASSERT_TRUE(connection.Execute(QStringLiteral("insert into 学生信息 (班级, 姓名) values (1, '张三')")));
    }
    // Run again over an existing semester, PrepareSemester must keep the student row inserted
    // above.
    Storage::PrepareSemester(state, directory);
    DbConnection connection;
    ASSERT_TRUE(connection.OpenDatabaseFile(s.database, {}, false));
    DbRecordset records;
    records.Bind(connection);
    ASSERT_TRUE(records.Open(QStringLiteral("学生信息"), OpenAs::Table));
    EXPECT_EQ(records.RecordCount(), 1);
}

// A semester of an earlier version kept whole 元: entering it widens the fund column once, with
// the same amounts; a file that cannot be widened keeps the semester from being entered, with why.
TEST_F(StorageTest, EnteringASemesterWidensItsFundAmounts)
{
    ProgramState state = State();
    Storage::PrepareStorage(state, m_today);
    const QString directory = state.paths.SemesterDirectory(QStringLiteral("2014-2015第一学期"));
    // The semester is laid out by hand, with a blank default.mdb in its database folder, so
    // PrepareSemester meets an existing file instead of making one.
    const QString database = directory + QStringLiteral("/database/default.mdb");
    ASSERT_TRUE(QDir().mkpath(directory + QStringLiteral("/database")));
    ASSERT_TRUE(FileServices::CreateBlankDatabase(database));
    {
        DbConnection connection;
        ASSERT_TRUE(connection.OpenDatabaseFile(database, {}, false));
        // 金额 as INTEGER is the older whole-amount layout; 888 is the value that must come through
        // the widening unchanged.
        ASSERT_TRUE(connection.Execute(
            QStringLiteral("create table 收支明细 (班级 INTEGER,日期 DATE,金额 INTEGER,收支 TEXT,原因 TEXT)")));
        ASSERT_TRUE(
            connection.Execute(QStringLiteral("insert into 收支明细 values (1, '2015-3-1', 888, '收入', 'a')")));
    }
    EXPECT_EQ(Storage::PrepareSemester(state, directory), QStringList());
    // Returns the 金额 column's field type first, then each row's amount as text, reading until end
    // of file or a failed move.
    const auto amounts = [&] {
        DbConnection connection;
        EXPECT_TRUE(connection.OpenDatabaseFile(database, {}, false));
        DbRecordset records;
        records.Bind(connection);
        EXPECT_TRUE(records.Open(QStringLiteral("select * from 收支明细")));
        QStringList texts {QString::number(records.FieldType(QStringLiteral("金额")))};
        for (bool read = true; read && !records.AtEof(); read = records.MoveNext())
            texts << records.GetText(QStringLiteral("金额"));
        return texts;
    };
    // 6: the amount type.
    EXPECT_EQ(amounts(), (QStringList {"6", "888"}));
    {
        // A fractional amount fits only the widened column; a second PrepareSemester must keep
        // both rows and report nothing.
        DbConnection connection;
        ASSERT_TRUE(connection.OpenDatabaseFile(database, {}, false));
        ASSERT_TRUE(
            connection.Execute(QStringLiteral("insert into 收支明细 values (1, '2015-3-2', 12.5, '支出', 'b')")));
    }
    EXPECT_EQ(Storage::PrepareSemester(state, directory), QStringList());
    EXPECT_EQ(amounts(), (QStringList {"6", "888", "12.5"}));
}

TEST_F(StorageTest, AFailedCreationLeavesNoFileBehind)
{
    const QString path = m_dir.filePath(QStringLiteral("half.mdb"));
    // The insert binds x into an INTEGER column, which the test expects to fail. Both the target
    // file and its .building.mdb working copy must then be gone.
    const Outcome created = DataFolderTables::CreateDatabaseFile(
        path, {{QStringLiteral("create table T (a INTEGER)"), {}}, {QStringLiteral("insert into T values (?)"), {"x"}}},
        {});
    EXPECT_FALSE(created.Ok());
    EXPECT_FALSE(created.Error().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".building.mdb")));
}

} // namespace
