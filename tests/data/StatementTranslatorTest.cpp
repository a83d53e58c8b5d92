/*
 * Feeds Translate statements in the dialect the programs send and checks what comes back: the
 * kind, the engine statements, the base table and any password change. A translation carries an
 * error text that is empty on success. Queries that select every column of one table gain a first
 * statement that also returns the row id, and table creation adds checks, collations and triggers.
 * Every call passes the same database file path, so a bracketed reference to that file is reduced
 * to the bare table while a reference to any other file is refused.
 */
#include "StatementTranslator.h"

#include <gtest/gtest.h>

using StatementTranslator::Kind;
using StatementTranslator::Translate;

namespace {

// The file the statements are translated against; a reference to exactly this path is reduced to
// the bare table name.
const QString kFile = QStringLiteral("/r/ePack/s1/database/default.mdb");

TEST(StatementTranslator, KeepsTheDialectsShapes)
{
    struct Case
    {
        const char* statement;
        Kind kind;
        const char* engine; // the last engine statement
    };
    // Expected texts are compared after simplified(), so the spacing left where '*' was removed
    // does not matter.
    const Case cases[] = {
        {"delete * from 树型框同步", Kind::Change, "delete from 树型框同步"},
        {"DELETE   *  FROM [参数设定] where 参数 = ?", Kind::Change, "DELETE    FROM [参数设定] where 参数 = ?"},
        {"insert into [学生信息] select * from [/r/ePack/s1/database/default.mdb].[Temp]", Kind::Change,
         "insert into [学生信息] select * from [Temp]"},
        {"select * from 学生信息", Kind::Query, "select * from 学生信息"},
        {"select distinct 班级 from 学生信息", Kind::Query, "select distinct 班级 from 学生信息"},
        {"select [学生信息].[班级] from [学生信息]", Kind::Query, "select [学生信息].[班级] from [学生信息]"},
        {"drop table Temp", Kind::Change, "drop table Temp"},
        {"update 用户列表 set 密码 = ? where 用户名 = ?;", Kind::Change,
         "update 用户列表 set 密码 = ? where 用户名 = ?;"},
    };
    for (const Case& c : cases) {
        // Only the last engine statement is compared, since base-table queries put a row-id select
        // in front of it.
        const auto t = Translate(QString::fromUtf8(c.statement), kFile);
        EXPECT_TRUE(t.error.isEmpty()) << c.statement << " " << t.error.toStdString();
        EXPECT_EQ(t.kind, c.kind) << c.statement;
        EXPECT_EQ(t.statements.last().simplified(), QString::fromUtf8(c.engine).simplified()) << c.statement;
    }
}

TEST(StatementTranslator, BaseTableQueriesCarryTheRowIdentity)
{
    // Each one selects every column from one table, with or without brackets, a filter or an
    // ordering, and so gains a first statement that also returns _rowid_ under the name $rowid.
    for (const char* statement : {"select * from 考勤管理", "select * from [考勤管理] where 班级 = ?",
                                  "select * from 学生信息 order by 姓名 DESC"}) {
        const auto t = Translate(QString::fromUtf8(statement), kFile);
        ASSERT_EQ(t.statements.size(), 2) << statement;
        EXPECT_TRUE(t.statements[0].startsWith("SELECT _rowid_ AS \"$rowid\", *")) << statement;
        EXPECT_FALSE(t.baseTable.isEmpty());
    }
    // Selecting named columns, or selecting from two tables, leaves baseTable empty.
    EXPECT_TRUE(Translate("select 姓名 from 学生信息", kFile).baseTable.isEmpty());
    EXPECT_TRUE(Translate("select * from a, b", kFile).baseTable.isEmpty());
}

TEST(StatementTranslator, CreateTableTypesTheColumns)
{
    // TEXT columns gain COLLATE ZH_NOCASE and keep a given length, INTEGER and DATE columns gain
    // CHECK constraints named after the column, and the DATE column adds two trigger statements.
    const auto t = Translate("create table 考勤管理 (班级 INTEGER,姓名 TEXT,日期 DATE,[备 注] text(50))", kFile);
    ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
    ASSERT_EQ(t.kind, Kind::CreateTable);
    const QString& create = t.statements[0];
    EXPECT_TRUE(create.contains("\"姓名\" TEXT COLLATE ZH_NOCASE"));
    EXPECT_TRUE(create.contains("\"备 注\" TEXT(50) COLLATE ZH_NOCASE"));
    EXPECT_TRUE(create.contains("CONSTRAINT \"班级\" CHECK"));
    EXPECT_TRUE(create.contains("CONSTRAINT \"日期\" CHECK"));
    EXPECT_EQ(t.statements.size(), 3); // the date column's two triggers

    // A name holding a placeholder of the statement's own building stays as it is.
    const auto odd = Translate("create table T ([a%3b] INTEGER)", kFile);
    // The CHECK passes the column name and the 32-bit integer range to lumora_integer; the %
    // inside the name must come through whatever substitution builds the statement.
    EXPECT_TRUE(odd.statements[0].contains("lumora_integer(\"a%3b\", -2147483648, 2147483647)"))
        << odd.statements[0].toStdString();
}

TEST(StatementTranslator, AlterDatabasePassword)
{
    // Extra spaces are allowed; the first bracket is the new password and the second the old, and
    // either an empty pair or NULL stands for no password.
    auto t = Translate("ALTER   DATABASE   PASSWORD   [wqx]   []", kFile);
    EXPECT_EQ(t.kind, Kind::AlterPassword);
    EXPECT_EQ(t.newPassword, "wqx");
    EXPECT_EQ(t.oldPassword, "");
    t = Translate("alter database password NULL [wqx]", kFile);
    EXPECT_EQ(t.newPassword, "");
    EXPECT_EQ(t.oldPassword, "wqx");
}

TEST(StatementTranslator, RefusesWhatTheProgramsNeverSay)
{
    const char* refused[] = {
        "select * from 学生信息; drop table 学生信息",
        "pragma key = 'x'",
        "attach database '/tmp/x' as x",
        "select * from [/elsewhere/other.mdb].[学生信息]",
        "SELECT * INTO Temp FROM [Excel 8.0;DATABASE=/r/simple/a.xls].[Sheet1$]",
        "select * from 学生信息 where 姓名 = 'open",
        "select * from [学生信息",
        "create table T (a BLOBBY)",
        "create table T (a TEXT",
        "create table T a TEXT)",
        "alter database password [x]",
        "",
        "   ",
    };
    for (const char* statement : refused)
        EXPECT_FALSE(Translate(QString::fromUtf8(statement), kFile).error.isEmpty()) << statement;
}

} // namespace
