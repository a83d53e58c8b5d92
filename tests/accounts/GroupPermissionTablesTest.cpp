/*
 * Tests how a semester that is being entered gains a permission table for every group that has an
 * account in user.mdb. Each table is copied from the most recent semester that has one; if no
 * semester has it, the table is built from the all-allowing rows. The storage is prepared once per
 * suite in a template directory, and each test copies its user.mdb and term.mdb into a fresh
 * temporary directory. AddSemester inserts a term row and enters the semester through
 * PrepareSemester. AddAccount adds an account. SetTable, Tables and TableRows write and read a
 * semester's permission file directly.
 */
#include "GroupPermissionTables.h"

#include "DatabaseEdits.h"
#include "FileServices.h"
#include "GroupTablesOf.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "Storage.h"
#include "StoredRows.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Defined before the sqlcipher header, which declares its encryption calls only when this is set.
#define SQLITE_HAS_CODEC 1
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <utility>

namespace {

using Rows = QList<QStringList>;

// A permission table's rows with one cell changed, so that tables of different semesters differ.
Rows WithCell(const QString& action, const QString& kind, const QString& value)
{
    // Column 0 of each row holds the action, so a kind's cell is its ProtectedKinds index plus
    // one. The row is the action's index in Actions. For example, 修改 and 考勤管理 give row 2, cell 3.
    Rows rows = PermissionTable::AllAllowedRows();
    const qsizetype row = PermissionTable::Actions().indexOf(action);
    rows[row][PermissionTable::ProtectedKinds().indexOf(kind) + 1] = value;
    return rows;
}

class GroupPermissionTablesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Preparing storage hashes a password: done once, copied for each test.
        s_template = new QTemporaryDir;
        ProgramState state(StoragePaths::Under(s_template->path()), Settings());
        // An empty list of failures means the storage was made.
        ASSERT_EQ(Storage::PrepareStorage(state, QDate(2015, 3, 7)), QStringList());
    }

    static void TearDownTestSuite()
    {
        delete s_template;
        s_template = nullptr;
    }

    void SetUp() override
    {
        const StoragePaths prepared = StoragePaths::Under(s_template->path());
        // Only user.mdb and term.mdb are copied, so each test starts with no semesters and adds
        // its own.
        for (const auto& [from, to] : {std::pair {prepared.userDatabase, m_state.paths.userDatabase},
                                       std::pair {prepared.termDatabase, m_state.paths.termDatabase}}) {
            // The parent directory is made first because QFile::copy does not create directories.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()));
            ASSERT_TRUE(QFile::copy(from, to));
        }
    }

    // A semester row in term.mdb and its directory with its files, as the semester dialog makes them.
    SemesterStore AddSemester(const QString& name, const QDate& start)
    {
        // The end date is 140 days (20 weeks) after the start. For example, 2014-09-01 ends on
        // 2015-01-19.
        EXPECT_EQ(RunStatement(m_state.paths.termDatabase, {},
                               QStringLiteral("insert into 学期信息 (班级, 学期名称, 班主任, 开始日期, 结束日期, 周数) "
                                              "values (1, ?, '老王', ?, ?, 20)"),
                               {name, start, start.addDays(140)}),
                  QString());
        // Entering leaves m_state.user.semester pointing at this semester's files, and that is
        // what gets returned.
        EXPECT_EQ(Storage::PrepareSemester(m_state, m_state.paths.SemesterDirectory(name)), QStringList());
        return m_state.user.semester;
    }

    void AddAccount(const QString& group, const QString& name)
    {
        // The group value decides which permission table the account's group needs. 'x' is the
        // password, and the last value is the last login date.
        ASSERT_EQ(RunStatement(m_state.paths.userDatabase, m_state.settings.databasePassword,
                               QStringLiteral("insert into 用户列表 values (?, ?, 'x', '2015-3-7')"), {group, name}),
                  QString());
    }

    static void SetTable(const SemesterStore& semester, const QString& group, const Rows& rows)
    {
        QStringList tables;
        FileServices::ListTables(semester.permissionDatabase, {}, false, tables);
        // The table is created only when it is absent, so a 管理员 table that is already there keeps
        // its layout. RewriteTable then puts the given rows in it.
        if (!tables.contains(group)) {
            ASSERT_EQ(
                RunStatement(semester.permissionDatabase, {},
                             QStringLiteral("create table [%1] (%2)").arg(group, PermissionTable::ColumnDefinitions())),
                QString());
        }
        QString error;
        ASSERT_TRUE(RewriteTable(semester.permissionDatabase, {}, group, rows, error)) << error.toStdString();
    }

    static QStringList Tables(const SemesterStore& semester)
    {
        QStringList tables;
        FileServices::ListTables(semester.permissionDatabase, {}, false, tables);
        return tables;
    }

    static Rows TableRows(const SemesterStore& semester, const QString& group)
    {
        return StoredRows(semester.permissionDatabase, {}, QStringLiteral("select * from [%1]").arg(group));
    }

    bool Give(const SemesterStore& semester, QString& error)
    {
        // Calls the copier directly rather than through PrepareSemester, so a failure shows as its
        // false result and its error text.
        return GroupPermissionTables::GiveGroupsTheirTables(GroupTablesOf(m_state, semester),
                                                            PermissionTable::AllAllowedRows(), error);
    }

    // Shared by every test of the suite. It is set up and deleted once.
    static QTemporaryDir* s_template;
    QTemporaryDir m_dir;
    // Declared after m_dir, so the directory exists when the paths under it are worked out.
    ProgramState m_state {StoragePaths::Under(m_dir.path()), Settings()};
};

