/*
 * Checks DbRecordset and DbCompatRecordset against a default.mdb built in SetUp from one create
 * statement per RecordKinds entry. That file is opened once into m_connection, and m_records is
 * bound to it. Open accepts a statement, or a table name with OpenAs::Table. A statement without
 * rows runs, answers false and leaves LastErrorText empty, so most writes here are judged by the
 * error text rather than by the answer. The tests cover comparison and ordering of text, type
 * checks on bound values, storage of dates, getter conversions, cursor movement, pending rows
 * stored by later steps, Find and SetFilter, field properties, XML saving, and what closing the
 * connection does to its record sets.
 */
#include "DateText.h"
#include "DbCompatConnection.h"
#include "DbCompatRecordset.h"
#include "RecordKinds.h"
#include "TestSupport.h"

#include <QFile>

#include <cmath>
#include <string_view>

namespace {

class DbRecordsetTest : public DataTest
{
protected:
    // Tables are created with Run before m_connection opens the file, and m_records is bound
    // before any test body runs.
    void SetUp() override
    {
        m_path = NewDatabase("default.mdb");
        QStringList statements;
        for (const RecordKind& kind : RecordKinds())
            statements << kind.CreateStatement();
        Run(m_path, statements);
        ASSERT_TRUE(m_connection.OpenDatabaseFile(m_path, "", false));
        m_records.Bind(m_connection);
    }

    // The values of one column over all rows of a statement, as texts.
    QStringList Column(const QString& statement, const QString& field, const QVariantList& values = {})
    {
        // A record set of its own, so reading a column neither moves nor closes m_records.
        DbRecordset records;
        records.Bind(m_connection);
        QStringList out;
        // On failure the answer is a one-item list carrying the error, so an EXPECT_EQ failure
        // shows the reason instead of a bare mismatch.
        if (!records.Open(statement, values))
            return {QStringLiteral("<not open: %1>").arg(m_connection.LastErrorText())};
        // Loops RecordCount times rather than until AtEof. If a MoveNext fails, the list ends with
        // a marker item naming the error.
        for (int i = records.RecordCount(); i > 0; --i) {
            out << records.GetText(field);
            if (!records.MoveNext())
                return out << QStringLiteral("<not read on: %1>").arg(m_connection.LastErrorText());
        }
        return out;
    }

    void Insert(const QString& table, const QVariantList& values)
    {
        // One "?" per value, so three values give "insert into [T] values (?,?,?)".
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << "?";
        EXPECT_FALSE(
            m_records.Open(QStringLiteral("insert into [%1] values (%2)").arg(table, marks.join(',')), values));
        ASSERT_TRUE(m_connection.LastErrorText().isEmpty()) << m_connection.LastErrorText();
    }

