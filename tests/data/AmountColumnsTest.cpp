// Amounts in 元 with 角 and 分: how they read and show, and the widening of the fund column of
// files that kept whole 元, also when it is cut short by a kill.

#include "AmountColumns.h"

#include "AmountText.h"
#include "DbRecordset.h"
#include "DbSession.h"
#include "RecordKinds.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>

namespace {

// The funds table, which is left out of the kinds' own create statements and built in the older
// shape instead.
const QString kFunds = QStringLiteral("收支明细");

// Amounts read with a sign, digits on both sides of an optional point and at most two decimals,
// and surrounding spaces trimmed. Grouping commas, units, exponents and values too large give no
// value.
TEST(AmountTextTest, ReadsAtMostTwoDecimalsAndShowsTwo)
{
    const struct
    {
        const char16_t* text;
        std::optional<qint64> cents;
    } cases[] = {
        {u"12", 1200},
        {u"12.5", 1250},
        {u" 12.50 ", 1250},
        {u"-3.05", -305},
        {u"+0.1", 10},
        {u"888", 88800},
        {u"1.505", std::nullopt},
        {u"12.", std::nullopt},
        {u".5", std::nullopt},
        {u"1,000", std::nullopt},
        {u"12元", std::nullopt},
        {u"", std::nullopt},
        {u"1e3", std::nullopt},
        {u"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(AmountText::CentsOf(text), c.cents) << text;
    }
    // Text takes whole cents and always shows two decimals, so 5 shows as 0.05.
    EXPECT_EQ(AmountText::Text(1250), QStringLiteral("12.50"));
    EXPECT_EQ(AmountText::Text(-305), QStringLiteral("-3.05"));
    EXPECT_EQ(AmountText::Text(5), QStringLiteral("0.05"));
    // TextOfValue takes 元 as a number and shows two decimals, so 888 shows as 888.00.
    EXPECT_EQ(AmountText::TextOfValue(888), QStringLiteral("888.00"));
    // The nearest binary fraction of 0.29 is a little below it; it still shows as 0.29.
    EXPECT_EQ(AmountText::TextOfValue(0.29), QStringLiteral("0.29"));
}

class AmountColumnsTest : public DataTest
{
protected:
    // A record database as earlier versions made it: 金额 INTEGER, rows in an order that is not
    // the order of any column.
    QString OldFile()
    {
        const QString path = NewDatabase(QStringLiteral("default.mdb"));
        QStringList statements;
        // Every kind except the funds table is created by its current statement, so only 收支明细 has
        // the older shape.
        for (const RecordKind& kind : RecordKinds()) {
            if (kind.name != kFunds)
                statements << kind.CreateStatement();
        }
        statements << QStringLiteral("create table 收支明细 (班级 INTEGER,日期 DATE,金额 INTEGER,收支 TEXT,原因 TEXT)");
        // Row i has class 1 + i % 2, day 1 + (i * 7) % 28, amount (i * 37) % 1000 and 支出 when i %
        // 3 is 0. Row 0 is therefore 1, 2015-3-1, 0, 支出, 第0笔, the first row checked by the
        // widening test.
        for (int i = 0; i < kRows; ++i) {
            statements << QStringLiteral("insert into 收支明细 values (%1, '2015-3-%2', %3, '%4', '第%5笔')")
                              .arg(1 + i % 2)
                              .arg(1 + (i * 7) % 28)
                              .arg((i * 37) % 1000)
                              .arg(i % 3 ? QStringLiteral("收入") : QStringLiteral("支出"))
                              .arg(i);
        }
        Run(path, statements);
        return path;
    }

    struct Stored
    {
        int amountType = 0;
        QStringList rows;
    };

    // Reads every row in the table's own order as its fields joined by |. The amount is read as a
    // double and shown with two decimals, so INTEGER and widened columns give the same text. If
    // the query fails, the returned Stored has type 0 and no rows.
    static Stored Read(const QString& path)
    {
        Stored stored;
        DbSession session(path);
        DbRecordset records;
        const Outcome opened = session.Query(records, QStringLiteral("select * from 收支明细"));
        EXPECT_TRUE(opened.Ok()) << opened.Error();
        if (!opened)
            return stored;
        stored.amountType = records.FieldType(QStringLiteral("金额"));
        // Stops at end of file or as soon as MoveNext reports failure.
        for (bool read = true; read && !records.AtEof(); read = records.MoveNext()) {
            stored.rows << QStringList {records.GetText(0), records.GetText(1),
                                        AmountText::TextOfValue(records.GetDouble(2)), records.GetText(3),
                                        records.GetText(4)}
                               .join(u'|');
        }
        return stored;
    }

    // A table counts as present when a select on it succeeds.
    static bool HasTable(const QString& path, const QString& table)
    {
        DbSession session(path);
        DbRecordset records;
        return session.Query(records, QStringLiteral("select * from [%1]").arg(table)).Ok();
    }

    static constexpr int kRows = 200;
    // Field type codes as FieldType reports them for 金额 before and after widening.
    static constexpr int kIntegerType = 3;
    static constexpr int kCurrencyType = 6;
};

TEST_F(AmountColumnsTest, anOldFileIsWidenedOnceKeepingEveryRowInOrder)
{
    const QString path = OldFile();
    const Stored before = Read(path);
    ASSERT_EQ(before.amountType, kIntegerType);
    ASSERT_EQ(before.rows.size(), kRows);
    EXPECT_EQ(before.rows.front(), QStringLiteral("1|2015-3-1|0.00|支出|第0笔"));

    const Outcome widened = AmountColumns::Widen(path);
    ASSERT_TRUE(widened.Ok()) << widened.Error();
    const Stored after = Read(path);
    EXPECT_EQ(after.amountType, kCurrencyType);
    EXPECT_EQ(after.rows, before.rows);
    // No 收支明细加宽中 table remains after a successful widening.
    EXPECT_FALSE(HasTable(path, QStringLiteral("收支明细加宽中")));

    // Now it keeps 角 and 分, and dates are still checked.
    {
        DbSession session(path);
        // A bound 12.5 is accepted, while a text amount and a non-date are rejected.
        EXPECT_TRUE(session.Run(QStringLiteral("insert into 收支明细 values (1, '2015-4-1', ?, '收入', 'x')"), {12.5}));
        EXPECT_FALSE(session.Run(QStringLiteral("insert into 收支明细 values (1, '2015-4-1', 'abc', '收入', 'x')")));
        EXPECT_FALSE(session.Run(QStringLiteral("insert into 收支明细 values (1, '明天', 1, '收入', 'x')")));
    }
    EXPECT_EQ(Read(path).rows.back(), QStringLiteral("1|2015-4-1|12.50|收入|x"));

    // A second time finds nothing to do and runs no statement.
    int steps = 0;
    // The callback counts the steps run; a file already widened gives zero steps and keeps all its
    // rows.
    EXPECT_TRUE(AmountColumns::Widen(path, [&](int) { ++steps; }).Ok());
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(Read(path).rows.size(), kRows + 1);
}

TEST_F(AmountColumnsTest, aTableOfAnotherShapeOrAFileThatCannotOpenIsLeftAsItIs)
{
    const QString path = NewDatabase(QStringLiteral("default.mdb"));
    // The extra 备注 column makes the table a shape other than the expected one, so Widen reports
    // success but leaves 金额 INTEGER.
    Run(path,
        {QStringLiteral("create table 收支明细 (班级 INTEGER,日期 DATE,金额 INTEGER,收支 TEXT,原因 TEXT,备注 TEXT)"),
         QStringLiteral("insert into 收支明细 values (1, '2015-3-1', 5, '收入', 'a', 'b')")});
    EXPECT_TRUE(AmountColumns::Widen(path).Ok());
    EXPECT_EQ(Read(path).amountType, kIntegerType);

    // A file that cannot be opened gives a failed Outcome with a non-empty error.
    const Outcome missing = AmountColumns::Widen(PathOf(QStringLiteral("nothing.mdb")));
    EXPECT_FALSE(missing.Ok());
    EXPECT_FALSE(missing.Error().isEmpty());
}

// Killed after each statement of the rebuild: the file reads as the old one with every row; the
// next widening then converts it once, with the same amounts.
TEST_F(AmountColumnsTest, aWideningKilledAnywhereLeavesTheOldFileAndFinishesNextTime)
{
    const QString original = OldFile();
    const Stored before = Read(original);
    // Each step runs on a fresh copy of the same old file, so the kills do not affect one another.
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        const QString path = PathOf(QStringLiteral("killed%1.mdb").arg(step));
        ASSERT_TRUE(QFile::copy(original, path));
        QProcess child;
        // The child program gets the copy's path and the step to stop after; it is expected to end
        // in a crash, and its standard error is shown if it does not.
        child.start(QStringLiteral(AMOUNT_WIDENING_CHILD), {path, QString::number(step)});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();

        const Stored killed = Read(path);
        EXPECT_EQ(killed.amountType, kIntegerType);
        EXPECT_EQ(killed.rows, before.rows);
        EXPECT_FALSE(HasTable(path, QStringLiteral("收支明细加宽中")));

        // Widening the killed copy must then give the currency type with the same rows as the old
        // file.
        ASSERT_TRUE(AmountColumns::Widen(path).Ok());
        const Stored widened = Read(path);
        EXPECT_EQ(widened.amountType, kCurrencyType);
        EXPECT_EQ(widened.rows, before.rows);
    }
}

} // namespace