QTemporaryDir* GroupPermissionTablesTest::s_template = nullptr;

TEST_F(GroupPermissionTablesTest, EnteringCopiesEachGroupFromItsMostRecentSemester)
{
    const SemesterStore autumn2014 = AddSemester(QStringLiteral("2014秋"), QDate(2014, 9, 1));
    const SemesterStore spring2015 = AddSemester(QStringLiteral("2015春"), QDate(2015, 3, 1));
    const SemesterStore autumn2013 = AddSemester(QStringLiteral("2013秋"), QDate(2013, 9, 1));
    // Starts on the same day as 2014秋 but is inserted after it.
    const SemesterStore sameStartLaterRow = AddSemester(QStringLiteral("2014秋补"), QDate(2014, 9, 1));
    AddAccount(QStringLiteral("课代表"), QStringLiteral("monitor"));
    AddAccount(QStringLiteral("值日班干"), QStringLiteral("duty"));
    AddAccount(QStringLiteral("课代表"), QStringLiteral("monitor2"));
    const Rows newest = WithCell(QStringLiteral("修改"), QStringLiteral("考勤管理"), QStringLiteral("禁止"));
    const Rows sameDay = WithCell(QStringLiteral("删除"), QStringLiteral("学生信息"), QStringLiteral("禁止"));
    const Rows oldest = WithCell(QStringLiteral("查看"), QStringLiteral("奖惩记录"), QStringLiteral("禁止"));
    // The most recent semester (2015春) has no table of the group; of the two that start on the
    // same day, the later row counts as the more recent.
    SetTable(sameStartLaterRow, QStringLiteral("课代表"), newest);
    SetTable(autumn2014, QStringLiteral("课代表"), sameDay);
    SetTable(autumn2013, QStringLiteral("课代表"), oldest);
    // A table of another layout: its columns are matched by name, a missing one stays empty.
    ASSERT_EQ(RunStatement(autumn2013.permissionDatabase, {},
                           QStringLiteral("create table [值日班干] (学生信息 TEXT, 权限 TEXT)")),
              QString());
    ASSERT_EQ(RunStatement(autumn2013.permissionDatabase, {},
                           QStringLiteral("insert into [值日班干] values ('禁止', '新增')")),
              QString());

    // Entering a semester created before the groups had accounts.
    ASSERT_EQ(Storage::PrepareSemester(m_state, spring2015.directory), QStringList());

    EXPECT_EQ(Tables(spring2015), (QStringList {"管理员", "课代表", "值日班干"}));
    // The table comes from 2014秋补, not from 2014秋 (sameDay) or 2013秋 (oldest).
    EXPECT_EQ(TableRows(spring2015, QStringLiteral("课代表")), newest);
    // 值日班干 exists only in 2013秋, where its row holds 学生信息 '禁止' and 权限 '新增'. Matched by name, 权限
    // goes to cell 0 and 学生信息 to cell 1. The other 12 kind cells stay empty, so the row has 14
    // cells.
    QStringList copied {QStringLiteral("新增"), QStringLiteral("禁止")};
    copied.resize(PermissionTable::ProtectedKinds().size() + 1);
    EXPECT_EQ(TableRows(spring2015, QStringLiteral("值日班干")), Rows {copied});
    EXPECT_EQ(TableRows(spring2015, QStringLiteral("管理员")), Rows()); // there already, left alone

    // A table once there is the semester's own: entering again changes nothing.
    SetTable(spring2015, QStringLiteral("课代表"), oldest);
    ASSERT_EQ(Storage::PrepareSemester(m_state, spring2015.directory), QStringList());
    EXPECT_EQ(TableRows(spring2015, QStringLiteral("课代表")), oldest);
}

