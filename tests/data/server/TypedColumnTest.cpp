#include "RecordKinds.h"
#include "ServerStatement.h"
#include "ServerTestSupport.h"

#include <QDate>

// A wrong value for an INTEGER or DATE column is refused by the server with the desktop engine's
// message naming the column, and nothing of the statement is written; the forms the desktop
// engine accepts are accepted.
class TypedColumnTest : public ServerTest
{
protected:
    // Inserts one 考勤管理 record of class 1 with these texts for 学号 and 日期.
    bool Insert(ServerConnection& connection, const QVariant& number, const QVariant& date)
    {
        const RecordKind& kind = *FindRecordKind(QStringLiteral("考勤管理"));
        ServerStatement statement(QStringLiteral("INSERT INTO ") + RecordTable(kind));
        statement << QStringLiteral(" (semester_id, 班级, 学号, 日期) SELECT id, 1, ")
                  << statement.BindFor(*kind.FindColumn(QStringLiteral("学号")), number) << QStringLiteral(", ")
                  << statement.BindFor(*kind.FindColumn(QStringLiteral("日期")), date)
                  << QStringLiteral(" FROM lumora.semesters");
        return connection.Execute(statement);
    }
};

TEST_F(TypedColumnTest, WrongValuesAreRefusedNamingTheColumn)
{
    People();
    auto teacher = Login(QStringLiteral("一班老师"));
    ASSERT_TRUE(teacher);
    const struct
    {
        QVariant number, date;
        const char* column; // refused, or nullptr: accepted
    } cases[] = {
        {QStringLiteral("十二"), QStringLiteral("2015-3-7"), "学号"},
        {QStringLiteral("99999999999"), QStringLiteral("2015-3-7"), "学号"},
        {QStringLiteral("12"), QStringLiteral("明天"), "日期"},
        {QStringLiteral("12"), QStringLiteral("2015-2-29"), "日期"},
        {QStringLiteral("12"), QStringLiteral("2015-13-1"), "日期"},
        {QStringLiteral(" 12 "), QStringLiteral("2016-2-29"), nullptr},
        {QStringLiteral("12.0"), QStringLiteral("2015年3月7日"), nullptr},
        {QStringLiteral("-3"), QStringLiteral("2015/3/7 10:30"), nullptr},
        {12, QDate(2015, 3, 7), nullptr},
    };
    int accepted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number.toString().toStdString() + " " + c.date.toString().toStdString());
        if (c.column) {
            EXPECT_FALSE(Insert(*teacher, c.number, c.date));
            EXPECT_EQ(teacher->LastErrorText(),
                      QStringLiteral("数据类型不匹配：字段“%1”不能保存这个值，什么也没有写入")
                          .arg(QString::fromUtf8(c.column)));
        } else {
            EXPECT_TRUE(Insert(*teacher, c.number, c.date)) << teacher->LastErrorText();
            ++accepted;
        }
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.\"考勤管理\"")).toInt(), accepted);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.\"考勤管理\" WHERE 日期 = DATE '2015-3-7'")).toInt(),
              3);
}

// The class funds' 金额 keeps 角 and 分 as the desktop engine does; more decimals, or anything that
// is no amount, is refused naming the column.
TEST_F(TypedColumnTest, AmountsKeepJiaoAndFen)
{
    People();
    auto teacher = Login(QStringLiteral("一班老师"));
    ASSERT_TRUE(teacher);
    const RecordKind& funds = *FindRecordKind(QStringLiteral("收支明细"));
    const struct
    {
        QVariant amount;
        const char* stored; // nullptr: refused
    } cases[] = {
        {QStringLiteral("12.35"), "12.35"},
        {QStringLiteral(" 12.5 "), "12.50"},
        {QStringLiteral("-3.05"), "-3.05"},
        {QStringLiteral("200"), "200.00"},
        {12, "12.00"},
        {QStringLiteral("12.345"), nullptr},
        {QStringLiteral("1,000"), nullptr},
        {QStringLiteral("十元"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount.toString().toStdString());
        ServerStatement statement(QStringLiteral("INSERT INTO ") + RecordTable(funds));
        statement << QStringLiteral(" (semester_id, 班级, 金额) SELECT id, 1, ")
                  << statement.BindFor(*funds.FindColumn(QStringLiteral("金额")), c.amount)
                  << QStringLiteral(" FROM lumora.semesters RETURNING 金额::text");
        ServerRows rows;
        if (c.stored) {
            ASSERT_TRUE(teacher->Execute(statement, &rows)) << teacher->LastErrorText();
            EXPECT_EQ(rows.Value(0, 0).toString(), QString::fromUtf8(c.stored));
        } else {
            EXPECT_FALSE(teacher->Execute(statement, &rows));
            EXPECT_EQ(teacher->LastErrorText(),
                      QStringLiteral("数据类型不匹配：字段“金额”不能保存这个值，什么也没有写入"));
        }
    }
}
