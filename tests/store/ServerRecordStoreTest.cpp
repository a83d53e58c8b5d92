// What only the school server's stores show: several teachers on the same records, each limited
// to his or her classes by the server.

#include "ServerSchool.h"

#include <QDateTime>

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
        static int teachers = 0;
        m_teacher = QStringLiteral("一班老师%1").arg(++teachers);
        school.AddTeacher(m_teacher, semester, 1);
        m_administration = school.Source();
        m_class = school.Source(m_teacher);
        ASSERT_TRUE(m_administration && m_class);
        m_head = m_administration->Records({semester, {}, {}});
        m_own = m_class->Records({semester, {}, {}});
        QList<QVariantList> rows;
        for (int i = 1; i <= 4; ++i) {
            rows << QVariantList {1 + i % 2,         QStringLiteral("学生%1").arg(i), i,
                                  QDate(2015, 3, i), QStringLiteral("病假"),          QString()};
        }
        const Outcome inserted = m_head->Insert(kAttendance, rows);
        ASSERT_TRUE(inserted.Ok()) << inserted.Error().toStdString();
    }

    RecordPage Page(RecordStore& store)
    {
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
    const QStringList key {QStringLiteral("2"), QStringLiteral("2015-3-2")};
    const RecordPage seen = Page(*m_own);
    ASSERT_EQ(seen.stamps.size(), seen.rows.size());
    (void)Page(*m_head);
    ASSERT_EQ(*m_head->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("校长写的")), 1);

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-M-d"));
    for (const Result<int>& refused :
         {m_own->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("老师写的")),
          m_own->DeleteByKey(kAttendance, key)}) {
        ASSERT_FALSE(refused.Ok());
        EXPECT_TRUE(refused.Error().startsWith(QStringLiteral("这条记录已被“校长”在 %1").arg(today)))
            << refused.Error().toStdString();
    }
    EXPECT_EQ(Page(*m_head).rows.value(1).value(5), QStringLiteral("校长写的"));
    EXPECT_TRUE(m_head->Recycled(kAttendance)->isEmpty());

    // Read again, the teacher's edits go through, one after the other.
    (void)Page(*m_own);
    EXPECT_EQ(*m_own->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("老师写的")), 1);
    EXPECT_EQ(*m_own->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("又改了")), 1);

    // The head's page is older now; a record deleted meanwhile is said to be gone.
    const Result<int> stale = m_head->DeleteByKey(kAttendance, key);
    ASSERT_FALSE(stale.Ok());
    EXPECT_TRUE(stale.Error().contains(m_teacher)) << stale.Error().toStdString();
    (void)Page(*m_head);
    ASSERT_EQ(*m_head->DeleteByKey(kAttendance, key), 1);
    const Result<int> gone = m_own->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("再改"));
    ASSERT_FALSE(gone.Ok());
    EXPECT_TRUE(gone.Error().contains(QStringLiteral("被别人删除"))) << gone.Error().toStdString();
}

TEST_F(ServerRecordStoreTest, ATeacherReachesTheOwnClassOnly)
{
    const RecordPage page = Page(*m_own);
    EXPECT_EQ(page.recordCount, 2);
    for (const QStringList& row : page.rows)
        EXPECT_EQ(row.value(0), QStringLiteral("1"));
    EXPECT_EQ(*m_own->Classes(kAttendance), QList<int> {1});

    const Outcome refused = m_own->Insert(kAttendance,
                                          {{1, QStringLiteral("甲"), 9, QDate(2015, 4, 1), QString(), QString()},
                                           {2, QStringLiteral("乙"), 10, QDate(2015, 4, 1), QString(), QString()}});
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Error(), QStringLiteral("你没有这个班级或这张表的权限，什么也没有写入"));
    EXPECT_EQ(Page(*m_head).recordCount, 4);
    // Class 2's records are not there to change.
    EXPECT_EQ(*m_own->UpdateCell(kAttendance, {QStringLiteral("1"), QStringLiteral("2015-3-1")}, QStringLiteral("原因"),
                                 QStringLiteral("x")),
              0);
    EXPECT_EQ(*m_own->DeleteByKey(kAttendance, {QStringLiteral("1"), QStringLiteral("2015-3-1")}), 0);
    EXPECT_EQ(Page(*m_head).recordCount, 4);
}

// What the school server does not do yet says so, and changes nothing.
TEST_F(ServerRecordStoreTest, WhatTheServerDoesNotDoYetIsRefusedSayingSo)
{
    const QString notYet = QStringLiteral("学校服务器暂不支持");
    const RecordExchange::Result exported = m_own->Export(kAttendance, QStringLiteral("/nonexistent.xlsx"), {});
    EXPECT_EQ(exported.outcome, RecordExchange::Result::Failed);
    EXPECT_TRUE(exported.error.startsWith(notYet));
    const RecordExchange::Result imported = m_own->Import(kAttendance, QStringLiteral("/nonexistent.xlsx"), {}, {}, {});
    EXPECT_EQ(imported.outcome, RecordExchange::Result::Failed);
    EXPECT_TRUE(imported.error.startsWith(notYet));
}

// A statistic counts the records the teacher reaches: class 1's, while the administration sees both.
TEST_F(ServerRecordStoreTest, StatisticsCountOnlyTheClassesATeacherReaches)
{
    const auto march = [this](ServerDataSource& source) {
        const Result<StatisticTable> table
            = source.Statistics({m_semester, {}, {}})->StatusCountsByMonth(kAttendance, {});
        EXPECT_TRUE(table.Ok()) << table.Error().toStdString();
        return table.Ok() ? table->rows.value(0) : QVariantList {};
    };
    EXPECT_EQ(march(*m_class), (QVariantList {QStringLiteral("2015年3月"), 2, 0, 2}));
    EXPECT_EQ(march(*m_administration), (QVariantList {QStringLiteral("2015年3月"), 4, 0, 4}));
}

} // namespace
