// What only the school server's stores show: several teachers on the same records, each limited
// to his or her classes by the server.

#include "RecordKinds.h"
#include "ServerSchool.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kAttendance = QStringLiteral("考勤管理");

class ServerRecordStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServerSchool& school = ServerSchool::Shared();
        ASSERT_TRUE(school.IsReady());
        const QString semester = school.NewSemester();
        m_semester = semester;
        // The school is shared across tests, so a static counter gives each test a new account:
        // 一班老师1, then 一班老师2 and so on.
        static int teachers = 0;
        m_teacher = QStringLiteral("一班老师%1").arg(++teachers);
        school.AddTeacher(m_teacher, semester, 1);
        // With no account named, Source logs in as the administrator; m_class logs in as the
        // teacher, who was given class 1 only.
        m_administration = school.Source();
        m_class = school.Source(m_teacher);
        ASSERT_TRUE(m_administration && m_class);
        m_head = m_administration->Records({semester, {}, {}});
        m_own = m_class->Records({semester, {}, {}});
        QList<QVariantList> rows;
        // The class is 1 + i % 2, so i = 1 and 3 go to class 2 and i = 2 and 4 go to class 1: two
        // records per class, numbered 1 to 4 and dated 2015-3-1 to 2015-3-4.
        for (int i = 1; i <= 4; ++i) {
            rows << QVariantList {1 + i % 2,         QStringLiteral("学生%1").arg(i), i,
                                  QDate(2015, 3, i), QStringLiteral("病假"),          QString()};
        }
        const Outcome inserted = m_head->Insert(kAttendance, rows);
        ASSERT_TRUE(inserted.Ok()) << inserted.Error().toStdString();
    }

    RecordPage Page(RecordStore& store)
    {
        // Page 1 of up to 10 rows with an empty query, which is enough to hold all four records.
        const Result<RecordPage> page = store.Page({kAttendance, {}, 1, 10});
        EXPECT_TRUE(page.Ok()) << page.Error().toStdString();
        return page.Ok() ? page.Value() : RecordPage {};
    }

    QString m_semester;
    QString m_teacher;
    std::unique_ptr<ServerDataSource> m_administration;
    std::unique_ptr<ServerDataSource> m_class;
    std::unique_ptr<RecordStore> m_head;
    std::unique_ptr<RecordStore> m_own;
};

TEST_F(ServerRecordStoreTest, AChangeOfARecordChangedMeanwhileIsRefusedNamingWhoAndWhen)
{
    // Number 2 on 2015-3-2 is the record of i = 2, which is in class 1, so the teacher can reach
    // it.
    const QStringList key {QStringLiteral("2"), QStringLiteral("2015-3-2")};
    // The teacher reads first, so the teacher's store sees the row as it was before the head's
    // change; each row shown has a stamp.
    const RecordPage seen = Page(*m_own);
    ASSERT_EQ(seen.stamps.size(), seen.rows.size());
    (void)Page(*m_head);
    // The head re-reads and then changes the reason; 1 is the number of rows changed.
    ASSERT_EQ(*m_head->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("校长写的")), 1);

    // The refusal names the date in yyyy-M-d form, for example 2015-3-2, so today's date is
    // formatted the same way.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-M-d"));
    for (const Result<int>& refused :
         {m_own->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("老师写的")),
          m_own->DeleteByKey(kAttendance, key)}) {
        // Both an update and a delete based on the stale read are refused, naming 校长 and today.
        ASSERT_FALSE(refused.Ok());
        EXPECT_TRUE(refused.Error().startsWith(QStringLiteral("这条记录已被“校长”在 %1").arg(today)))
            << refused.Error().toStdString();
    }
    // QList::value gives an empty value for a missing index, so a short page fails this comparison
    // instead of crashing.
    EXPECT_EQ(Page(*m_head).rows.value(1).value(5), QStringLiteral("校长写的"));
    // The refused delete put nothing into the recycle list.
    EXPECT_TRUE(m_head->Recycled(kAttendance)->isEmpty());

    // Read again, the teacher's edits go through, one after the other.
    (void)Page(*m_own);
    // After a fresh read, two edits in a row both go through, so the teacher's own change does not
    // make the teacher's view stale.
    EXPECT_EQ(*m_own->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("老师写的")), 1);
    EXPECT_EQ(*m_own->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("又改了")), 1);

    // The head's page is older now; a record deleted meanwhile is said to be gone.
    const Result<int> stale = m_head->DeleteByKey(kAttendance, key);
    // The head last read before the teacher's edits, so the refusal must name the teacher's
    // account.
    ASSERT_FALSE(stale.Ok());
    EXPECT_TRUE(stale.Error().contains(m_teacher)) << stale.Error().toStdString();
    (void)Page(*m_head);
    // Once the head re-reads, the delete succeeds; the teacher's view is now stale on a row that
    // is gone.
    ASSERT_EQ(*m_head->DeleteByKey(kAttendance, key), 1);
    const Result<int> gone = m_own->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("再改"));
    ASSERT_FALSE(gone.Ok());
    EXPECT_TRUE(gone.Error().contains(QStringLiteral("被别人删除"))) << gone.Error().toStdString();
}

