#include "EmbeddedPermissionStore.h"
#include "PermissionTable.h"
#include "StoreEngine.h"
#include "StoreTest.h"

namespace {

const QString kGroup = QStringLiteral("班主任");
const QString kStudents = QStringLiteral("学生信息");

// The table allowing everything but the action on the kind.
QList<QStringList> DenyingOne(const QString& action, const QString& kind)
{
    QList<QStringList> rows = PermissionTable::AllAllowedRows();
    const auto column = PermissionTable::ProtectedKinds().indexOf(kind) + 1;
    for (QStringList& row : rows) {
        if (row.front() == action)
            row[column] = QStringLiteral("禁止");
    }
    return rows;
}

// The rules every engine keeps, in a new semester where the group 班主任 has its table.
class PermissionStoreTest : public ::testing::TestWithParam<EngineParameter>
{
protected:
    void SetUp() override
    {
        m_engine = GetParam().make();
        m_store = m_engine->NewPermissions(kGroup);
        ASSERT_TRUE(m_store);
    }

    std::unique_ptr<StoreEngine> m_engine;
    std::unique_ptr<PermissionStore> m_store;
};

INSTANTIATE_TEST_SUITE_P(Engines, PermissionStoreTest, ::testing::ValuesIn(Engines()), EngineName);

// A permission file that cannot be read.
class EmbeddedPermissionStoreTest : public StoreTest
{
protected:
    void SetUp() override
    {
        m_path = NewDatabase(QStringLiteral("permission.mdb"),
                             {QStringLiteral("create table 班主任 (%1)").arg(PermissionTable::ColumnDefinitions())});
        m_store = std::make_unique<EmbeddedPermissionStore>(m_path);
    }

    QString m_path;
    std::unique_ptr<PermissionStore> m_store;
};

TEST_P(PermissionStoreTest, WritesAndReadsAGroupsMatrix)
{
    const QList<QStringList> rows = DenyingOne(QStringLiteral("删除"), kStudents);
    ASSERT_TRUE(m_store->WriteMatrix(kGroup, rows).Ok());
    const Result<PermissionMatrix> matrix = m_store->Matrix(kGroup);
    ASSERT_TRUE(matrix.Ok()) << matrix.Error().toStdString();
    EXPECT_EQ(matrix->columns, QStringList {QStringLiteral("权限")} + PermissionTable::ProtectedKinds());
    EXPECT_EQ(matrix->rows, rows);

    // A row of the wrong width leaves the table as it was.
    EXPECT_FALSE(m_store->WriteMatrix(kGroup, {QStringList {QStringLiteral("查看")}}).Ok());
    EXPECT_EQ(m_store->Matrix(kGroup)->rows, rows);
    for (const QString& bad : {QString(), QStringLiteral("a]b"), QStringLiteral("没有的组")}) {
        EXPECT_FALSE(m_store->Matrix(bad).Ok());
        EXPECT_FALSE(m_store->WriteMatrix(bad, rows).Ok());
    }
}

TEST_P(PermissionStoreTest, TheCheckDeniesOnlyWhatTheTableForbids)
{
    ASSERT_TRUE(m_store->WriteMatrix(kGroup, DenyingOne(QStringLiteral("删除"), kStudents)).Ok());
    using Verdict = PermissionAnswer::Verdict;
    const struct
    {
        QString group;
        QString kind;
        QString action;
        Verdict verdict;
    } cases[] = {
        {kGroup, kStudents, QStringLiteral("删除"), Verdict::Denied},
        {kGroup, kStudents, QStringLiteral("查看"), Verdict::Allowed},
        {kGroup, QStringLiteral("考勤管理"), QStringLiteral("删除"), Verdict::Allowed},
        // Not a protected kind: never looked up.
        {kGroup, QStringLiteral("课程表"), QStringLiteral("删除"), Verdict::Allowed},
        // A group without a table, or whose name cannot be one, is allowed.
        {QStringLiteral("科任老师"), kStudents, QStringLiteral("删除"), Verdict::Allowed},
        {QStringLiteral("a]b"), kStudents, QStringLiteral("删除"), Verdict::Allowed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_store->Check(c.group, c.kind, c.action).verdict, c.verdict) << c.group.toStdString();
}

TEST_F(EmbeddedPermissionStoreTest, AFileThatCannotBeReadAllowsNothing)
{
    DbSession holder(m_path);
    const PermissionAnswer answer = m_store->Check(kGroup, kStudents, QStringLiteral("查看"));
    EXPECT_EQ(answer.verdict, PermissionAnswer::Verdict::Unreadable);
    EXPECT_FALSE(answer.reason.isEmpty());
    // Before a semester is entered no permission file applies.
    EXPECT_EQ(EmbeddedPermissionStore(QString()).Check(kGroup, kStudents, QStringLiteral("删除")).verdict,
              PermissionAnswer::Verdict::Allowed);
}

} // namespace

// The columns are those of the permission files teachers have: derived from the table of kinds,
// they must stay as the files hold them.
TEST(PermissionTableTest, ColumnsAreThoseOfTheStoredFiles)
{
    EXPECT_EQ(PermissionTable::ColumnDefinitions(),
              QStringLiteral("权限 TEXT,学生信息 TEXT,学期信息 TEXT,考勤管理 TEXT,值日卫生 TEXT,值班记录 TEXT,"
                             "班会记录 TEXT,班干管理 TEXT,宿舍管理 TEXT,奖惩记录 TEXT,收支明细 TEXT,谈话记录 TEXT,"
                             "作业记录 TEXT,批改记录 TEXT"));
}
