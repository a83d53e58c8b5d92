/*
 * Tests CheckPermission, which answers 允许 or 禁止 for a kind and an action from the logged-in
 * group's table in the semester's permission file, and shows a warning when it refuses. Each
 * fixture test enters a fresh semester in a temporary directory as 管理员, writes rows with Run, asks
 * with Check and inspects the messages the ScriptedPrompter recorded. Two plain tests fix the
 * layout of the permission tables and the forms a stored password takes.
 */
#include "PermissionCheck.h"

#include "DbConnection.h"
#include "PasswordHash.h"
#include "ProgramState.h"
#include "ScriptedPrompter.h"
#include "Storage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

class PermissionCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Entering the semester gives it a 管理员 table for the tests to fill.
        Storage::PrepareSemester(m_state, m_state.paths.SemesterDirectory(QStringLiteral("学期")));
        m_state.user.group = QStringLiteral("管理员");
    }

    // All statements run on one connection; a failing statement stops the test and names itself.
    void Run(const QStringList& statements)
    {
        DbConnection connection;
        ASSERT_TRUE(connection.OpenDatabaseFile(m_state.user.semester.permissionDatabase, {}, false));
        for (const QString& statement : statements)
            ASSERT_TRUE(connection.Execute(statement)) << statement.toStdString();
    }

    QString Check(const QString& kind, const QString& action)
    {
        // No parent widget is given for the messages.
        return CheckPermission(kind, action, m_state.user, m_prompter, nullptr);
    }

    QTemporaryDir m_dir;
    ProgramState m_state {StoragePaths::Under(m_dir.path()), Settings()};
    ScriptedPrompter m_prompter;
};

TEST_F(PermissionCheckTest, OnlyDenyDenies)
{
    struct Case
    {
        const char* value;
        const char* answer;
    };
    // Only the exact text 禁止 denies. 允许, an empty cell and any other word such as 否 all allow.
    for (const Case& c : {Case {"禁止", "禁止"}, Case {"允许", "允许"}, Case {"", "允许"}, Case {"否", "允许"}}) {
        // The table is emptied each round, so the inserted row is the only one.
        Run({QStringLiteral("delete from 管理员"),
             QStringLiteral("insert into 管理员 (权限, 考勤管理) values ('查看', '%1')")
                 .arg(QString::fromUtf8(c.value))});
        m_prompter.clear();
        EXPECT_EQ(Check(QStringLiteral("考勤管理"), QStringLiteral("查看")), QString::fromUtf8(c.answer)) << c.value;
        // A denial shows exactly one warning; an allowance shows nothing.
        if (QString::fromUtf8(c.answer) == u"禁止") {
            ASSERT_EQ(m_prompter.calls().size(), 1u);
            EXPECT_EQ(m_prompter.calls()[0].title, "系统提示");
            EXPECT_EQ(m_prompter.calls()[0].text, "权限不够，请联系管理员调整权限！");
            EXPECT_EQ(m_prompter.calls()[0].icon, MessageIcon::Warning);
        } else {
            EXPECT_TRUE(m_prompter.calls().empty());
        }
    }
}

TEST_F(PermissionCheckTest, TheLastRowOfTheActionDecides)
{
    // Each action gets two rows in opposite orders: 新增 ends on 允许 and 删除 ends on 禁止.
    Run({QStringLiteral("insert into 管理员 (权限, 学生信息) values ('新增', '禁止')"),
         QStringLiteral("insert into 管理员 (权限, 学生信息) values ('新增', '允许')"),
         QStringLiteral("insert into 管理员 (权限, 学生信息) values ('删除', '允许')"),
         QStringLiteral("insert into 管理员 (权限, 学生信息) values ('删除', '禁止')")});
    EXPECT_EQ(Check(QStringLiteral("学生信息"), QStringLiteral("新增")), "允许");
    EXPECT_EQ(Check(QStringLiteral("学生信息"), QStringLiteral("删除")), "禁止");
    EXPECT_EQ(Check(QStringLiteral("学生信息"), QStringLiteral("导出")), "允许"); // no row
}

TEST_F(PermissionCheckTest, WhatCannotBeReadAllows)
{
    Run({QStringLiteral("insert into 管理员 (权限, 考勤管理) values ('查看', '禁止')")});
    // Not a protected kind, a group without a table, names that cannot be table names.
    EXPECT_EQ(Check(QStringLiteral("查看课表"), QStringLiteral("查看")), "允许");
    m_state.user.group = QStringLiteral("教师");
    EXPECT_EQ(Check(QStringLiteral("考勤管理"), QStringLiteral("查看")), "允许");
    m_state.user.group = QStringLiteral("管理员] where 1=1 --");
    EXPECT_EQ(Check(QStringLiteral("考勤管理"), QStringLiteral("查看")), "允许");
    // An action with a quote is only a value.
    m_state.user.group = QStringLiteral("管理员");
    EXPECT_EQ(Check(QStringLiteral("考勤管理"), QStringLiteral("查看' or '1'='1")), "允许");
    // Before any semester is entered.
    m_state.user.semester = SemesterStore();
    EXPECT_EQ(Check(QStringLiteral("考勤管理"), QStringLiteral("查看")), "允许");
    // None of these allowances showed a message, even though the 禁止 row is in place.
    EXPECT_TRUE(m_prompter.calls().empty());
}

