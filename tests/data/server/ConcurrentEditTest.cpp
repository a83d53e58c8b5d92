#include "ServerTestSupport.h"
#include "ServerTransaction.h"

// Two teachers edit the same record: the second, who read it before the first changed it, is
// refused with a message naming who changed it and when; nothing of the second edit is written.
class ConcurrentEditTest : public ServerTest
{
protected:
    // The store's edit: claim the row with the version read, then change it, in one transaction.
    bool Edit(ServerConnection& connection, qint64 id, qint64 seenVersion, const QString& reason)
    {
        ServerTransaction transaction(connection);
        return transaction.IsActive()
            && connection.Execute(QStringLiteral("SELECT lumora.claim_row('考勤管理', $1, $2)"), {id, seenVersion})
            && connection.Execute(QStringLiteral("UPDATE lumora.\"考勤管理\" SET 原因 = $1 WHERE id = $2"),
                                  {reason, id})
            && transaction.Commit();
    }
};

TEST_F(ConcurrentEditTest, StaleEditIsRefusedNamingWhoAndWhen)
{
    People();
    const qint64 id = AddAttendance(1, QStringLiteral("甲"));
    auto teacher = Login(QStringLiteral("一班老师"));
    auto head = Login(QStringLiteral("高一组长"));
    ASSERT_TRUE(teacher && head);

    ServerRows seen;
    ASSERT_TRUE(
        head->Execute(QStringLiteral("SELECT row_version FROM lumora.\"考勤管理\" WHERE id = $1"), {id}, &seen));
    const qint64 version = seen.Value(0, 0).toLongLong();

    ASSERT_TRUE(Edit(*teacher, id, version, QStringLiteral("发烧"))) << teacher->LastErrorText();
    EXPECT_FALSE(Edit(*head, id, version, QStringLiteral("感冒")));
    EXPECT_EQ(head->LastError().sqlState, QString::fromLatin1(ServerState::kStaleRow));
    const QDateTime when
        = Scalar(QStringLiteral("SELECT changed_at FROM lumora.\"考勤管理\" WHERE id = $1"), {id}).toDateTime();
    EXPECT_EQ(head->LastErrorText(),
              QStringLiteral("这条记录已被“一班老师”在 %1 修改过，你的修改没有保存；请重新载入后再改。")
                  .arg(when.toString(QStringLiteral("yyyy-M-d HH:mm"))));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT 原因 FROM lumora.\"考勤管理\" WHERE id = $1"), {id}).toString(),
              QStringLiteral("发烧"));

    // Read again, the edit goes through; the stamp names its author, whatever the client sent.
    EXPECT_TRUE(Edit(*head, id, version + 1, QStringLiteral("感冒"))) << head->LastErrorText();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT changed_by || row_version FROM lumora.\"考勤管理\" WHERE id = $1"), {id})
                  .toString(),
              QStringLiteral("高一组长3"));

    // A record deleted meanwhile is said to be gone.
    Run(QStringLiteral("DELETE FROM lumora.\"考勤管理\""));
    EXPECT_FALSE(Edit(*teacher, id, version + 2, QStringLiteral("x")));
    EXPECT_EQ(teacher->LastError().sqlState, QString::fromLatin1(ServerState::kRowGone));
}
