#include "ServerAdministration.h"
#include "ServerTestSupport.h"

#include <QStringList>

// Who sees what is decided by the server: a teacher connecting with his or her own role, with
// any statement at all (not only the program's), reaches only the rows of the classes assigned.
class RowSecurityTest : public ServerTest
{
protected:
    QStringList NamesSeenBy(ServerConnection& connection)
    {
        ServerRows rows;
        EXPECT_TRUE(connection.Execute(QStringLiteral("SELECT 姓名 FROM lumora.\"考勤管理\" ORDER BY 姓名"), {}, &rows))
            << connection.LastErrorText();
        QStringList names;
        for (int i = 0; i < rows.RowCount(); ++i)
            names << rows.Value(i, 0).toString();
        return names;
    }
};

TEST_F(RowSecurityTest, TeacherOfClassOneNeverReachesClassTwo)
{
    People();
    const qint64 other = AddAttendance(2, QStringLiteral("乙"));
    AddAttendance(1, QStringLiteral("甲"));
    auto teacher = Login(QStringLiteral("一班老师"));
    ASSERT_TRUE(teacher);

    EXPECT_EQ(NamesSeenBy(*teacher), QStringList {QStringLiteral("甲")});
    ServerRows count;
    ASSERT_TRUE(
        teacher->Execute(QStringLiteral("SELECT count(*) FROM lumora.\"考勤管理\" WHERE id = $1"), {other}, &count));
    EXPECT_EQ(count.Value(0, 0).toInt(), 0);

    // Updates and deletes aimed at class 2 find no row; nothing changes.
    ASSERT_TRUE(teacher->Execute(QStringLiteral("UPDATE lumora.\"考勤管理\" SET 原因 = 'x' WHERE id = $1"), {other}));
    EXPECT_EQ(teacher->AffectedRows(), 0);
    ASSERT_TRUE(teacher->Execute(QStringLiteral("DELETE FROM lumora.\"考勤管理\" WHERE 班级 = 2")));
    EXPECT_EQ(teacher->AffectedRows(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.\"考勤管理\" WHERE id = $1 AND 原因 IS NULL"), {other})
                  .toInt(),
              1);

    // Neither can a row be written into class 2, nor an own row moved there.
    EXPECT_FALSE(teacher->Execute(QStringLiteral("INSERT INTO lumora.\"考勤管理\" (semester_id, 班级, 姓名) "
                                                 "SELECT id, 2, '丙' FROM lumora.semesters")));
    EXPECT_EQ(teacher->LastError().sqlState, QStringLiteral("42501"));
    EXPECT_FALSE(teacher->Execute(QStringLiteral("UPDATE lumora.\"考勤管理\" SET 班级 = 2")));
    EXPECT_EQ(teacher->LastError().sqlState, QStringLiteral("42501"));

    // Nor can the teacher assign himself the class, or read the other accounts.
    EXPECT_FALSE(ServerAdministration::AssignClass(*teacher, QStringLiteral("一班老师"), kSemester, 2));
    ServerRows accounts;
    ASSERT_TRUE(teacher->Execute(QStringLiteral("SELECT 用户名 FROM lumora.accounts"), {}, &accounts));
    ASSERT_EQ(accounts.RowCount(), 1);
    EXPECT_EQ(accounts.Value(0, 0).toString(), QStringLiteral("一班老师"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.\"考勤管理\"")).toInt(), 2);
}

TEST_F(RowSecurityTest, GradeHeadSeesTheGradeAndAdministratorEverything)
{
    People();
    AddAttendance(1, QStringLiteral("甲"));
    AddAttendance(2, QStringLiteral("乙"));
    AddAttendance(3, QStringLiteral("丙"));
    auto head = Login(QStringLiteral("高一组长"));
    auto principal = Login(QStringLiteral("校长"));
    auto other = Login(QStringLiteral("二班老师"));
    ASSERT_TRUE(head && principal && other);
    EXPECT_EQ(NamesSeenBy(*head), (QStringList {QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(NamesSeenBy(*principal),
              (QStringList {QStringLiteral("丙"), QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(NamesSeenBy(*other), QStringList {QStringLiteral("乙")});

    // A teacher may not change the school's semesters, only an administrator.
    EXPECT_FALSE(other->Execute(QStringLiteral("INSERT INTO lumora.semesters (学期名称) VALUES ('新学期')")));
    EXPECT_TRUE(principal->Execute(QStringLiteral("INSERT INTO lumora.semesters (学期名称) VALUES ('新学期')")))
        << principal->LastErrorText();
}

TEST_F(RowSecurityTest, TeachersOwnDataStaysTheirs)
{
    People();
    auto first = Login(QStringLiteral("一班老师"));
    auto second = Login(QStringLiteral("二班老师"));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(
        first->Execute(QStringLiteral("INSERT INTO lumora.lesson_notes (项目内容, 内容简介) VALUES ('第一章', '甲')")))
        << first->LastErrorText();
    ASSERT_TRUE(
        second->Execute(QStringLiteral("INSERT INTO lumora.lesson_notes (项目内容, 内容简介) VALUES ('第一章', '乙')")))
        << second->LastErrorText();
    ServerRows rows;
    ASSERT_TRUE(second->Execute(QStringLiteral("SELECT 内容简介 FROM lumora.lesson_notes"), {}, &rows));
    ASSERT_EQ(rows.RowCount(), 1);
    EXPECT_EQ(rows.Value(0, 0).toString(), QStringLiteral("乙"));
    // Another teacher's account cannot be named as the owner either.
    const QVariant firstAccount = Scalar(QStringLiteral("SELECT id FROM lumora.accounts WHERE 用户名 = '一班老师'"));
    EXPECT_FALSE(
        second->Execute(QStringLiteral("INSERT INTO lumora.lesson_notes (account_id, 项目内容) VALUES ($1, '第二章')"),
                        {firstAccount}));
}