    QString m_path;
    DbConnection m_connection;
    DbCompatRecordset m_records;
};

TEST_F(DbRecordsetTest, OpenRunsTheSourceByKind)
{
    // Fourteen values fill one row, and the table open then reports all 14 fields, with 班级 first.
    Insert("学生信息", {1, "张三", 12, "男", QDate(2005, 3, 7), "无", "汉族", "走读", "否", "", "", "团员", "", ""});
    EXPECT_TRUE(m_records.Open("学生信息", OpenAs::Table));
    EXPECT_EQ(m_records.FieldCount(), 14);
    EXPECT_EQ(m_records.FieldName(0), "班级");
    // Without a kind the source is the statement: a bare table name is no statement.
    EXPECT_FALSE(m_records.Open("学生信息"));
    EXPECT_FALSE(m_connection.LastErrorText().isEmpty());
    // OpenWhere and OpenOrdered take a table name plus a condition or an ordering column instead
    // of a whole statement.
    EXPECT_TRUE(m_records.OpenWhere("学生信息", "学号 = 12"));
    EXPECT_EQ(m_records.RecordCount(), 1);
    EXPECT_TRUE(m_records.OpenOrdered("学生信息", "学号"));
    // Statements without rows run, and leave the record set closed.
    EXPECT_FALSE(m_records.Open("delete from 学生信息"));
    EXPECT_TRUE(m_connection.LastErrorText().isEmpty());
    EXPECT_FALSE(m_records.IsOpen());
    EXPECT_EQ(m_records.RecordCount(), 0);
}

TEST_F(DbRecordsetTest, TextComparesWithoutCaseAndSortsByPinyin)
{
    for (const char* name : {"赵六", "Alice", "张三", "李四", "bob", "王五", "阿毛"})
        Insert("考勤管理", {1, QString::fromUtf8(name), 1, QDate(2015, 3, 7), "缺勤", ""});
    // Both the bound "ALICE" and the literal 'BOB' find their rows despite differing case.
    EXPECT_EQ(Column("select * from 考勤管理 where 姓名 = ?", "姓名", {"ALICE"}), QStringList {"Alice"});
    EXPECT_EQ(Column("select * from 考勤管理 where 姓名 = 'BOB'", "姓名"), QStringList {"bob"});
    // Latin names sort first, then Chinese names by pinyin: 阿毛 (a), 李四 (li), 王五 (wang), 张三
    // (zhang), 赵六 (zhao).
    EXPECT_EQ(Column("select * from 考勤管理 order by 姓名", "姓名"),
              (QStringList {"Alice", "bob", "阿毛", "李四", "王五", "张三", "赵六"}));
    EXPECT_EQ(Column("select * from 考勤管理 order by 姓名 DESC", "姓名").first(), "赵六");
    // A name with a quote is just a value.
    Insert("考勤管理", {1, "O'Brien", 1, QDate(2015, 3, 7), "", ""});
    // A bound value containing a quote is matched without case as well.
    EXPECT_EQ(Column("select * from 考勤管理 where 姓名 = ?", "姓名", {"o'brien"}), QStringList {"O'Brien"});
}

TEST_F(DbRecordsetTest, ValuesOfTheWrongTypeAreRefusedWholly)
{
    struct Case
    {
        QVariantList values;
        bool stored;
    };
    // Each case is a full row of 考勤管理; its second value is the name used to check which rows were
    // stored.
    const Case cases[] = {
        {{1, "甲", 5, QDate(2015, 3, 7), "", ""}, true},
        {{"2", "乙", "6", "2015-3-8", "", ""}, true}, // texts that are numbers and dates
        {{"一班", "丙", 7, QDate(2015, 3, 9), "", ""}, false}, // not a number
        {{1, "丁", 7, "2015-2-30", "", ""}, false}, // not a date
        {{1, "戊", 7, "", "", ""}, false}, // an empty text is no date
        {{1, "己", 2.5, QDate(2015, 3, 9), "", ""}, false}, // not a whole number
        {{1, "庚", 7, 20150309, "", ""}, false}, // a number is no date
        {{QVariant(), "辛", QVariant(), QVariant(), "", ""}, true}, // empty values are allowed
    };
    for (const Case& c : cases) {
        // Open always answers false for an insert, so whether the row was stored shows only in the
        // error text.
        EXPECT_FALSE(m_records.Open("insert into 考勤管理 values (?,?,?,?,?,?)", c.values));
        EXPECT_EQ(m_connection.LastErrorText().isEmpty(), c.stored)
            << c.values[1].toString() << m_connection.LastErrorText();
    }
    // Only 甲, 乙 and 辛 were stored, and they come back in insertion order.
    EXPECT_EQ(Column("select * from 考勤管理", "姓名"), (QStringList {"甲", "乙", "辛"}));
    // Accepted texts took the column's type.
    EXPECT_EQ(Column("select typeof(班级) as t, 日期 from 考勤管理 where 姓名 = '乙'", "t"), QStringList {"integer"});
    // The text "2015-3-8" was stored as the padded date "2015-03-08".
    EXPECT_EQ(Column("select 日期 || '' as d from 考勤管理 where 姓名 = '乙'", "d"), QStringList {"2015-03-08"});
    // A refused update writes nothing of the statement, not even its valid rows.
    EXPECT_FALSE(m_records.Open("update 考勤管理 set 学号 = case when 姓名 = '甲' then 99 else 'x' end"));
    EXPECT_TRUE(m_connection.LastErrorText().contains("学号")) << m_connection.LastErrorText();
    // Not even 甲's row got 99, so the refused update was all or nothing.
    EXPECT_EQ(Column("select * from 考勤管理 where 学号 = 99", "姓名"), QStringList {});
}

TEST_F(DbRecordsetTest, DatesSortCompareAndReadBackAsDates)
{
    Insert("考勤管理", {1, "甲", 1, "2015-10-2", "", ""});
    Insert("考勤管理", {1, "乙", 2, QDate(2015, 3, 7), "", ""});
    Insert("考勤管理", {1, "丙", 3, "2015/3/15", "", ""});
    Insert("考勤管理", {1, "丁", 4, DateText::CalendarValue(QDate(2015, 3, 7), QTime(8, 30)), "", ""});
    // Dash text, a QDate, slash text and a date with a time all sort as dates: 3-7, then 3-7 at
    // 8:30, then 3-15, then 10-2. Sorting as text would have put "2015-10-2" first.
    EXPECT_EQ(Column("select * from 考勤管理 order by 日期", "姓名"), (QStringList {"乙", "丁", "丙", "甲"}));
    // A bound QDate matches the row that was stored from the text "2015/3/15".
    EXPECT_EQ(Column("select * from 考勤管理 where 日期 = ?", "姓名", {QDate(2015, 3, 15)}), QStringList {"丙"});
    // Only rows after midnight of 3-7 match; 丁 is included because of its 8:30 time, and rows come
    // back in insertion order.
    EXPECT_EQ(Column("select * from 考勤管理 where 日期 > ?", "姓名", {QDate(2015, 3, 7)}),
              (QStringList {"甲", "丙", "丁"}));
    ASSERT_TRUE(m_records.Open("select * from 考勤管理 where 姓名 = '甲'"));
    EXPECT_EQ(m_records.GetDate("日期"), DateText::CalendarValue(QDate(2015, 10, 2)));
    // GetText gives the unpadded form, not the padded form the value was stored as.
    EXPECT_EQ(m_records.GetText("日期"), "2015-10-2");
    // Type 7 is what a date column reports, the same value FieldProperties checks.
    EXPECT_EQ(m_records.FieldType("日期"), 7);
    ASSERT_TRUE(m_records.Open("select * from 考勤管理 where 姓名 = '丁'"));
    EXPECT_EQ(m_records.GetDate("日期"), DateText::CalendarValue(QDate(2015, 3, 7), QTime(8, 30)));
}

// A day whose midnight some zones skip (São Paulo 2018-11-04) is kept, read and shown as that
// day at midnight; ctest runs this under such zones too.
TEST_F(DbRecordsetTest, DaysWhoseMidnightAZoneSkipsStayTheirDay)
{
    Insert("考勤管理", {1, "甲", 1, "2018-11-4", "", ""});
    Insert("考勤管理", {1, "乙", 2, QDate(2021, 3, 22), "", ""});
    Insert("考勤管理", {1, "丙", 3, DateText::CalendarValue(QDate(2019, 3, 10), QTime(0, 30)), "", ""});
    const struct
    {
        const char* name;
        QDate date;
        QTime time;
        const char* text;
    } cases[] = {
        {"甲", QDate(2018, 11, 4), QTime(0, 0), "2018-11-4"},
        {"乙", QDate(2021, 3, 22), QTime(0, 0), "2021-3-22"},
        {"丙", QDate(2019, 3, 10), QTime(0, 30), "2019-3-10 0:30:00"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE names the row in every failure inside this iteration.
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_records.Open("select * from 考勤管理 where 姓名 = ?", {QString::fromUtf8(c.name)}));
        const QDateTime date = m_records.GetDate("日期");
        EXPECT_EQ(date.date(), c.date);
        EXPECT_EQ(date.time(), c.time);
        // A midnight time is left out of the text, while 0:30 is shown as "0:30:00".
        EXPECT_EQ(m_records.GetText("日期"), QString::fromUtf8(c.text));
    }
    // A bound QDate for the day finds the row whose text was stored for that day.
    EXPECT_EQ(Column("select * from 考勤管理 where 日期 = ?", "姓名", {QDate(2018, 11, 4)}), QStringList {"甲"});
}

TEST_F(DbRecordsetTest, GettersConvertAsTheEarlierProgramsDid)
{
    ASSERT_TRUE(m_records.Open("select 2.9 as a, -2.9 as b, '12' as c, null as d, 'True' as e, 'x' as f"));
    struct Case
    {
        const char* field;
        int integer;
        double number;
        const char* text;
    };
    // Integer reads truncate toward zero, so 2.9 gives 2 and -2.9 gives -2. '12' converts to 12,
    // and both null and 'x' give 0; null reads as empty text.
    const Case cases[] = {
        {"a", 2, 2.9, "2.9"}, {"b", -2, -2.9, "-2.9"}, {"c", 12, 12, "12"}, {"d", 0, 0, ""}, {"f", 0, 0, "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_records.GetInteger(c.field), c.integer) << c.field;
        EXPECT_DOUBLE_EQ(m_records.GetDouble(c.field), c.number) << c.field;
        EXPECT_FLOAT_EQ(m_records.GetFloat(c.field), static_cast<float>(c.number)) << c.field;
        EXPECT_EQ(m_records.GetText(c.field), QString::fromUtf8(c.text)) << c.field;
        EXPECT_EQ(m_records.IsNull(c.field), c.field == std::string_view("d")) << c.field;
    }
    EXPECT_TRUE(m_records.GetBool("e"));
    // 'True' and 2.9 both read as true, and null reads as false.
    EXPECT_TRUE(m_records.GetBool("a"));
    EXPECT_FALSE(m_records.GetBool("d"));
    // Index 3 is the null column d, read by position.
    EXPECT_EQ(m_records.GetText(3), "");
    // A missing field gives empty text and also sets the connection's error.
    EXPECT_EQ(m_records.GetText("no such field"), "");
    EXPECT_FALSE(m_connection.LastErrorText().isEmpty());
    EXPECT_TRUE(m_records.FieldMissing("no such field"));
    // Index 6 is past the six columns, which run from 0 to 5.
    EXPECT_TRUE(m_records.FieldMissing(6));
    // "A" finds the column a, so field lookup ignores case.
    EXPECT_FALSE(m_records.FieldMissing("A"));
}

TEST_F(DbRecordsetTest, PositionsByMoveAndReportsThem)
{
    for (int i = 1; i <= 10; ++i)
        Insert("值日卫生", {1, QStringLiteral("学生%1").arg(i), i, "周一", "扫地"});
    ASSERT_TRUE(m_records.Open("值日卫生", OpenAs::Table));
    EXPECT_EQ(m_records.RecordCount(), 10);
    // Opening places the cursor on record 1, not before it.
    EXPECT_EQ(m_records.AbsolutePosition(), 1);
    EXPECT_FALSE(m_records.AtBof());
    // 3 steps from the first record lands on position 4, whose 学号 is 4.
    EXPECT_TRUE(m_records.Move(3)); // from the first record
    EXPECT_EQ(m_records.AbsolutePosition(), 4);
    EXPECT_EQ(m_records.GetInteger("学号"), 4);
    EXPECT_TRUE(m_records.Move(2, MoveFrom::Current)); // from the current one
    EXPECT_EQ(m_records.GetInteger("学号"), 6);
    // -1 counted from the last record (10) lands on 9.
    EXPECT_TRUE(m_records.Move(-1, MoveFrom::Last)); // from the last one
    EXPECT_EQ(m_records.GetInteger("学号"), 9);
    EXPECT_TRUE(m_records.Move(20));
    EXPECT_TRUE(m_records.AtEof());
    // Past the end, AbsolutePosition reports -3 instead of a position; before the start it reports
    // -2.
    EXPECT_EQ(m_records.AbsolutePosition(), -3);
    EXPECT_FALSE(m_records.MoveNext());
    // MovePrevious from past the end lands on the last record.
    EXPECT_TRUE(m_records.MovePrevious());
    EXPECT_EQ(m_records.GetInteger("学号"), 10);
    EXPECT_TRUE(m_records.MoveFirst());
    EXPECT_TRUE(m_records.MovePrevious());
    EXPECT_TRUE(m_records.AtBof());
    EXPECT_EQ(m_records.AbsolutePosition(), -2);
    EXPECT_TRUE(m_records.MoveLast());
    EXPECT_EQ(m_records.AbsolutePosition(), 10);
    // A page read as the grid reads it: from an offset, row after row, past the end.
    ASSERT_TRUE(m_records.Open("值日卫生", OpenAs::Table));
    // 8 steps from the first record lands on position 9.
    EXPECT_TRUE(m_records.Move(8, MoveFrom::First));
    QStringList page;
    // Five rounds are tried, but only positions 9 and 10 lie within 1..RecordCount. After that the
    // cursor reports -3, so the remaining rounds add nothing.
    for (int row = 0; row < 5; ++row) {
        const int position = m_records.AbsolutePosition();
        if (position >= 1 && position <= m_records.RecordCount()) {
            page << m_records.GetText("学号");
            EXPECT_TRUE(m_records.MoveNext());
        }
    }
    EXPECT_EQ(page, (QStringList {"9", "10"}));
    // An empty result stands before and after its rows at once.
    ASSERT_TRUE(m_records.Open("select * from 值日卫生 where 学号 > 100"));
    EXPECT_TRUE(m_records.AtBof());
    EXPECT_TRUE(m_records.AtEof());
    EXPECT_EQ(m_records.RecordCount(), 0);
}

TEST_F(DbRecordsetTest, PendingRowsAreStoredByTheNextStep)
{
    // As the parameter list is saved: AddNew, set, MoveNext ..., then Update.
    ASSERT_TRUE(m_records.Open("值日卫生", OpenAs::Table));
    for (const char* name : {"甲", "乙", "丙"}) {
        // Status 1 marks a pending new row.
        EXPECT_TRUE(m_records.AddNew());
        EXPECT_EQ(m_records.Status(), 1);
        EXPECT_TRUE(m_records.SetText("姓名", QString::fromUtf8(name)));
        // Index 2 is 学号; the text "7" is stored as that column's value.
        EXPECT_TRUE(m_records.SetText(2, "7"));
        EXPECT_TRUE(m_connection.LastErrorText().isEmpty()) << m_connection.LastErrorText();
        EXPECT_EQ(m_records.GetText("姓名"), QString::fromUtf8(name));
        // MoveNext stores the pending row before moving, and must succeed for each of the three
        // names.
        EXPECT_TRUE(m_records.MoveNext()) << m_connection.LastErrorText();
    }
    EXPECT_TRUE(m_records.AddNew());
    EXPECT_TRUE(m_records.SetInteger("班级", 2));
    EXPECT_TRUE(m_records.SetText("姓名", "丁"));
    // Update stores the pending row and leaves it current.
    EXPECT_TRUE(m_records.Update());
    EXPECT_EQ(m_records.GetText("姓名"), "丁");
    // As the permission grid is saved: MoveLast, then AddNew twice, the second storing the first.
    EXPECT_TRUE(m_records.MoveLast());
    EXPECT_TRUE(m_records.AddNew());
    EXPECT_TRUE(m_records.SetText("姓名", "戊"));
    // The second AddNew stores 戊, the row that was pending.
    EXPECT_TRUE(m_records.AddNew());
    EXPECT_TRUE(m_records.SetText("姓名", "己"));
    EXPECT_TRUE(m_records.Close()); // stores the last pending row
    EXPECT_EQ(Column("select * from 值日卫生", "姓名"), (QStringList {"甲", "乙", "丙", "丁", "戊", "己"}));
    EXPECT_EQ(Column("select * from 值日卫生", "学号").first(), "7");

    // Changing the current row, and deleting it.
    ASSERT_TRUE(m_records.Open("select * from 值日卫生 where 姓名 = ?", {"乙"}));
    EXPECT_TRUE(m_records.SetText("任务", "擦窗"));
    // Status 2 marks a changed existing row that Update has not yet stored.
    EXPECT_EQ(m_records.Status(), 2);
    EXPECT_TRUE(m_records.Update());
    EXPECT_EQ(Column("select * from 值日卫生 where 任务 = '擦窗'", "姓名"), QStringList {"乙"});
    ASSERT_TRUE(m_records.Open("值日卫生", OpenAs::Table));
    // One step from the first record is 乙, the row being deleted.
    EXPECT_TRUE(m_records.Move(1));
    EXPECT_TRUE(m_records.Delete());
    // Status 4 marks the deleted row.
    EXPECT_EQ(m_records.Status(), 4);
    EXPECT_TRUE(m_records.MoveNext());
    EXPECT_EQ(m_records.GetText("姓名"), "丙");
    // Five of the six rows remain after the delete.
    EXPECT_EQ(m_records.RecordCount(), 5);
    // A refused pending row is not stored, and says why.
    EXPECT_TRUE(m_records.AddNew());
    // "一班" is not a number, so Update refuses the row and names the column in its error.
    EXPECT_TRUE(m_records.SetText("班级", "一班"));
    EXPECT_FALSE(m_records.Update());
    EXPECT_TRUE(m_connection.LastErrorText().contains("班级"));
    // Rows of a statement over more than one table cannot be written.
    ASSERT_TRUE(m_records.Open("select 姓名 from 值日卫生"));
    // This statement opens, but its rows accept neither AddNew nor SetText.
    EXPECT_FALSE(m_records.AddNew());
    EXPECT_FALSE(m_records.SetText("姓名", "x"));
}

TEST_F(DbRecordsetTest, FindAndFilter)
{
    for (int i = 1; i <= 6; ++i)
        Insert("奖惩记录", {i % 2 + 1, QStringLiteral("学生%1").arg(i), i, QDate(2015, 3, i), "奖", "好人好事"});
    ASSERT_TRUE(m_records.Open("奖惩记录", OpenAs::Table));
    // Searching forward from record 1 stops at 3; FindNext keeps the condition and direction and
    // reaches 4.
    EXPECT_TRUE(m_records.Find("学号 > 2", FindDirection::Forward));
    EXPECT_EQ(m_records.GetInteger("学号"), 3);
    EXPECT_TRUE(m_records.FindNext());
    EXPECT_EQ(m_records.GetInteger("学号"), 4);
    // Searching backward from 4 finds 2. FindNext then finds nothing further back and leaves the
    // cursor before the first record.
    EXPECT_TRUE(m_records.Find("姓名 = '学生2'", FindDirection::Backward));
    EXPECT_EQ(m_records.GetInteger("学号"), 2);
    EXPECT_FALSE(m_records.FindNext());
    EXPECT_TRUE(m_records.AtBof());
    // 0 names neither direction and is refused.
    EXPECT_FALSE(m_records.Find("学号 = 1", static_cast<FindDirection>(0))); // neither direction
    // #...# date literals are accepted; searching forward from before the first record, the first
    // date on or after 3-5 belongs to 5.
    EXPECT_TRUE(m_records.Find("日期 >= #2015-3-5#", FindDirection::Forward));
    EXPECT_EQ(m_records.GetInteger("学号"), 5);
    // An incomplete condition fails and leaves a reason.
    EXPECT_FALSE(m_records.Find("姓名 = ", FindDirection::Forward));
    EXPECT_FALSE(m_connection.LastErrorText().isEmpty());

    // like uses * as its wildcard. 班级 1 holds 学号 2, 4 and 6, so the count is 3 and the cursor is
    // on 2.
    EXPECT_TRUE(m_records.SetFilter("班级 = 1 and 姓名 like '学生*'"));
    EXPECT_EQ(m_records.RecordCount(), 3);
    EXPECT_EQ(m_records.GetInteger("学号"), 2);
    EXPECT_FALSE(m_records.SetFilter("no_such_column = 1"));
    // A refused filter keeps the previous one in force, so the count stays 3.
    EXPECT_EQ(m_records.RecordCount(), 3);
    // An empty filter clears the filter and brings back all six rows.
    EXPECT_TRUE(m_records.SetFilter(""));
    EXPECT_EQ(m_records.RecordCount(), 6);
}

TEST_F(DbRecordsetTest, FieldProperties)
{
    Insert("收支明细", {1, QDate(2015, 3, 7), 200, "收入", "班费"});
    ASSERT_TRUE(m_records.Open("收支明细", OpenAs::Table));
    struct Case
    {
        const char* field;
        int type;
        int definedSize;
        int actualSize;
    };
    // Integer fields report type 3 and size 4, and dates report 7 and 8. Text reports type 202
    // with a defined size of 255, and an actual size of 4 for the two-character values stored.
    const Case cases[] = {{"班级", 3, 4, 4}, {"日期", 7, 8, 8}, {"收支", 202, 255, 4}, {"原因", 202, 255, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(m_records.FieldType(c.field), c.type) << c.field;
        EXPECT_EQ(m_records.FieldDefinedSize(c.field), c.definedSize) << c.field;
        EXPECT_EQ(m_records.FieldActualSize(c.field), c.actualSize) << c.field;
        EXPECT_TRUE(m_records.FieldAttributes(c.field) & 0x4) << c.field; // can be written
    }
}

TEST_F(DbRecordsetTest, ReferencesToThisFileAndDeleteStar)
{
    Insert("作业记录", {1, "甲", 1, QDate(2015, 3, 7), "数学", "完成", ""});
    // The create statement runs through Open and answers false like any statement without rows.
    EXPECT_FALSE(m_records.Open(
        "create table Temp (班级 INTEGER,姓名 TEXT,学号 INTEGER,日期 DATE,类型 TEXT,结果 TEXT,原因 TEXT)"));
    EXPECT_FALSE(m_records.Open("insert into Temp select * from 作业记录"));
    // A bracketed path equal to this open file is accepted as a table prefix, so 作业记录 now holds
    // its row twice.
    EXPECT_FALSE(m_records.Open("insert into [作业记录] select * from [" + m_path + "].[Temp]"));
    EXPECT_TRUE(m_connection.LastErrorText().isEmpty()) << m_connection.LastErrorText();
    EXPECT_EQ(Column("select * from 作业记录", "姓名"), (QStringList {"甲", "甲"}));
    // The "delete *" form is accepted and empties the table.
    EXPECT_FALSE(m_records.Open("delete * from 作业记录"));
    EXPECT_TRUE(m_connection.LastErrorText().isEmpty());
    EXPECT_EQ(Column("select * from 作业记录", "姓名"), QStringList {});
}

TEST_F(DbRecordsetTest, SavesRowsAsXml)
{
    // These values contain <, > and &, to check escaping in the saved XML.
    Insert("考勤管理", {3, "张<三>", 12, QDate(2015, 3, 7), "缺勤", "病假 & 事假"});
    ASSERT_TRUE(m_records.Open("考勤管理", OpenAs::Table));
    const QString xml = PathOf("rows.xml");
    ASSERT_TRUE(m_records.SaveXml(xml)) << m_connection.LastErrorText();
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(content.contains("rs:name=\"姓名\""));
    EXPECT_TRUE(content.contains("姓名=\"张&lt;三&gt;\""));
    // Dates are written in ISO form with a time part.
    EXPECT_TRUE(content.contains("日期=\"2015-03-07T00:00:00\""));
    EXPECT_FALSE(m_records.SaveXml(xml)); // never overwrites
    // ADTG saving is refused with a reason containing "Windows", and no file is created.
    EXPECT_FALSE(m_records.SaveAdtg(PathOf("rows.adtg")));
    EXPECT_TRUE(m_connection.LastErrorText().contains("Windows"));
    EXPECT_FALSE(QFile::exists(PathOf("rows.adtg")));
}

TEST_F(DbRecordsetTest, ClosingTheConnectionClosesItsRecordSets)
{
    ASSERT_TRUE(m_records.Open("考勤管理", OpenAs::Table));
    // A view built from the record set's connection reflects that connection's state: the same
    // file, and open only while it is open.
    DbCompatConnection view(m_records.Connection());
    EXPECT_TRUE(view.IsOpen());
    EXPECT_EQ(view.FilePath(), m_path);
    // Closing m_connection also closes m_records and the view built over it.
    m_connection.Close();
    EXPECT_FALSE(m_records.IsOpen());
    EXPECT_FALSE(m_records.MoveNext());
    EXPECT_FALSE(view.IsOpen());
}

} // namespace

// A statement run once per row is kept prepared; it must follow the table it names through
// being dropped and made anew, and survive the file being re-keyed.
TEST_F(DbRecordsetTest, RepeatedStatementsFollowChangesToTheirTable)
{
    // Five marks, so each run must bind exactly five values.
    const QString insert = "insert into 收支明细 values (?,?,?,?,?)";
    auto run = [&](const QVariantList& values) {
        // A statement without rows answers no; its outcome is the error text.
        static_cast<void>(m_records.Open(insert, values));
        return m_connection.LastErrorText();
    };
    EXPECT_EQ(run({1, QDate(2015, 3, 7), 10, "收", "班费"}), "");
    // Too few values are refused, and the message names the count of five.
    EXPECT_TRUE(run({1, QDate(2015, 3, 7), 10, "收"}).contains("5 个值")); // no value left from the last run
    ASSERT_TRUE(m_connection.Execute("drop table 收支明细"));
    // With the table dropped, the prepared insert fails instead of writing somewhere stale.
    EXPECT_FALSE(run({1, QDate(2015, 3, 7), 10, "收", "班费"}).isEmpty());
    ASSERT_TRUE(m_connection.Execute("create table 收支明细 (班级 INTEGER,日期 DATE,金额 TEXT,收支 TEXT,原因 TEXT)"));
    // The new table's amount column is TEXT, and it accepts "十元", so the statement now writes into
    // the table made anew.
    EXPECT_EQ(run({2, "2015-3-8", "十元", "支", "买书"}), "");
    ASSERT_TRUE(m_connection.Execute("alter database password [新密码] []"));
    // After the file is re-keyed through this connection, the repeated insert still runs.
    EXPECT_EQ(run({3, QDate(2015, 3, 9), "五元", "收", ""}), "");
    // Only two rows remain, because the first row was dropped together with the old table.
    EXPECT_EQ(Column("select * from 收支明细", "日期"), (QStringList {"2015-3-8", "2015-3-9"}));
}
