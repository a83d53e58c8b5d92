// The statistics on a small semester whose answers are known, the same tables on every engine: a
// student without records, a status beyond 病假 and 事假, an amount with 角 and 分, a month
// without entries, ranges that cross months and weeks, and ranges without any record.

#include "EmbeddedStatisticsStore.h"
#include "StoreEngine.h"
#include "StoreTest.h"

namespace {

// Every day of the fixture lies in 2015, so months print as 2015年N月.
QDate Day(int month, int day)
{
    return QDate(2015, month, day);
}

// A missing class number means every class; default dates leave that end of the range open.
StatisticRange Range(std::optional<int> classNumber, QDate from = {}, QDate to = {})
{
    return {classNumber, from, to};
}

class StatisticsStoreTest : public ::testing::TestWithParam<EngineParameter>
{
protected:
    void SetUp() override
    {
        // Each test gets a fresh engine and semester; the ASSERTs end the test early when the
        // engine's school or files are not available.
        m_engine = GetParam().make();
        const std::unique_ptr<RecordStore> semester = m_engine->NewSemester();
        ASSERT_TRUE(semester);
        RecordStore& records = *semester;
        // A student row is padded with null values to 14 entries, the count this fixture gives
        // every 学生信息 row; only class, name and number are set.
        const auto student = [](int classNumber, const char16_t* name, int number) {
            QVariantList row {classNumber, QString::fromUtf16(name), number};
            while (row.size() < 14)
                row << QVariant();
            return row;
        };
        Insert(
            records, QStringLiteral("学生信息"),
            {student(1, u"张三", 101), student(1, u"李四", 102), student(1, u"王五", 103), student(2, u"赵六", 201)});
        // April has no records of any kind; 王五 has none at all.
        Insert(records, QStringLiteral("考勤管理"),
               {{1, "张三", 101, Day(3, 2), "病假", ""},
                {1, "张三", 101, Day(3, 20), "事假", ""},
                {1, "李四", 102, Day(3, 2), "迟到", ""},
                {1, "张三", 101, Day(5, 6), "病假", ""},
                {2, "赵六", 201, Day(3, 31), "病假", ""}});
        Insert(records, QStringLiteral("奖惩记录"),
               {{1, "张三", 101, Day(3, 5), "奖励", ""},
                {1, "张三", 101, Day(3, 6), "惩罚", ""},
                {1, "李四", 102, Day(5, 1), "奖励", ""}});
        // The amounts have 角 and 分. Class 1 ends at 100 − 12.35 − 0.50 = 87.15, and class 2 holds
        // 50, so all classes hold 137.15, or 13715 fen.
        Insert(records, QStringLiteral("收支明细"),
               {{1, Day(3, 1), 100, "收入", "班费"},
                {1, Day(3, 10), 12.35, "支出", "文具"},
                {1, Day(5, 2), 0.5, "支出", "胶水"},
                {2, Day(3, 3), 50, "收入", "班费"}});
        Insert(records, QStringLiteral("作业记录"),
               {{1, "张三", 101, Day(3, 2), "作业本", "没交", ""},
                {1, "张三", 101, Day(3, 2), "试卷订正", "没写", ""},
                {1, "张三", 101, Day(5, 1), "作业本", "没交", ""},
                {1, "李四", 102, Day(3, 15), "作业本", "没交", ""}});
        Insert(records, QStringLiteral("值日卫生"),
               {{1, "张三", 101, "星期三", "扫地"},
                {1, "李四", 102, "星期一", "拖地"},
                {1, "王五", 103, "星期一", "擦窗"},
                {2, "赵六", 201, "星期五", "倒垃圾"}});
        // Mondays 9 and 16 March, Tuesday 10, Wednesday 11.
        Insert(records, QStringLiteral("值班记录"),
               {{1, "张三", 101, Day(3, 9), "早读", "", ""},
                {1, "张三", 101, Day(3, 16), "早读", "", ""},
                {1, "李四", 102, Day(3, 16), "午休", "", ""},
                {1, "王五", 103, Day(3, 11), "晚自习", "", ""},
                {2, "赵六", 201, Day(3, 10), "早读", "", ""}});
        // Taken after the inserts; it sums the semester just filled.
        m_store = m_engine->StatisticsOfLastSemester();
        ASSERT_TRUE(m_store);
    }

    static void Insert(RecordStore& records, const QString& kind, const QList<QVariantList>& rows)
    {
        const Outcome inserted = records.Insert(kind, rows);
        // The failure names the kind and the store's error.
        ASSERT_TRUE(inserted.Ok()) << kind.toStdString() << ": " << inserted.Error().toStdString();
    }

