#include "EmbeddedRecordStore.h"
#include "RecordKinds.h"
#include "StoreTest.h"

#include <QFile>

#include <algorithm>

namespace {

const QString kAttendance = QStringLiteral("考勤管理");

class RecordStoreTest : public StoreTest
{
protected:
    void SetUp() override
    {
        m_path = NewDatabase(QStringLiteral("default.mdb"),
                             {FindRecordKind(QStringLiteral("学生信息"))->CreateStatement(),
                              FindRecordKind(kAttendance)->CreateStatement()});
        m_store = std::make_unique<EmbeddedRecordStore>(m_path);
        QList<QVariantList> rows;
        // Classes 1 and 2; numbers 1..7; days from 2015-03-01.
        for (int i = 1; i <= 7; ++i) {
            rows << QVariantList {1 + i % 2,         QStringLiteral("学生%1").arg(i), i,
                                  QDate(2015, 3, i), QStringLiteral("病假"),          QStringLiteral("原因%1").arg(i)};
        }
        const Outcome inserted = m_store->Insert(kAttendance, rows);
        ASSERT_TRUE(inserted.Ok()) << inserted.Error().toStdString();
    }

    RecordPage Page(const RecordQuery& query, int page, int rowsPerPage)
    {
        const Result<RecordPage> answer = m_store->Page({kAttendance, query, page, rowsPerPage});
        EXPECT_TRUE(answer.Ok()) << answer.Error().toStdString();
        return answer.Ok() ? answer.Value() : RecordPage {};
    }

    QStringList Numbers(const RecordPage& page)
    {
        QStringList numbers;
        for (const QStringList& row : page.rows)
            numbers << row.value(2);
        return numbers;
    }

