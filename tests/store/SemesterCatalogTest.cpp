/*
 * Checks a semester catalog two ways. A parameterized suite runs the same add, list and
 * refuse-a-taken-name checks against a fresh catalog from each engine in Engines(). A second
 * fixture works on a new embedded database file that holds only the 学期信息 table, and checks how the
 * embedded catalog reports that it cannot read or write.
 */
#include "EmbeddedSemesterCatalog.h"
#include "StoreEngine.h"
#include "StoreTest.h"

namespace {

class SemesterCatalogTest : public ::testing::TestWithParam<EngineParameter>
{
protected:
    void SetUp() override
    {
        m_engine = GetParam().make();
        m_catalog = m_engine->NewCatalog();
        // Asserting here stops the test before any call is made through a null catalog.
        ASSERT_TRUE(m_catalog);
    }

    std::unique_ptr<StoreEngine> m_engine;
    std::unique_ptr<SemesterCatalog> m_catalog;
};

INSTANTIATE_TEST_SUITE_P(Engines, SemesterCatalogTest, ::testing::ValuesIn(Engines()), EngineName);

class EmbeddedSemesterCatalogTest : public StoreTest
{
protected:
    void SetUp() override
    {
        // The column order (class, name, teacher, start, end, weeks) matches the order of the
        // Semester values built in the tests below.
        m_path
            = NewDatabase(QStringLiteral("term.mdb"),
                          {QStringLiteral("create table 学期信息 (班级 INTEGER,学期名称 TEXT,班主任 TEXT,开始日期 DATE,"
                                          "结束日期 DATE,周数 INTEGER)")});
        m_catalog = std::make_unique<EmbeddedSemesterCatalog>(m_path);
    }

    QString m_path;
    std::unique_ptr<SemesterCatalog> m_catalog;
};

TEST_P(SemesterCatalogTest, AddsListsAndRefusesATakenName)
{
    const Semester autumn {3, QStringLiteral("2015秋"), QStringLiteral("王老师"), QDate(2015, 9, 1), QDate(2016, 1, 20),
                           20};
    const Semester spring {3, QStringLiteral("2016春"), QStringLiteral("王老师"), QDate(2016, 2, 20), QDate(2016, 7, 1),
                           19};
    ASSERT_TRUE(m_catalog->Add(autumn).Ok());
    ASSERT_TRUE(m_catalog->Add(spring).Ok());
    // The list comes back in the order the semesters were added, autumn before spring.
    EXPECT_EQ(*m_catalog->Semesters(), (QList<Semester> {autumn, spring}));
    EXPECT_TRUE(*m_catalog->Exists(QStringLiteral("2015秋")));
    EXPECT_FALSE(*m_catalog->Exists(QStringLiteral("2017")));

    // Only the teacher differs, so the refusal rests on the name alone; the error must name it,
    // and the count stays at 2.
    Semester again = autumn;
    again.teacher = QStringLiteral("李老师");
    const Outcome refused = m_catalog->Add(again);
    EXPECT_FALSE(refused.Ok());
    EXPECT_TRUE(refused.Error().contains(QStringLiteral("2015秋")));
    EXPECT_EQ(m_catalog->Semesters()->size(), 2);
}

TEST_F(EmbeddedSemesterCatalogTest, ADamagedCatalogSaysSo)
{
    // The folder does not exist, so both reading and adding must fail.
    EmbeddedSemesterCatalog missing(PathOf(QStringLiteral("none/term.mdb")));
    EXPECT_FALSE(missing.Semesters().Ok());
    EXPECT_FALSE(missing.Add({}).Ok());
    // While this session on the same file is alive, the catalog's read must fail with the message
    // that the semester database cannot be opened.
    DbSession holder(m_path);
    const Result<QList<Semester>> held = m_catalog->Semesters();
    ASSERT_FALSE(held.Ok());
    EXPECT_TRUE(held.Error().startsWith(QStringLiteral("学期数据库无法打开")));
}

} // namespace