TEST_F(ServerRecordStoreTest, ATeacherReachesTheOwnClassOnly)
{
    const RecordPage page = Page(*m_own);
    // Only class 1's two records of the four are visible.
    EXPECT_EQ(page.recordCount, 2);
    for (const QStringList& row : page.rows)
        EXPECT_EQ(row.value(0), QStringLiteral("1"));
    // Classes reports only class 1 for the teacher.
    EXPECT_EQ(*m_own->Classes(kAttendance), QList<int> {1});

    const Outcome refused = m_own->Insert(kAttendance,
                                          {{1, QStringLiteral("甲"), 9, QDate(2015, 4, 1), QString(), QString()},
                                           {2, QStringLiteral("乙"), 10, QDate(2015, 4, 1), QString(), QString()}});
    // One row of class 2 makes the whole insert fail, and the class 1 row is not written either;
    // the head still counts 4.
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Error(), QStringLiteral("你没有这个班级或这张表的权限，什么也没有写入"));
    EXPECT_EQ(Page(*m_head).recordCount, 4);
    // Class 2's records are not there to change.
    EXPECT_EQ(*m_own->UpdateCell(kAttendance, {QStringLiteral("1"), QStringLiteral("2015-3-1")}, QStringLiteral("原因"),
                                 QStringLiteral("x")),
              0);
    // A record out of reach is neither an error nor changed: both calls report 0 rows.
    EXPECT_EQ(*m_own->DeleteByKey(kAttendance, {QStringLiteral("1"), QStringLiteral("2015-3-1")}), 0);
    EXPECT_EQ(Page(*m_head).recordCount, 4);
}

// A statistic counts the records the teacher reaches: class 1's, while the administration sees both.
TEST_F(ServerRecordStoreTest, StatisticsCountOnlyTheClassesATeacherReaches)
{
    // Reads the first row of the monthly status counts for the test's semester; an empty list
    // stands for a failed read so the comparison below fails.
    const auto march = [this](ServerDataSource& source) {
        const Result<StatisticTable> table
            = source.Statistics({m_semester, {}, {}})->StatusCountsByMonth(kAttendance, {});
        EXPECT_TRUE(table.Ok()) << table.Error().toStdString();
        return table.Ok() ? table->rows.value(0) : QVariantList {};
    };
    // The row is the month label followed by three counts, and the teacher's counts are half of
    // the administration's.
    EXPECT_EQ(march(*m_class), (QVariantList {QStringLiteral("2015年3月"), 2, 0, 2}));
    EXPECT_EQ(march(*m_administration), (QVariantList {QStringLiteral("2015年3月"), 4, 0, 4}));
}

// The register's numbers are the semester's, whichever class holds them: a number held in a class
// the teacher does not see is refused by the server, saying which row and column, without naming
// whose it is.
TEST_F(ServerRecordStoreTest, ANumberTakenInAClassOutOfReachIsRefusedNamingRowAndColumn)
{
    const QString students = QStringLiteral("学生信息");
    // Class 2, number 31, padded with empty strings to the 14 values a student row takes.
    QVariantList held {2, QStringLiteral("王五"), 31, QStringLiteral("男"), QDate(2001, 5, 6)};
    while (held.size() < 14)
        held << QString();
    ASSERT_TRUE(m_head->Insert(students, {held}).Ok());
    // Three values plus 11 tabs make 14 fields per pasted line, the same width as held.
    const QString tabs(11, u'\t');
    const RecordExchange::Result pasted = m_own->Paste(
        students,
        RecordExchange::PastedRows(*FindRecordKind(students),
                                   QStringLiteral("1\t李四\t30") + tabs + QStringLiteral("\n1\t赵六\t31") + tabs),
        {});
    EXPECT_EQ(pasted.outcome, RecordExchange::Result::Failed);
    EXPECT_EQ(pasted.error,
              QStringLiteral("粘贴的内容第 2 行的学号 31 已经登记给了别的学生，同一学期里学号不能重复，没有粘贴"
                             "任何记录。"));
    QVariantList taken = held;
    taken[0] = 1;
    // A direct insert of the same number into class 1 is refused as well, and the register still
    // holds only held.
    const Outcome inserted = m_own->Insert(students, {taken});
    ASSERT_FALSE(inserted.Ok());
    EXPECT_EQ(inserted.Error(), QStringLiteral("学号 31 已经登记给了别的学生，同一学期里学号不能重复，什么也没有写入"));
    EXPECT_EQ(m_head->Page({students, {}, 1, 10})->recordCount, 1);

    // A row of a class out of reach is named, and nothing of the rows is added.
    const RecordExchange::Result outOfReach = m_own->Paste(
        kAttendance,
        RecordExchange::PastedRows(*FindRecordKind(kAttendance),
                                   QStringLiteral("1\t甲\t9\t2015-4-1\t事假\t\n2\t乙\t10\t2015-4-1\t事假\t")),
        {});
    EXPECT_EQ(outOfReach.outcome, RecordExchange::Result::Failed);
    EXPECT_EQ(outOfReach.error,
              QStringLiteral("粘贴的内容第 2 行没能写入“考勤管理”：你没有这个班级或这张表的权限，没有粘贴任"
                             "何记录。"));
    EXPECT_EQ(Page(*m_head).recordCount, 4);

    // An export holds what the teacher's page shows: the own class only.
    QTemporaryDir dir;
    // The file lies in a temporary folder that is removed when dir goes out of scope.
    const QString path = dir.filePath(QStringLiteral("own.xlsx"));
    const RecordExchange::Result exported = m_own->Export(kAttendance, path, {});
    ASSERT_EQ(exported.outcome, RecordExchange::Result::Done) << exported.error.toStdString();
    // Only class 1's two records are exported.
    EXPECT_EQ(exported.rows, 2);
}

} // namespace