TEST_F(GroupPermissionTablesTest, AGroupNoSemesterHasGetsTheSevenAllowingRows)
{
    const SemesterStore first = AddSemester(QStringLiteral("第一学期"), QDate(2014, 9, 1));
    AddAccount(QStringLiteral("值日班干"), QStringLiteral("duty"));
    // The account exists before the second semester is entered, so only that semester makes a
    // table for its group.
    const SemesterStore second = AddSemester(QStringLiteral("第二学期"), QDate(2015, 3, 1));
    EXPECT_EQ(TableRows(second, QStringLiteral("值日班干")), PermissionTable::AllAllowedRows());
    EXPECT_EQ(Tables(first), QStringList {"管理员"}); // only the semester entered gains it
}

TEST_F(GroupPermissionTablesTest, AllTablesOrNone)
{
    const SemesterStore target = AddSemester(QStringLiteral("第一学期"), QDate(2014, 9, 1));
    AddAccount(QStringLiteral("课代表"), QStringLiteral("monitor"));
    AddAccount(QStringLiteral("值日班干"), QStringLiteral("duty"));
    // Something that is no table already holds the second group's name: its table cannot be made.
    sqlite3* db = nullptr;
    // Opened with plain sqlite3 and no key, as the tests open the permission file with an empty
    // password.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(target.permissionDatabase).constData(), &db), SQLITE_OK);
    // A view with the group's name makes creating the 值日班干 table fail, while 课代表's table could
    // still be made.
    ASSERT_EQ(sqlite3_exec(db, "CREATE VIEW \"值日班干\" AS SELECT 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    QString error;
    EXPECT_FALSE(Give(target, error));
    // The error begins with the wording used for a write failure.
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法写入权限文件："))) << error.toStdString();
    EXPECT_EQ(Tables(target), QStringList {"管理员"}); // not even the first group's table
}

TEST_F(GroupPermissionTablesTest, WhatCannotBeReadStopsTheCopy)
{
    const SemesterStore older = AddSemester(QStringLiteral("第一学期"), QDate(2014, 9, 1));
    const SemesterStore newer = AddSemester(QStringLiteral("第二学期"), QDate(2015, 3, 1));
    const SemesterStore target = AddSemester(QStringLiteral("第三学期"), QDate(2015, 9, 1));
    AddAccount(QStringLiteral("课代表"), QStringLiteral("monitor"));
    // Only the oldest semester has a 课代表 table, so the copy must read newer and target before it
    // reaches that table.
    SetTable(older, QStringLiteral("课代表"), WithCell("查看", "考勤管理", "禁止"));

    struct Case
    {
        const char* name;
        QString path; // the file made unreadable
        QString reason; // how the refusal begins
    };
    const Case cases[] = {
        // The newer semester might hold the group's latest rights: the older ones are not taken instead.
        {"a more recent semester", newer.permissionDatabase, QStringLiteral("无法读取学期“第二学期”的权限文件：")},
        {"the semester's own file", target.permissionDatabase, QStringLiteral("无法读取权限文件：")},
        {"the accounts", m_state.paths.userDatabase, QStringLiteral("无法读取用户数据库：")},
        {"the semesters", m_state.paths.termDatabase, QStringLiteral("无法读取学期数据库：")},
    };
    // In each case a second connection holds one file open, so the copier's own open of that file
    // fails with the in-use reason.
    for (const Case& c : cases) {
        DbConnection holder; // opening is exclusive
        // Only user.mdb takes the database password; the semester files open with an empty one.
        ASSERT_TRUE(holder.OpenDatabaseFile(
            c.path, c.path == m_state.paths.userDatabase ? m_state.settings.databasePassword : QString(), true));
        QString error;
        EXPECT_FALSE(Give(target, error)) << c.name;
        EXPECT_TRUE(error.startsWith(c.reason)) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("正在使用中"))) << c.name << ": " << error.toStdString();
        // Released before Tables is called, because one case holds target's own file.
        holder.Close();
        EXPECT_EQ(Tables(target), QStringList {"管理员"}) << c.name;
    }
    // With nothing held, the same call succeeds and copies older's table, so the failures above
    // left nothing behind.
    QString error;
    EXPECT_TRUE(Give(target, error)) << error.toStdString();
    EXPECT_EQ(TableRows(target, QStringLiteral("课代表")), WithCell("查看", "考勤管理", "禁止"));
}

} // namespace
