#include "RecordKinds.h"
#include "ServerSchema.h"
#include "ServerStatement.h"
#include "ServerTestSupport.h"

#include <QStringList>

// The schema's steps: a new database is brought to the current version from any earlier one,
// each step whole or not at all; the record tables follow the table of record kinds.
class SchemaTest : public ServerTest
{
protected:
    bool Upgrades() const override { return false; }

    std::vector<SchemaStep> FirstSteps(int count)
    {
        const auto& steps = ServerSchema::Steps();
        return {steps.begin(), steps.begin() + count};
    }
};

TEST_F(SchemaTest, UpgradesFromEveryVersionKeepingTheData)
{
    EXPECT_EQ(ServerSchema::InstalledVersion(Admin()), 0);
    ASSERT_TRUE(ServerSchema::Upgrade(Admin(), FirstSteps(1))) << Admin().LastErrorText();
    EXPECT_EQ(ServerSchema::InstalledVersion(Admin()), 1);
    People();
    const qint64 id = AddAttendance(1, QStringLiteral("甲"));
    Run(QStringLiteral(
        "INSERT INTO lumora.\"收支明细\" (semester_id, 班级, 金额) SELECT id, 1, 200 FROM lumora.semesters"));

    for (int version = 2; version <= ServerSchema::CurrentVersion(); ++version) {
        ASSERT_TRUE(ServerSchema::Upgrade(Admin(), FirstSteps(version))) << Admin().LastErrorText();
        EXPECT_EQ(ServerSchema::InstalledVersion(Admin()), version);
    }
    // Once there, upgrading again changes nothing.
    ASSERT_TRUE(ServerSchema::Upgrade(Admin())) << Admin().LastErrorText();
    EXPECT_EQ(ServerSchema::InstalledVersion(Admin()), ServerSchema::CurrentVersion());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT 姓名 FROM lumora.\"考勤管理\" WHERE id = $1"), {id}).toString(),
              QStringLiteral("甲"));
    // The fund amounts of whole 元 kept their value when the column gained 角 and 分.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT 金额::text FROM lumora.\"收支明细\"")).toString(),
              QStringLiteral("200.00"));
    auto teacher = Login(QStringLiteral("一班老师"));
    ASSERT_TRUE(teacher);
    EXPECT_TRUE(teacher->Execute(QStringLiteral("INSERT INTO lumora.lesson_notes (项目内容) VALUES ('第一章')")))
        << teacher->LastErrorText();
}

TEST_F(SchemaTest, AStepThatFailsLeavesNothingOfItself)
{
    ASSERT_TRUE(ServerSchema::Upgrade(Admin(), FirstSteps(1))) << Admin().LastErrorText();
    std::vector<SchemaStep> steps = FirstSteps(2);
    steps.push_back({3, QStringLiteral("breaks halfway"), [](ServerConnection& connection) {
                         return connection.ExecuteScript(QStringLiteral("CREATE TABLE lumora.half_made (a integer);"
                                                                        "SELECT no_such_function();"));
                     }});
    EXPECT_FALSE(ServerSchema::Upgrade(Admin(), steps));
    EXPECT_EQ(Admin().LastError().sqlState, QStringLiteral("42883"));
    // Step 2 is whole; step 3 left nothing behind.
    EXPECT_EQ(ServerSchema::InstalledVersion(Admin()), 2);
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT to_regclass('lumora.lesson_notes') IS NOT NULL")).toBool());
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT to_regclass('lumora.half_made') IS NOT NULL")).toBool());

    // A first step that fails leaves the database as empty as it was: no schema, no roles.
    const QString roles = QuoteIdentifier(m_database + QStringLiteral(".owner")) + QStringLiteral(", ")
        + QuoteIdentifier(m_database + QStringLiteral(".teacher"));
    Run(QStringLiteral("DROP OWNED BY ") + roles);
    Run(QStringLiteral("DROP ROLE ") + roles);
    Run(QStringLiteral("CREATE SCHEMA lumora"));
    EXPECT_FALSE(ServerSchema::Upgrade(Admin(), FirstSteps(1)));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE starts_with(rolname, $1)"), {m_database + u'.'})
            .toInt(),
        0);
}