    // The columns, then each row, as texts joined by "|"; amounts as 12.35, days as 2015-03-02.
    static QStringList Texts(const Result<StatisticTable>& answer)
    {
        EXPECT_TRUE(answer.Ok()) << answer.Error().toStdString();
        if (!answer)
            return {answer.Error()};
        QStringList texts {answer->columns.join(u'|')};
        for (qsizetype row = 0; row < answer->rows.size(); ++row) {
            QStringList cells;
            for (qsizetype column = 0; column < answer->rows[row].size(); ++column) {
                const QVariant& value = answer->rows[row][column];
                // Amount cells print through Figure with two decimals, so 0.5 prints as 0.50. A
                // null amount falls through to toString and prints empty.
                if (answer->IsAmountColumn(static_cast<int>(column)) && value.isValid())
                    cells << QString::number(answer->Figure(static_cast<int>(row), static_cast<int>(column)), 'f', 2);
                else if (value.typeId() == QMetaType::QDate)
                    cells << value.toDate().toString(Qt::ISODate);
                else
                    cells << value.toString();
            }
            texts << cells.join(u'|');
        }
        return texts;
    }

    std::unique_ptr<StoreEngine> m_engine;
    std::unique_ptr<StatisticsStore> m_store;
};

// Runs each test once per engine from Engines(), named by EngineParameter::name.
INSTANTIATE_TEST_SUITE_P(Engines, StatisticsStoreTest, ::testing::ValuesIn(Engines()), EngineName);

TEST_P(StatisticsStoreTest, AttendanceCountsEveryStatusPerStudentWithATotal)
{
    // Student 101 has 病假 on 2 March and 6 May and 事假 on 20 March, giving 2|1|0|3. Student 103,
    // without records, still gets a row of noughts. The last row sums the columns: 3|1|1|5.
    EXPECT_EQ(Texts(m_store->StatusCountsByStudent(QStringLiteral("考勤管理"), Range(std::nullopt))),
              (QStringList {"班级|学号|姓名|病假|事假|迟到|合计", "1|101|张三|2|1|0|3", "1|102|李四|0|0|1|1",
                            "1|103|王五|0|0|0|0", "2|201|赵六|1|0|0|1", "合计|||3|1|1|5"}));
    // One class, over days that cross from March into May: 迟到 falls outside and is no column.
    EXPECT_EQ(Texts(m_store->StatusCountsByStudent(QStringLiteral("考勤管理"), Range(1, Day(3, 15), Day(5, 10)))),
              (QStringList {"班级|学号|姓名|病假|事假|合计", "1|101|张三|1|1|2", "1|102|李四|0|0|0", "1|103|王五|0|0|0",
                            "合计|||1|1|2"}));
    // Class 1 only: student 101 has one 奖励 and one 惩罚, student 102 one 奖励.
    EXPECT_EQ(Texts(m_store->StatusCountsByStudent(QStringLiteral("奖惩记录"), Range(1))),
              (QStringList {"班级|学号|姓名|奖励|惩罚|合计", "1|101|张三|1|1|2", "1|102|李四|1|0|1", "1|103|王五|0|0|0",
                            "合计|||2|1|3"}));
}

TEST_P(StatisticsStoreTest, MonthsOfTheRangeAreAllListedAlsoWithoutRecords)
{
    // March has 病假 on the 2nd and the 31st, with one 事假 and one 迟到, giving 2|1|1|4. April, without
    // records, still gets its row.
    EXPECT_EQ(
        Texts(m_store->StatusCountsByMonth(QStringLiteral("考勤管理"), Range(std::nullopt, Day(3, 1), Day(5, 31)))),
        (QStringList {"月份|病假|事假|迟到|合计", "2015年3月|2|1|1|4", "2015年4月|0|0|0|0", "2015年5月|1|0|0|1",
                      "合计|3|1|1|5"}));
    // An open range runs from the first record's month to the last's.
    EXPECT_EQ(
        Texts(m_store->StatusCountsByMonth(QStringLiteral("奖惩记录"), Range(1))),
        (QStringList {"月份|奖励|惩罚|合计", "2015年3月|1|1|2", "2015年4月|0|0|0", "2015年5月|1|0|1", "合计|2|1|3"}));
    // One row per day that has records. On 2 March there are two, the 病假 of 101 and the 迟到 of 102.
    EXPECT_EQ(Texts(m_store->RecordsByDay(QStringLiteral("考勤管理"), Range(std::nullopt))),
              (QStringList {"日期|人次", "2015-03-02|2", "2015-03-20|1", "2015-03-31|1", "2015-05-06|1"}));
    // In March, class 2 has only its 31 March record.
    EXPECT_EQ(Texts(m_store->RecordsByDay(QStringLiteral("考勤管理"), Range(2, Day(3, 1), Day(3, 31)))),
              (QStringList {"日期|人次", "2015-03-31|1"}));
}

TEST_P(StatisticsStoreTest, HomeworkIsCountedPerStudentAndMonth)
{
    // Student 101's two entries on 2 March count separately, with a different item each, so March
    // shows 2 and the total 3.
    EXPECT_EQ(Texts(m_store->RecordsByStudentAndMonth(QStringLiteral("作业记录"), Range(1, Day(3, 1), Day(5, 31)))),
              (QStringList {"班级|学号|姓名|2015年3月|2015年4月|2015年5月|合计", "1|101|张三|2|0|1|3",
                            "1|102|李四|1|0|0|1", "1|103|王五|0|0|0|0", "合计|||3|0|1|4"}));
    // No 批改记录 at all: every student, no month.
    EXPECT_EQ(Texts(m_store->RecordsByStudentAndMonth(QStringLiteral("批改记录"), Range(2))),
              (QStringList {"班级|学号|姓名|合计", "2|201|赵六|0", "合计|||0"}));
}

TEST_P(StatisticsStoreTest, TheFundLedgerRunsItsBalanceInFen)
{
    // The balance runs row by row: 100.00, then 100.00 − 12.35 = 87.65, then 87.65 − 0.50 = 87.15.
    EXPECT_EQ(Texts(m_store->FundLedger(Range(1))),
              (QStringList {"日期|班级|收支|金额|原因|余额", "2015-03-01|1|收入|100.00|班费|100.00",
                            "2015-03-10|1|支出|12.35|文具|87.65", "2015-05-02|1|支出|0.50|胶水|87.15"}));
    // A range that starts later brings the balance forward.
    EXPECT_EQ(Texts(m_store->FundLedger(Range(1, Day(3, 5), Day(4, 30)))),
              (QStringList {"日期|班级|收支|金额|原因|余额", "2015-03-05|1|承前|100.00|上期结余|100.00",
                            "2015-03-10|1|支出|12.35|文具|87.65"}));
    // A month without entries repeats the balance of the month before.
    EXPECT_EQ(Texts(m_store->FundByMonth(Range(1, Day(3, 1), Day(5, 31)))),
              (QStringList {"月份|收入|支出|余额", "2015年3月|100.00|12.35|87.65", "2015年4月|0.00|0.00|87.65",
                            "2015年5月|0.00|0.50|87.15"}));
    // For all classes, May opens at 87.65 + 50 = 137.65 and ends at 137.15 after the 0.50 expense.
    EXPECT_EQ(Texts(m_store->FundByMonth(Range(std::nullopt, Day(5, 1), Day(5, 31)))),
              (QStringList {"月份|收入|支出|余额", "2015年5月|0.00|0.50|137.15"}));
    // FundBalance counts in fen. With the date 9 March, only the 100.00 income of 1 March is in,
    // since the expense falls on the 10th.
    EXPECT_EQ(*m_store->FundBalance(1, {}), 8715);
    EXPECT_EQ(*m_store->FundBalance(std::nullopt, {}), 13715);
    EXPECT_EQ(*m_store->FundBalance(1, Day(3, 9)), 10000);
}

TEST_P(StatisticsStoreTest, DutyWeekAndTodaysRecords)
{
    // Only weekdays with duty get a row; the students are listed with their tasks and joined by 、.
    EXPECT_EQ(
        Texts(m_store->DutyWeek(1)),
        (QStringList {"星期|值日学生（任务）|人数", "星期一|李四（拖地）、王五（擦窗）|2", "星期三|张三（扫地）|1"}));
    // All classes: the heading plus the rows for 星期一, 星期三 and 星期五.
    EXPECT_EQ(Texts(m_store->DutyWeek(std::nullopt)).size(), 4);
    // Student 101 served on both 9 and 16 March, both Mondays, so the name shows "（2次）" and Monday
    // counts 3.
    EXPECT_EQ(Texts(m_store->DutyLogByWeekday(Range(1))),
              (QStringList {"星期|值班学生|人次", "星期一|张三（2次）、李四|3", "星期三|王五|1"}));
    // From 10 March, the 9 March duty drops out, so 101 appears once.
    EXPECT_EQ(Texts(m_store->DutyLogByWeekday(Range(std::nullopt, Day(3, 10), Day(3, 16)))),
              (QStringList {"星期|值班学生|人次", "星期一|张三、李四|2", "星期二|赵六|1", "星期三|王五|1"}));
    // The rows hold class and name, then the asked columns.
    EXPECT_EQ(Texts(m_store->RecordsOn(QStringLiteral("考勤管理"), Day(3, 2), {QStringLiteral("状态")}, std::nullopt)),
              (QStringList {"班级|姓名|状态", "1|张三|病假", "1|李四|迟到"}));
    // Every listed kind gets a row, also with 0. 学生信息 and 值日卫生 are not among them. From 1 to 7
    // March, attendance counts its two 2 March records and the fund its entries of 1 and 3 March.
    EXPECT_EQ(Texts(m_store->RecordsPerKind(Range(std::nullopt, Day(3, 1), Day(3, 7)))),
              (QStringList {"种类|记录数", "考勤管理|2", "值班记录|0", "班会记录|0", "班干管理|0", "奖惩记录|2",
                            "收支明细|2", "谈话记录|0", "作业记录|2", "批改记录|0"}));
}

TEST_P(StatisticsStoreTest, WhatCannotBeCountedIsRefusedWithTheReason)
{
    // 值日卫生 has no 状态 column, and the error must say so.
    const Result<StatisticTable> noStatus = m_store->StatusCountsByStudent(QStringLiteral("值日卫生"), Range(1));
    ASSERT_FALSE(noStatus.Ok());
    EXPECT_TRUE(noStatus.Error().contains(QStringLiteral("状态"))) << noStatus.Error().toStdString();
    // A kind name that is no known kind, here one carrying statement text, must fail rather than
    // be counted.
    EXPECT_FALSE(m_store->RecordsByDay(QStringLiteral("x]; drop table 考勤管理"), Range(1)).Ok());
}

// A range without records still has its months, its headings and its totals; the ledger opens with
// the balance brought forward.
TEST_P(StatisticsStoreTest, ARangeWithoutRecordsShowsItsMonthsWithNoughts)
{
    // In July there are no records at all. 病假 and 事假 are still columns, while statuses such as 迟到
    // appear only when found.
    const StatisticRange july = Range(1, Day(7, 1), Day(7, 31));
    EXPECT_EQ(Texts(m_store->StatusCountsByMonth(QStringLiteral("考勤管理"), july)),
              (QStringList {"月份|病假|事假|合计", "2015年7月|0|0|0", "合计|0|0|0"}));
    EXPECT_EQ(Texts(m_store->RecordsByStudentAndMonth(QStringLiteral("作业记录"), july)),
              (QStringList {"班级|学号|姓名|2015年7月|合计", "1|101|张三|0|0", "1|102|李四|0|0", "1|103|王五|0|0",
                            "合计|||0|0"}));
    // The ledger opens on the range's first day with class 1's balance of 87.15 brought forward.
    EXPECT_EQ(Texts(m_store->FundLedger(july)),
              (QStringList {"日期|班级|收支|金额|原因|余额", "2015-07-01|1|承前|87.15|上期结余|87.15"}));
    EXPECT_EQ(Texts(m_store->FundByMonth(july)), (QStringList {"月份|收入|支出|余额", "2015年7月|0.00|0.00|87.15"}));
    EXPECT_EQ(Texts(m_store->DutyLogByWeekday(july)), (QStringList {"星期|值班学生|人次"}));
    EXPECT_EQ(Texts(m_store->RecordsByDay(QStringLiteral("考勤管理"), july)), (QStringList {"日期|人次"}));

    // A class without students or records, over an open range: no month at all.
    EXPECT_EQ(Texts(m_store->StatusCountsByStudent(QStringLiteral("考勤管理"), Range(3))),
              (QStringList {"班级|学号|姓名|病假|事假|合计", "合计|||0|0|0"}));
    // An open range on a class without records has no first or last record, so no month rows; only
    // the total is left.
    EXPECT_EQ(Texts(m_store->StatusCountsByMonth(QStringLiteral("考勤管理"), Range(3))),
              (QStringList {"月份|病假|事假|合计", "合计|0|0|0"}));
    // With no records, the fund tables do not even get a total row.
    EXPECT_EQ(Texts(m_store->FundByMonth(Range(3))), (QStringList {"月份|收入|支出|余额"}));
    EXPECT_EQ(Texts(m_store->FundLedger(Range(3))), (QStringList {"日期|班级|收支|金额|原因|余额"}));
}

class EmbeddedStatisticsStoreTest : public StoreTest
{
};

TEST_F(EmbeddedStatisticsStoreTest, AFileThatCannotBeOpenedIsNamedAsTheReason)
{
    // The path lies in the test's own temporary directory, where no such file was made.
    EmbeddedStatisticsStore missing(PathOf(QStringLiteral("missing.mdb")));
    const Result<StatisticTable> unread = missing.FundLedger(Range(1));
    ASSERT_FALSE(unread.Ok());
    // The failure reason must begin with the text naming the unopenable record database.
    EXPECT_TRUE(unread.Error().startsWith(QStringLiteral("记录数据库无法打开"))) << unread.Error().toStdString();
}

} // namespace