    QString m_path;
    std::unique_ptr<RecordStore> m_store;
};

TEST_F(RecordStoreTest, PagesCountTheWholeQueryAndShowOnlyThePage)
{
    const RecordPage first = Page({}, 1, 3);
    EXPECT_EQ(first.columns, FindRecordKind(kAttendance)->ColumnNames());
    EXPECT_EQ(first.recordCount, 7);
    EXPECT_EQ(first.pageCount, 3);
    EXPECT_EQ(first.page, 1);
    EXPECT_EQ(Numbers(first), (QStringList {"1", "2", "3"}));
    // Cells as the grid writes them: numbers, and dates as the list's date text.
    EXPECT_EQ(first.rows.front(), (QStringList {"2", "学生1", "1", "2015-3-1", "病假", "原因1"}));

    const RecordPage last = Page({}, 3, 3);
    EXPECT_EQ(Numbers(last), (QStringList {"7"}));
    // A page beyond the last shows the last.
    EXPECT_EQ(Page({}, 9, 3).page, 3);
}

TEST_F(RecordStoreTest, QueriesFilterByClassCompareAndOrder)
{
    RecordQuery query;
    query.classNumber = 1;
    EXPECT_EQ(Numbers(Page(query, 1, 10)), (QStringList {"2", "4", "6"}));

    query = {};
    query.condition
        = RecordQuery::Condition {QStringLiteral("日期"), RecordQuery::Comparison::Greater, QDate(2015, 3, 5)};
    query.order = RecordQuery::Order {QStringLiteral("学号"), true};
    const RecordPage page = Page(query, 1, 10);
    EXPECT_EQ(page.recordCount, 2);
    EXPECT_EQ(Numbers(page), (QStringList {"7", "6"}));

    query.condition->value = QDate(2016, 1, 1);
    const RecordPage none = Page(query, 1, 10);
    EXPECT_EQ(none.recordCount, 0);
    EXPECT_EQ(none.page, 0);
    EXPECT_TRUE(none.rows.isEmpty());
}

TEST_F(RecordStoreTest, RefusesWhatIsNoKindOrColumn)
{
    RecordQuery query;
    query.order = RecordQuery::Order {QStringLiteral("学号] desc; drop table 考勤管理 --"), false};
    EXPECT_FALSE(m_store->Page({kAttendance, query, 1, 5}).Ok());
    EXPECT_FALSE(m_store->Page({QStringLiteral("没有这种"), {}, 1, 5}).Ok());
    EXPECT_FALSE(m_store->Classes(QStringLiteral("没有这种")).Ok());
    // Only the editable free-text columns change in place.
    EXPECT_FALSE(m_store->UpdateCell(kAttendance, {"1", "2015-3-1"}, QStringLiteral("姓名"), QStringLiteral("x")).Ok());
    EXPECT_FALSE(m_store->Insert(kAttendance, {{1, 2}}).Ok());
    EXPECT_EQ(Page({}, 1, 10).recordCount, 7);
}

TEST_F(RecordStoreTest, ChangesByKeyAffectEveryMatchingRecordAndNoOther)
{
    // A second record with the key of 学号 3 on 2015-3-3.
    ASSERT_TRUE(m_store
                    ->Insert(kAttendance,
                             {{2, QStringLiteral("学生3"), 3, QDate(2015, 3, 3), QStringLiteral("事假"),
                               QStringLiteral("另一条")}})
                    .Ok());
    const QStringList key {QStringLiteral(" 3 "), QStringLiteral("2015-03-03")};
    EXPECT_EQ(*m_store->CountByKey(kAttendance, key), 2);
    EXPECT_EQ(*m_store->UpdateCell(kAttendance, key, QStringLiteral("原因"), QStringLiteral("改过")), 2);
    RecordQuery query;
    query.condition
        = RecordQuery::Condition {QStringLiteral("原因"), RecordQuery::Comparison::Equal, QStringLiteral("改过")};
    EXPECT_EQ(Page(query, 1, 10).recordCount, 2);

    // A key text that is no number or no date matches nothing.
    EXPECT_EQ(*m_store->CountByKey(kAttendance, {QStringLiteral("三"), QStringLiteral("2015-3-3")}), 0);
    EXPECT_EQ(*m_store->DeleteByKey(kAttendance, {QStringLiteral("3"), QStringLiteral("昨天")}), 0);

    EXPECT_EQ(*m_store->DeleteByKey(kAttendance, key), 2);
    EXPECT_EQ(Page({}, 1, 10).recordCount, 6);
    EXPECT_EQ(*m_store->CountOnDate(kAttendance, QDate(2015, 3, 4)), 1);
    EXPECT_EQ(*m_store->CountOnDate(kAttendance, QDate(2015, 3, 3)), 0);
}

TEST_F(RecordStoreTest, AStudentIsFoundAndRewrittenByNumber)
{
    const QString students = QStringLiteral("学生信息");
    const auto student = [](int classNumber, const QString& name, int number) {
        QVariantList row {classNumber, name, number, QStringLiteral("男"), QDate(2001, 5, 6)};
        while (row.size() < 14)
            row << QString();
        return row;
    };
    ASSERT_TRUE(m_store->Insert(students, {student(3, QStringLiteral("王五"), 12)}).Ok());
    EXPECT_EQ(*m_store->UniqueHolder(students, 12), QStringLiteral("3 班的王五"));
    EXPECT_EQ(*m_store->UniqueHolder(students, 13), QString());
    // Only a kind with a unique column answers.
    EXPECT_FALSE(m_store->UniqueHolder(kAttendance, 12).Ok());

    EXPECT_EQ(*m_store->ReplaceByKey(students, {QStringLiteral("12")}, student(4, QStringLiteral("王五"), 12)), 1);
    EXPECT_EQ(*m_store->UniqueHolder(students, 12), QStringLiteral("4 班的王五"));
    EXPECT_EQ(*m_store->ReplaceByKey(students, {QStringLiteral("99")}, student(4, QStringLiteral("无人"), 99)), 0);
    EXPECT_FALSE(m_store->ReplaceByKey(students, {QStringLiteral("12")}, {1, 2}).Ok());
}

// What a form offers to choose a student by: the names of a class, then the numbers of a name.
TEST_F(RecordStoreTest, StudentsAreListedByClassThenByName)
{
    const QString students = QStringLiteral("学生信息");
    const auto student = [](int classNumber, const QString& name, int number) {
        QVariantList row {classNumber, name, number, QStringLiteral("男"), QDate(2001, 5, 6)};
        while (row.size() < 14)
            row << QString();
        return row;
    };
    ASSERT_TRUE(m_store
                    ->Insert(students,
                             {student(3, QStringLiteral("王五"), 12), student(3, QStringLiteral("李四"), 3),
                              student(3, QStringLiteral("王五"), 14), student(4, QStringLiteral("王五"), 20)})
                    .Ok());
    EXPECT_EQ(*m_store->StudentNames(3), (QStringList {"王五", "李四", "王五"}));
    EXPECT_EQ(*m_store->StudentNames(5), QStringList());
    EXPECT_EQ(*m_store->StudentNumbers(3, QStringLiteral("王五")), (QList<int> {12, 14}));
    EXPECT_EQ(*m_store->StudentNumbers(4, QStringLiteral("李四")), QList<int>());
    {
        DbSession holder(m_path);
        ASSERT_TRUE(holder.IsOpen());
        EXPECT_FALSE(m_store->StudentNames(3).Ok());
        EXPECT_FALSE(m_store->StudentNumbers(3, QStringLiteral("王五")).Ok());
    }
}

// Thirty students alike in 班级 and 性别, paged seven at a time by a header sort on either: every
// one shows exactly once, in stored order (reversed for a descending sort).
TEST_F(RecordStoreTest, PagesOfASortOnEqualValuesShowEveryRecordOnce)
{
    const QString students = QStringLiteral("学生信息");
    QList<QVariantList> rows;
    QStringList stored;
    for (int i = 0; i < 30; ++i) {
        // Numbers out of their own order, so that no other key could pass for the stored order.
        const int number = 1 + (i * 11) % 30;
        QVariantList row {3, QStringLiteral("学生%1").arg(number), number, QStringLiteral("男"), QDate(2001, 5, 6)};
        while (row.size() < 14)
            row << QString();
        rows << row;
        stored << QString::number(number);
    }
    ASSERT_TRUE(m_store->Insert(students, rows).Ok());

    for (const QString& column : {QStringLiteral("性别"), QStringLiteral("班级")}) {
        for (const bool descending : {false, true}) {
            RecordQuery query;
            query.order = RecordQuery::Order {column, descending};
            QStringList shown;
            for (int page = 1; page <= 5; ++page) {
                const Result<RecordPage> answer = m_store->Page({students, query, page, 7});
                ASSERT_TRUE(answer.Ok()) << answer.Error().toStdString();
                for (const QStringList& row : answer->rows)
                    shown << row.value(2);
            }
            QStringList expected = stored;
            if (descending)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(shown, expected) << column.toStdString() << (descending ? " DESC" : " ASC");
        }
    }
}

TEST_F(RecordStoreTest, ClassesAreListedOnceEach)
{
    const Result<QList<int>> classes = m_store->Classes(kAttendance);
    ASSERT_TRUE(classes.Ok()) << classes.Error().toStdString();
    EXPECT_EQ(classes->size(), 2);
    EXPECT_TRUE(classes->contains(1) && classes->contains(2));
}

TEST_F(RecordStoreTest, AnInsertIsAllOrNothing)
{
    const Outcome refused = m_store->Insert(
        kAttendance,
        {{1, QStringLiteral("甲"), 20, QDate(2015, 4, 1), QString(), QString()},
         {QStringLiteral("不是班级"), QStringLiteral("乙"), 21, QDate(2015, 4, 1), QString(), QString()}});
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(Page({}, 1, 10).recordCount, 7);
}

TEST_F(RecordStoreTest, ADatabaseThatCannotBeReadSaysWhy)
{
    {
        DbSession holder(m_path);
        ASSERT_TRUE(holder.IsOpen());
        const Result<RecordPage> held = m_store->Page({kAttendance, {}, 1, 5});
        ASSERT_FALSE(held.Ok());
        EXPECT_TRUE(held.Error().startsWith(QStringLiteral("记录数据库无法打开："))) << held.Error().toStdString();
        EXPECT_FALSE(m_store->DeleteByKey(kAttendance, {"1", "2015-3-1"}).Ok());
    }
    QFile damaged(m_path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    EXPECT_FALSE(m_store->Page({kAttendance, {}, 1, 5}).Ok());
    EXPECT_FALSE(EmbeddedRecordStore(PathOf(QStringLiteral("missing.mdb"))).Classes(kAttendance).Ok());
}

} // namespace

namespace {

// Amounts with 角 and 分 are stored, listed as amounts, found by the amount the grid shows, and
// mended in place; a third decimal is refused with the reason and changes nothing.
TEST_F(RecordStoreTest, FundAmountsKeepJiaoAndFen)
{
    const QString funds = QStringLiteral("收支明细");
    const QString path = NewDatabase(QStringLiteral("funds.mdb"), {FindRecordKind(funds)->CreateStatement()});
    EmbeddedRecordStore store(path);
    ASSERT_TRUE(store
                    .Insert(funds,
                            {{1, QDate(2015, 3, 1), 12.5, QStringLiteral("收入"), QStringLiteral("a")},
                             {1, QDate(2015, 3, 2), 888, QStringLiteral("支出"), QStringLiteral("b")}})
                    .Ok());
    const Result<RecordPage> page = store.Page({funds, {}, 1, 10});
    ASSERT_TRUE(page.Ok()) << page.Error().toStdString();
    EXPECT_EQ(page->rows.value(0), (QStringList {"1", "2015-3-1", "12.50", "收入", "a"}));
    EXPECT_EQ(page->rows.value(1), (QStringList {"1", "2015-3-2", "888.00", "支出", "b"}));

    const QStringList key {QStringLiteral("2015-3-1"), QStringLiteral("12.50"), QStringLiteral("收入")};
    EXPECT_EQ(*store.CountByKey(funds, key), 1);
    const Result<int> refused = store.UpdateCell(funds, key, QStringLiteral("金额"), QStringLiteral("1.505"));
    ASSERT_FALSE(refused.Ok());
    EXPECT_TRUE(refused.Error().contains(QStringLiteral("最多两位小数"))) << refused.Error().toStdString();
    EXPECT_EQ(*store.UpdateCell(funds, key, QStringLiteral("金额"), QStringLiteral(" 13.05 ")), 1);
    EXPECT_EQ(store.Page({funds, {}, 1, 10})->rows.value(0).value(2), QStringLiteral("13.05"));
    EXPECT_EQ(*store.CountByKey(funds, key), 0);
}

} // namespace