TEST_F(SchemaTest, RecordTablesFollowTheTableOfKinds)
{
    ASSERT_TRUE(ServerSchema::Upgrade(Admin())) << Admin().LastErrorText();
    for (const RecordKind& kind : RecordKinds()) {
        SCOPED_TRACE(kind.name.toStdString());
        ServerRows rows;
        ASSERT_TRUE(
            Admin().Execute(QStringLiteral("SELECT column_name, data_type, coalesce(collation_name, '') "
                                           "FROM information_schema.columns WHERE table_schema = 'lumora' "
                                           "AND table_name = $1 AND column_name NOT IN ('id', 'semester_id', "
                                           "'row_version', 'changed_by', 'changed_at') ORDER BY ordinal_position"),
                            {kind.name}, &rows));
        ASSERT_EQ(rows.RowCount(), static_cast<int>(kind.columns.size()));
        for (int i = 0; i < rows.RowCount(); ++i) {
            const RecordColumn& column = kind.columns[static_cast<size_t>(i)];
            EXPECT_EQ(rows.Value(i, 0).toString(), column.name);
            // Fund amounts keep 角 and 分 (two decimals), as the desktop files do.
            const char* type = column.type == ColumnType::Integer ? "integer"
                : column.type == ColumnType::Amount               ? "numeric"
                : column.type == ColumnType::Date                 ? "date"
                                                                  : "text";
            EXPECT_EQ(rows.Value(i, 1).toString(), QString::fromLatin1(type));
            EXPECT_EQ(rows.Value(i, 2).toString(),
                      column.type == ColumnType::Text ? QStringLiteral("pinyin") : QString());
        }
    }
}

// Step 3: the fund amounts of a school that kept whole 元 become exact decimals; the whole 元
// stored before stay what they were, and 角 and 分 add up without drifting.
TEST_F(SchemaTest, FundAmountsBecomeExactKeepingWholeYuan)
{
    ASSERT_TRUE(ServerSchema::Upgrade(Admin(), FirstSteps(2))) << Admin().LastErrorText();
    People();
    const QString insert = QStringLiteral("INSERT INTO lumora.\"收支明细\" (semester_id, 班级, 日期, 金额, 收支, 原因) "
                                          "SELECT id, 1, DATE '2025-9-8', $2, '收入', '班费' FROM lumora.semesters "
                                          "WHERE 学期名称 = $1");
    Run(insert, {kSemester, 12});
    EXPECT_FALSE(Admin().Execute(insert, {kSemester, QStringLiteral("0.35")}));

    ASSERT_TRUE(ServerSchema::Upgrade(Admin(), FirstSteps(3))) << Admin().LastErrorText();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT 金额::text FROM lumora.\"收支明细\"")).toString(), QStringLiteral("12.00"));
    for (const char* amount : {"0.1", "0.2", "12.35"})
        Run(insert, {kSemester, QString::fromLatin1(amount)});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sum(金额)::text FROM lumora.\"收支明细\"")).toString(),
              QStringLiteral("24.65"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT numeric_precision || ',' || numeric_scale FROM information_schema.columns "
                                    "WHERE table_name = '收支明细' AND column_name = '金额'"))
                  .toString(),
              QStringLiteral("14,2"));
}

// What the collation gives, and what PostgreSQL 15 refuses with it (the reason the program
// searches parts of texts through a deterministic collation).
TEST_F(SchemaTest, TextSortsInPinyinAndComparesWithoutLetterCase)
{
    ASSERT_TRUE(ServerSchema::Upgrade(Admin())) << Admin().LastErrorText();
    People();
    for (const char* name : {"张三", "李四", "Bob", "alice", "阿明", "赵六"})
        AddAttendance(1, QString::fromUtf8(name));
    ServerRows rows;
    ASSERT_TRUE(Admin().Execute(QStringLiteral("SELECT string_agg(姓名, ' ' ORDER BY 姓名) FROM lumora.\"考勤管理\""),
                                {}, &rows));
    EXPECT_EQ(rows.Value(0, 0).toString(), QStringLiteral("alice Bob 阿明 李四 张三 赵六"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.\"考勤管理\" WHERE 姓名 = 'ALICE'")).toInt(), 1);
    EXPECT_FALSE(Admin().Execute(QStringLiteral("SELECT count(*) FROM lumora.\"考勤管理\" WHERE 姓名 LIKE 'a%'")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.\"考勤管理\" "
                                    "WHERE 姓名 COLLATE \"und-x-icu\" ILIKE '%LIC%'"))
                  .toInt(),
              1);
    // Account names are unique without regard to case, like the logins that find them.
    EXPECT_FALSE(Admin().Execute(QStringLiteral("SELECT lumora.create_account('班主任', '一班老师', $1, '')"),
                                 {QStringLiteral("SCRAM-SHA-256$4096:x$y:z")}));
    EXPECT_EQ(Admin().LastErrorText(), QStringLiteral("用户名重复，请重新输入"));
}