TEST_F(PermissionCheckTest, AFileThatCannotBeReadRefusesAndSaysWhy)
{
    const QString path = m_state.user.semester.permissionDatabase;
    struct Case
    {
        const char* name;
        std::function<void(DbConnection&)> spoil; // undone when the connection goes
        const char* reason; // part of the reason the message gives
    };
    const Case cases[] = {
        {"held by another program",
         [&](DbConnection& holder) { ASSERT_TRUE(holder.OpenDatabaseFile(path, {}, false)); }, "正在使用中"},
        {"not a database",
         [&](DbConnection&) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // 4096 bytes of 'x' replace the file's contents, leaving it with no database header.
             file.write(QByteArray(4096, 'x'));
         },
         "不是数据库文件"},
        {"gone", [&](DbConnection&) { ASSERT_TRUE(QFile::remove(path)); }, "找不到数据库文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbConnection holder;
        c.spoil(holder);
        m_prompter.clear();
        // An unreadable file refuses, unlike the cases above that cannot be answered, and tells
        // why.
        EXPECT_EQ(Check(QStringLiteral("考勤管理"), QStringLiteral("查看")), "禁止");
        ASSERT_EQ(m_prompter.calls().size(), 1u);
        const PromptCall& call = m_prompter.calls()[0];
        EXPECT_EQ(call.title, "出错啦");
        EXPECT_EQ(call.icon, MessageIcon::Warning);
        // This is ReportFailure's form for a whole-sentence what: the reason follows on its own
        // line.
        EXPECT_TRUE(call.text.startsWith(QStringLiteral("无法读取权限文件，这项操作没有进行。\n原因：")))
            << call.text.toStdString();
        EXPECT_TRUE(call.text.contains(QString::fromUtf8(c.reason))) << call.text.toStdString();

        // Items that no permission table protects never need the file: the root still empties
        // the list, 注销 still logs out.
        m_prompter.clear();
        for (const char* item : {"导航菜单", "注销", "查看课表", "备课笔记", "用户管理"})
            EXPECT_EQ(Check(QString::fromUtf8(item), QStringLiteral("查看")), "允许") << item;
        EXPECT_TRUE(m_prompter.calls().empty());
    }
}

TEST(PermissionTables, ColumnsActionsAndTheAllowingRows)
{
    // Thirteen protected kinds, the first three in a fixed order.
    EXPECT_EQ(PermissionTable::ProtectedKinds().size(), 13);
    EXPECT_EQ(PermissionTable::ProtectedKinds().mid(0, 3), (QStringList {"学生信息", "学期信息", "考勤管理"}));
    EXPECT_EQ(PermissionTable::Actions(), (QStringList {"查看", "新增", "修改", "删除", "导入", "导出", "打印"}));
    const QList<QStringList> rows = PermissionTable::AllAllowedRows();
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[2].front(), "修改");
    // Fourteen cells: the action name, then one cell for each kind, all 13 set to 允许.
    EXPECT_EQ(rows[2].size(), 14);
    EXPECT_EQ(rows[2].count(QStringLiteral("允许")), 13);
}

TEST(PasswordHash, StoredAndLegacyForms)
{
    const QString stored = PasswordHash::Store(QStringLiteral("KVOTE"));
    EXPECT_TRUE(PasswordHash::IsStoredForm(stored));
    EXPECT_TRUE(stored.startsWith("$argon2id$"));
    EXPECT_NE(stored, PasswordHash::Store(QStringLiteral("KVOTE"))); // salted
    struct Case
    {
        QString stored;
        const char* typed;
        bool matches;
    };
    // A stored value that is not in hashed form is compared as plain text regardless of letter
    // case. So Secret1 matches sECRET1, and an empty stored value matches an empty typed one. A
    // hashed value must match exactly.
    const Case cases[] = {
        {stored, "KVOTE", true},       {stored, "kvote", false}, {stored, "", false},    {"Secret1", "sECRET1", true},
        {"Secret1", "Secret2", false}, {"", "", true},           {"密码", "密码", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasswordHash::Matches(c.stored, QString::fromUtf8(c.typed)), c.matches) << c.typed;
}

} // namespace
