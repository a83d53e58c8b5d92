#include "ServerTestSupport.h"

// The permission matrix is checked by the server for the changes it governs, whatever statement
// a client sends: 新增, 修改 and 删除 are refused with the permission check's own words, a
// forbidden 查看 shows no rows. Other groups and other kinds are not touched by the rule.
class PermissionMatrixTest : public ServerTest
{
protected:
    void Forbid(const QString& group, const QString& action, const QString& kind)
    {
        Run(QStringLiteral("INSERT INTO lumora.permissions (semester_id, group_name, action, kind, value) "
                           "SELECT id, $2, $3, $4, '禁止' FROM lumora.semesters WHERE 学期名称 = $1"),
            {kSemester, group, action, kind});
    }
};

TEST_F(PermissionMatrixTest, ForbiddenChangesAreRefusedOnTheServer)
{
    People();
    const qint64 id = AddAttendance(1, QStringLiteral("甲"));
    struct Case
    {
        const char* action;
        const char* statement;
    };
    const Case cases[] = {
        {"新增", "INSERT INTO lumora.\"考勤管理\" (semester_id, 班级, 姓名) SELECT id, 1, '乙' FROM lumora.semesters"},
        {"修改", "UPDATE lumora.\"考勤管理\" SET 原因 = '改了'"},
        {"删除", "DELETE FROM lumora.\"考勤管理\""},
    };
    auto teacher = Login(QStringLiteral("一班老师"));
    ASSERT_TRUE(teacher);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const QString statement = QString::fromUtf8(c.statement);
        // Allowed while the matrix says nothing.
        {
            ASSERT_TRUE(teacher->Execute(QStringLiteral("BEGIN")));
            EXPECT_TRUE(teacher->Execute(statement)) << teacher->LastErrorText();
            ASSERT_TRUE(teacher->Execute(QStringLiteral("ROLLBACK")));
        }
        Forbid(QStringLiteral("班主任"), QString::fromUtf8(c.action), QStringLiteral("考勤管理"));
        EXPECT_FALSE(teacher->Execute(statement));
        EXPECT_EQ(teacher->LastErrorText(), QStringLiteral("权限不够，请联系管理员调整权限！"));
        EXPECT_EQ(teacher->LastError().table, QStringLiteral("考勤管理"));
        Run(QStringLiteral("DELETE FROM lumora.permissions"));
    }
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT count(*) FROM lumora.\"考勤管理\" WHERE id = $1 AND 原因 IS NULL"), {id}).toInt(),
        1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.\"考勤管理\"")).toInt(), 1);
}

TEST_F(PermissionMatrixTest, ForbiddenViewHidesRowsOfThatGroupAndKindOnly)
{
    People();
    AddAttendance(1, QStringLiteral("甲"));
    AddAttendance(2, QStringLiteral("乙"));
    Run(QStringLiteral(
        "INSERT INTO lumora.\"奖惩记录\" (semester_id, 班级, 姓名) SELECT id, 1, '甲' FROM lumora.semesters"));
    Forbid(QStringLiteral("班主任"), QStringLiteral("查看"), QStringLiteral("考勤管理"));
    // The administrator may write a 允许 too; it changes nothing.
    Run(QStringLiteral("INSERT INTO lumora.permissions (semester_id, group_name, action, kind, value) "
                       "SELECT id, '年级组长', '查看', '考勤管理', '允许' FROM lumora.semesters"));

    auto teacher = Login(QStringLiteral("一班老师"));
    auto head = Login(QStringLiteral("高一组长"));
    ASSERT_TRUE(teacher && head);
    auto count = [](ServerConnection& connection, const char* table) {
        ServerRows rows;
        EXPECT_TRUE(
            connection.Execute(QStringLiteral("SELECT count(*) FROM lumora.") + QString::fromUtf8(table), {}, &rows))
            << connection.LastErrorText();
        return rows.Value(0, 0).toInt();
    };
    EXPECT_EQ(count(*teacher, "\"考勤管理\""), 0);
    EXPECT_EQ(count(*teacher, "\"奖惩记录\""), 1);
    EXPECT_EQ(count(*head, "\"考勤管理\""), 2);

    // Only an administrator writes the matrix.
    EXPECT_FALSE(teacher->Execute(QStringLiteral("DELETE FROM lumora.permissions")) && teacher->AffectedRows() > 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.permissions")).toInt(), 2);
}
