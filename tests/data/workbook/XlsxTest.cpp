/*
 * Tests the workbook reader and writer from end to end. Sheets are built in memory as TestSheet
 * rows, written through Workbook::WriteWorkbook, read back with SheetNames and ReadSheet, and
 * compared cell by cell with SameRows, which treats cells past a row's end as empty. Fixture files
 * are made once per suite by a Python script in a shared temporary folder, and some checks pass a
 * file to a Python dump script and compare its JSON with what the reader returns. Failure cases
 * check that the error text names the file and the cause, and that no rows or files are left
 * behind. A last suite tests the "_xHHHH_" text decoding on its own.
 */
#include "DateText.h"
#include "RecordKinds.h"
#include "StudentTemplate.h"
#include "Workbook.h"
#include "XlsxPackage.h"
#include "XlsxSheetParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>

namespace {

using Workbook::Cell;
using Workbook::Row;

// Debian's interpreter, which has openpyxl, xlrd and xlwt; the first python3 on PATH may not.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Uses LUMORA_TEST_DATA as the root when it is set and non-empty, otherwise the folder that holds
// this source file. It appends "xlsx/" with its trailing slash, so a script name can be added
// straight after it.
QString ScriptFolder()
{
    const QByteArray data = qgetenv("LUMORA_TEST_DATA");
    const QString root = data.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() : QString::fromUtf8(data);
    return root + QStringLiteral("/xlsx/");
}

// Runs a script from ScriptFolder under kPython and waits at most 60 seconds. If the script fails
// to start, times out, crashes or exits non-zero, failure gets the script name and its standard
// error, output is left untouched, and the result is false. Standard output is captured only on
// success.
bool RunPython(const QString& script, const QStringList& arguments, QByteArray& output, QString& failure)
{
    QProcess process;
    process.start(kPython, QStringList {ScriptFolder() + script} + arguments);
    // waitForFinished returns false on a timeout and also when the process never started, so both
    // land in this branch.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        failure = script + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    output = process.readAllStandardOutput();
    return true;
}

// Builds expected date-times with DateText::CalendarValue, the same conversion the reader's
// results are compared against, so the test and the code agree on the zone and the form. Hour,
// minute and second default to midnight.
QDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return DateText::CalendarValue(QDate(year, month, day), QTime(hour, minute, second));
}

// These one-line builders, one for each cell kind, keep the expected row tables short enough to
// read.
Cell Text(const QString& text)
{
    return Cell::FromText(text);
}

Cell Int(qint64 value)
{
    return Cell::FromInteger(value);
}

Cell Num(double value)
{
    return Cell::FromNumber(value);
}

Cell Day(const QDateTime& value)
{
    return Cell::FromDate(value);
}

// Renders a cell for failure messages. Text is cut to 40 characters and marked with "..." when
// longer. Numbers print with 17 significant digits, so two doubles that differ only in their last
// bits still print differently.
std::string Describe(const Cell& cell)
{
    switch (cell.type) {
    case Cell::Empty:
        return "Empty";
    case Cell::Text:
        return "Text(" + cell.text.left(40).toStdString() + (cell.text.size() > 40 ? "...)" : ")");
    case Cell::Integer:
        return "Integer(" + std::to_string(cell.integer) + ")";
    case Cell::Number:
        return "Number(" + QString::number(cell.number, 'g', 17).toStdString() + ")";
    case Cell::Date:
        return "Date(" + cell.date.toString(Qt::ISODateWithMs).toStdString() + ")";
    }
    return "?";
}

// The kinds must match first, so Integer 1 and Number 1.0 count as different. Numbers compare with
// ==, so a NaN never equals itself and 0.0 equals -0.0.
bool SameCell(const Cell& a, const Cell& b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Cell::Empty:
        return true;
    case Cell::Text:
        return a.text == b.text;
    case Cell::Integer:
        return a.integer == b.integer;
    case Cell::Number:
        return a.number == b.number;
    case Cell::Date:
        return a.date == b.date;
    }
    return false;
}

// Cells past a row's end are empty: a reader need not pad rows.
::testing::AssertionResult SameRows(const std::vector<Row>& expected, const std::vector<Row>& actual)
{
    // The row count must match exactly. Only the row widths are padded with empty cells.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "expected " << expected.size() << " rows, read " << actual.size();
    for (size_t r = 0; r < expected.size(); ++r) {
        // For example, expected {A, B} against read {A, B, Empty} passes at column 2, while read
        // {A, B, C} fails there because C is not empty.
        const size_t width = std::max(expected[r].size(), actual[r].size());
        for (size_t c = 0; c < width; ++c) {
            const Cell want = c < expected[r].size() ? expected[r][c] : Cell();
            const Cell got = c < actual[r].size() ? actual[r][c] : Cell();
            if (!SameCell(want, got))
                return ::testing::AssertionFailure()
                    << "row " << r << " column " << c << ": expected " << Describe(want) << ", read " << Describe(got);
        }
    }
    return ::testing::AssertionSuccess();
}

// One sheet to write: its name, its header row, and its data rows in order.
struct TestSheet
{
    QString name;
    QStringList header;
    std::vector<Row> rows;
};

// Adapts TestSheet values to the pull-style SheetSource that WriteWorkbook takes. Each callback
// hands out the next row of its sheet and returns false once the rows run out. The cursors live in
// one shared vector, one slot per sheet, so copies of a callback move the same position forward.
// The callbacks also refer to the sheets, which must stay alive until the write returns.
bool WriteSheets(const QString& path, const std::vector<TestSheet>& sheets, QString& error)
{
    std::vector<Workbook::SheetSource> sources;
    // Every cursor starts at row 0.
    auto positions = std::make_shared<std::vector<size_t>>(sheets.size(), 0);
    for (size_t i = 0; i < sheets.size(); ++i) {
        const TestSheet& sheet = sheets[i];
        // Captures the sheet by reference and the shared vector and index by value. The callback
        // is therefore tied to this call's lifetime.
        sources.push_back({sheet.name, sheet.header, [&sheet, positions, i](Row& row) {
                               size_t& next = (*positions)[i];
                               if (next >= sheet.rows.size())
                                   return false;
                               row = sheet.rows[next++];
                               return true;
                           }});
    }
    return Workbook::WriteWorkbook(path, sources, error);
}

// Values of every type and the texts that need care in XML.
std::vector<TestSheet> RoundTripSheets()
{
    // Builds a 5001-character text: 5000 repeats of one character plus a different last one. A cut
    // or a reuse of the wrong string shows up at the end.
    const QString longText = QString(5000, QChar(u'长')) + QStringLiteral("尾");
    // The first sheet holds a header name that is empty, markup characters, a fully empty row,
    // 2^53 - 1 as the largest exactly held integer, days around the 1900 leap day, a control
    // character, and a literal "_x0041_" that must come back unchanged. The second sheet's name
    // has full-width brackets, and the third sheet is empty with no header.
    return {
        {QStringLiteral("学生信息"),
         {QStringLiteral("姓名"), QStringLiteral("学号"), QStringLiteral("分数"), QStringLiteral("出生日期"),
          QStringLiteral("备注"), QString(), QStringLiteral("末列")},
         {
             {Text(QStringLiteral("张三")), Int(1), Num(95.5), Day(At(2008, 3, 15)),
              Text(QStringLiteral("符号 <&>\"' 都在")), Cell(), Text(QStringLiteral("末"))},
             {Text(longText), Int(-42), Num(-0.125), Day(At(2024, 9, 1, 7, 30, 15)),
              Text(QStringLiteral("  两端空格  "))},
             {},
             {Text(QStringLiteral("第一行\n第二行\t制表")), Int(9007199254740991LL), Num(1e-7), Day(At(1900, 1, 1)),
              Text(QStringLiteral("控制\x01字符\r回车")), Cell(), Text(QStringLiteral("_x0041_ 照原样"))},
             {Text(QStringLiteral("表情😀")), Int(0), Num(123456789.125), Day(At(1900, 3, 1, 12, 0, 0)),
              Text(QString())},
         }},
        {QStringLiteral("成绩（上）"),
         {QStringLiteral("科目"), QStringLiteral("分数")},
         {{Text(QStringLiteral("语文")), Int(120)}, {Text(QStringLiteral("数学")), Num(149.5)}}},
        {QStringLiteral("空表"), {}, {}},
    };
}

// Fixture files are made once per suite in s_fixtures. A generator failure is kept in
// s_fixtureFailure instead of stopping the run, so only the tests that use fixtures fail. Each
// test also gets its own fresh temporary folder, m_dir, for the files it writes.
class XlsxTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The temporary directory and the failure text live on the heap, so they exist from the
        // first test to the last and are freed in TearDownTestSuite.
        s_fixtures = new QTemporaryDir;
        QByteArray output;
        s_fixtureFailure = new QString;
        // The result is not checked here. Success is judged later by whether the failure text is
        // still empty, which RunPython leaves unchanged on success.
        RunPython(QStringLiteral("make_fixtures.py"), {s_fixtures->path()}, output, *s_fixtureFailure);
    }
    static void TearDownTestSuite()
    {
        // Deleting s_fixtures removes the generated files, and the pointers are reset so no later
        // code sees freed objects.
        delete s_fixtures;
        delete s_fixtureFailure;
        s_fixtures = nullptr;
        s_fixtureFailure = nullptr;
    }

    // QTemporaryDir can fail to create its folder. Every Path would then point nowhere, so the
    // test stops at once.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Uses EXPECT and not ASSERT because the function returns a value. The path is returned even
    // when generation failed, so the caller's read fails as well, and the generator's error
    // appears next to it.
    QString Fixture(const QString& name) const
    {
        EXPECT_TRUE(s_fixtureFailure->isEmpty()) << s_fixtureFailure->toStdString();
        return s_fixtures->filePath(name);
    }
    // Paths inside this test's own temporary folder, which is removed along with the fixture
    // object.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    static QTemporaryDir* s_fixtures;
    static QString* s_fixtureFailure;
    QTemporaryDir m_dir;
};

QTemporaryDir* XlsxTest::s_fixtures = nullptr;
QString* XlsxTest::s_fixtureFailure = nullptr;

TEST_F(XlsxTest, OurWorkbookReadsBackAsWritten)
{
    const QString path = Path(QStringLiteral("往返.xlsx"));
    // The extra row added below holds 2^53 + 1, which no double holds exactly, and a date before
    // 1900.
    std::vector<TestSheet> written = RoundTripSheets();
    // Integers beyond 2^53 and dates Excel cannot show are kept as text, not rounded or shifted.
    written[0].rows.push_back({Int(9007199254740993LL), Day(At(1899, 5, 1))});
    QString error;
    ASSERT_TRUE(WriteSheets(path, written, error)) << error.toStdString();

    // Expected is a copy of what was written, with the changes the reader is meant to make. The
    // last row becomes the two texts, and empty texts become empty cells.
    std::vector<TestSheet> expected = written;
    expected[0].rows.back() = {Text(QStringLiteral("9007199254740993")), Text(QStringLiteral("1899-05-01"))};
    // An empty text is not stored as a value, so it reads back as an Empty cell. The last cell of
    // the fifth row of the first sheet is one example.
    for (TestSheet& sheet : expected) {
        for (Row& row : sheet.rows) {
            for (Cell& cell : row) {
                if (cell.type == Cell::Text && cell.text.isEmpty())
                    cell = Cell();
            }
        }
    }

    QStringList names;
    // Sheet names must come back in the order they were written.
    ASSERT_TRUE(Workbook::SheetNames(path, names, error)) << error.toStdString();
    EXPECT_EQ(names, (QStringList {QStringLiteral("学生信息"), QStringLiteral("成绩（上）"), QStringLiteral("空表")}));
    // Each sheet is read by name. "空表" must read back with an empty header and no rows.
    for (const TestSheet& want : expected) {
        Workbook::Sheet sheet;
        ASSERT_TRUE(Workbook::ReadSheet(path, want.name, sheet, error)) << error.toStdString();
        EXPECT_EQ(sheet.name, want.name);
        EXPECT_EQ(sheet.header, want.header);
        EXPECT_TRUE(SameRows(want.rows, sheet.rows)) << want.name.toStdString();
    }
}

// libxlsxwriter's constant-memory mode writes every text as an inline string, the cell kind
// orcus's document model drops; the reader must keep them all.
TEST_F(XlsxTest, InlineStringsOfConstantMemoryFilesAreRead)
{
    const QString path = Path(QStringLiteral("inline.xlsx"));
    std::vector<Row> rows;
    // Fifty rows of text and integers make sure the reader keeps every inline string, not just the
    // first.
    for (int i = 0; i < 50; ++i)
        rows.push_back({Text(QStringLiteral("学生%1").arg(i)), Int(i)});
    QString error;
    ASSERT_TRUE(
        WriteSheets(path, {{QStringLiteral("Sheet1"), {QStringLiteral("姓名"), QStringLiteral("序号")}, rows}}, error))
        << error.toStdString();

    // Opens the written package directly to confirm the sheet really uses inline strings and has
    // no shared-string part. Without that, the read below would not cover the inline path.
    XlsxPackage package;
    std::vector<unsigned char> xml;
    QString reason;
    ASSERT_TRUE(package.Open(path, reason)) << reason.toStdString();
    ASSERT_TRUE(package.Read("xl/worksheets/sheet1.xml", xml, reason)) << reason.toStdString();
    // The raw part bytes are searched as plain text for the inline-string type attribute.
    EXPECT_NE(std::string(xml.begin(), xml.end()).find("t=\"inlineStr\""), std::string::npos);
    EXPECT_FALSE(package.Contains("xl/sharedStrings.xml"));

    // The header and every row must read back as written, inline strings included.
    Workbook::Sheet sheet;
    ASSERT_TRUE(Workbook::ReadSheet(path, QStringLiteral("Sheet1"), sheet, error)) << error.toStdString();
    EXPECT_EQ(sheet.header, (QStringList {QStringLiteral("姓名"), QStringLiteral("序号")}));
    EXPECT_TRUE(SameRows(rows, sheet.rows));
}

TEST_F(XlsxTest, OpenpyxlReadsOurWorkbook)
{
    const QString path = Path(QStringLiteral("给openpyxl.xlsx"));
    QString error;
    ASSERT_TRUE(WriteSheets(path,
                            {{QStringLiteral("学生名单"),
                              {QStringLiteral("姓名"), QStringLiteral("学号"), QStringLiteral("生日")},
                              {{Text(QStringLiteral("张三")), Int(-7), Day(At(2008, 3, 15))},
                               {Text(QStringLiteral("李四 Li")), Num(2.5), Day(At(2010, 12, 31, 23, 59, 58))},
                               {Cell(), Cell(), Text(QStringLiteral("只有末列"))}}},
                             {QStringLiteral("第二页"), {QStringLiteral("备注")}, {}}},
                            error))
        << error.toStdString();

    QByteArray output;
    QString failure;
    // openpyxl, run through the dump script, must read our file with the same kinds and values.
    ASSERT_TRUE(RunPython(QStringLiteral("dump_workbook.py"), {path}, output, failure)) << failure.toStdString();
    const QJsonObject dump = QJsonDocument::fromJson(output).object();
    EXPECT_EQ(dump[QStringLiteral("names")].toVariant().toStringList(),
              (QStringList {QStringLiteral("学生名单"), QStringLiteral("第二页")}));
    // The header comes out as the first row. -7 is an int and 2.5 a float. Dates carry no zone and
    // no milliseconds. The two leading empty cells of the last row appear because a value follows
    // them.
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        [["text", "姓名"], ["text", "学号"], ["text", "生日"]],
        [["text", "张三"], ["int", -7], ["date", "2008-03-15T00:00:00"]],
        [["text", "李四 Li"], ["float", 2.5], ["date", "2010-12-31T23:59:58"]],
        [["empty", null], ["empty", null], ["text", "只有末列"]]
    ])")
                                    .array();
    EXPECT_EQ(dump[QStringLiteral("sheets")][QStringLiteral("学生名单")].toArray(), expected)
        << QJsonDocument(dump).toJson().toStdString();
    // A sheet with only a header dumps as a single header row.
    EXPECT_EQ(dump[QStringLiteral("sheets")][QStringLiteral("第二页")].toArray(),
              QJsonDocument::fromJson(R"([[["text", "备注"]]])").array());
}

TEST_F(XlsxTest, ReadsWorkbookWrittenByOpenpyxl)
{
    // The openpyxl fixture tests reading another writer's file. The expected values are those the
    // generator script writes.
    const QString path = Fixture(QStringLiteral("openpyxl.xlsx"));
    QStringList names;
    QString error;
    ASSERT_TRUE(Workbook::SheetNames(path, names, error)) << error.toStdString();
    EXPECT_EQ(names, (QStringList {QStringLiteral("学生"), QStringLiteral("Sheet2")}));

    Workbook::Sheet sheet;
    ASSERT_TRUE(Workbook::ReadSheet(path, QStringLiteral("学生"), sheet, error)) << error.toStdString();
    EXPECT_EQ(sheet.header,
              (QStringList {QStringLiteral("姓名"), QStringLiteral("学号"), QStringLiteral("出生日期"),
                            QStringLiteral("分数"), QStringLiteral("备注")}));
    // The empty third row must be kept as an empty row and not dropped. 88 reads as an Integer
    // while 95.5 reads as a Number.
    EXPECT_TRUE(SameRows(
        {
            {Text(QStringLiteral("张三")), Int(1), Day(At(2010, 5, 6)), Num(95.5)},
            {Text(QStringLiteral("李四")), Int(2), Day(At(2011, 1, 2, 8, 30)), Int(88), Text(QString(300, u'长'))},
            {},
            {Text(QStringLiteral("王五")), Int(-3), Day(At(2009, 12, 31)), Int(1),
             Text(QStringLiteral("中文 English"))},
        },
        sheet.rows));

    // The same Sheet object is reused, so ReadSheet must replace its earlier header and rows.
    ASSERT_TRUE(Workbook::ReadSheet(path, QStringLiteral("Sheet2"), sheet, error)) << error.toStdString();
    EXPECT_TRUE(sheet.header.isEmpty());
    EXPECT_TRUE(sheet.rows.empty());
}

// Cell kinds openpyxl does not write: inline and rich text, cached formula results, ISO dates,
// booleans, left-out positions, prefixed element names, entities and "_xHHHH_" escapes, date
// formats by number and by format code, and the 1900 leap-year count.
TEST_F(XlsxTest, ReadsEveryCellKind)
{
    const QString path = Fixture(QStringLiteral("kinds.xlsx"));
    QStringList names;
    QString error;
    ASSERT_TRUE(Workbook::SheetNames(path, names, error)) << error.toStdString();
    EXPECT_EQ(names, (QStringList {QStringLiteral("类型"), QStringLiteral("Sheet2")}));

    Workbook::Sheet sheet;
    ASSERT_TRUE(Workbook::ReadSheet(path, QStringLiteral("类型"), sheet, error)) << error.toStdString();
    EXPECT_EQ(sheet.header, (QStringList {QStringLiteral("张三"), QStringLiteral("标题"), QStringLiteral("2024")}));
    // The expected rows follow the cell kinds the generator writes, as listed in the comment above
    // this test. Missing positions read as Empty cells, and an empty fourth row is kept.
    EXPECT_TRUE(SameRows(
        {
            {Text(QStringLiteral("加粗 普通 ")), Text(QStringLiteral("富文本")), Text(QStringLiteral("A&B <c> 中文")),
             Text(QStringLiteral("行1\r行2_x0041_")), Cell()},
            {Int(2), Text(QStringLiteral("ab")), Int(1), Day(At(2021, 3, 4, 5, 6, 7)),
             Text(QStringLiteral("公式文本"))},
            {Num(1.5), Day(At(2021, 1, 1)), Day(At(2021, 1, 1, 12, 0, 0)), Int(7), Day(At(1899, 12, 30, 12, 0, 0)),
             Day(At(2021, 1, 1)), Num(2.25), Int(-12)},
            {},
            {Cell(), Cell(), Text(QStringLiteral("  两端空格  ")), Cell(), Int(1000)},
        },
        sheet.rows));

    // Sheet names compare without regard to case, as in Excel.
    ASSERT_TRUE(Workbook::ReadSheet(path, QStringLiteral("SHEET2"), sheet, error)) << error.toStdString();
    // The header is taken from the sheet's first row, just as it is for data sheets.
    EXPECT_EQ(sheet.header, QStringList {QStringLiteral("张三")});
    // Dates on both sides of the 1900 leap day must land on the right days despite the extra day
    // in the count.
    EXPECT_TRUE(SameRows({{Day(At(1900, 1, 1)), Day(At(1900, 2, 28)), Day(At(1900, 3, 1))}}, sheet.rows));

    // This fixture uses the 1904 date system, whose day count starts at 1 January 1904.
    ASSERT_TRUE(Workbook::ReadSheet(Fixture(QStringLiteral("date1904.xlsx")), QStringLiteral("Sheet1"), sheet, error))
        << error.toStdString();
    EXPECT_TRUE(SameRows({{Day(At(1904, 1, 1)), Day(At(1904, 1, 2, 6, 0, 0))}}, sheet.rows));
}

// A large sheet is scanned on a second thread; what it reads is the same.
TEST_F(XlsxTest, ReadsLargeSheet)
{
    Workbook::Sheet sheet;
    QString error;
    // The large fixture is big enough to take the reader's second-thread path described above.
    ASSERT_TRUE(Workbook::ReadSheet(Fixture(QStringLiteral("large.xlsx")), QStringLiteral("Sheet1"), sheet, error))
        << error.toStdString();
    EXPECT_EQ(sheet.header, QStringList {QStringLiteral("序号")});
    std::vector<Row> expected;
    // Rows 2 to 8001 give 8000 expected rows. The first cell holds the row number, and the third
    // holds the date 40000 + r days after 1899-12-30, so r = 2 gives day 40002.
    for (int r = 2; r < 8002; ++r)
        expected.push_back({Int(r), Text(QStringLiteral("第%1行").arg(r)),
                            Day(DateText::CalendarValue(QDate(1899, 12, 30).addDays(40000 + r)))});
    EXPECT_TRUE(SameRows(expected, sheet.rows));
}

// Files that cannot be read faithfully: the error names what is wrong, and the cell if any.
TEST_F(XlsxTest, UnreadableContentIsAnErrorNamingTheCause)
{
    // A damaged fixture, the sheet to ask for, and the texts the error must contain besides the
    // file name.
    struct Case
    {
        const char* file;
        const char* sheet;
        std::vector<const char*> mentions;
    };
    // The mentions name a cell reference where the fault belongs to one cell, a part name where it
    // belongs to a zip part, and otherwise a word for the kind of fault.
    const Case cases[] = {
        {"nocache.xlsx", "Sheet1", {"Sheet1!C5", "公式"}},
        {"openpyxl-formula.xlsx", "学生", {"学生!F2", "公式"}},
        {"errorvalue.xlsx", "Sheet1", {"Sheet1!B2", "#DIV/0!"}},
        {"percent.xlsx", "成绩%1", {"成绩%1!C2"}},
        {"badnumber.xlsx", "Sheet1", {"Sheet1!A3", "12abc"}},
        {"badref.xlsx", "Sheet1", {"XFE1"}},
        {"sparse.xlsx", "Sheet1", {"分布异常"}},
        {"badxml.xlsx", "Sheet1", {"XML"}},
        {"cutxml.xlsx", "Sheet1", {"XML"}},
        {"badcrc.xlsx", "Sheet1", {"sheet1.xml", "损坏"}},
        {"bigpart.xlsx", "Sheet1", {"sheet1.xml", "512 MB"}},
        {"bomb.xlsx", "Sheet1", {"sheet1.xml", "损坏"}},
        {"archive.xlsx", "Sheet1", {"不是 Excel 工作簿"}},
        {"large-early.xlsx", "Sheet1", {"Sheet1!A1", "x1"}},
        {"large-late.xlsx", "Sheet1", {"Sheet1!D9000", "公式"}},
        {"large-cut.xlsx", "Sheet1", {"XML"}},
        {"unclosed-entity.xlsx", "Sheet1", {"sharedStrings.xml", "XML"}},
        {"bad-charref.xlsx", "Sheet1", {"sharedStrings.xml", "XML"}},
        {"late-comment.xlsx", "Sheet1", {"XML"}},
        {"late-cdata.xlsx", "Sheet1", {"XML"}},
    };
    // SCOPED_TRACE adds the fixture name to every failure inside the loop. Every case must fail,
    // name the file and each mention, and leave no partial rows in sheet.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Fixture(QString::fromUtf8(c.file));
        Workbook::Sheet sheet;
        QString error;
        EXPECT_FALSE(Workbook::ReadSheet(path, QString::fromUtf8(c.sheet), sheet, error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.file))) << error.toStdString();
        for (const char* mention : c.mentions)
            EXPECT_TRUE(error.contains(QString::fromUtf8(mention))) << error.toStdString();
        EXPECT_TRUE(sheet.rows.empty());
    }
    // The hand-made archive the damaged ones derive from is itself readable.
    Workbook::Sheet sheet;
    QString error;
    // This fixture is the readable archive the damaged fixtures come from. Reading it proves the
    // failures above come from the damage and not from the base file.
    ASSERT_TRUE(Workbook::ReadSheet(Fixture(QStringLiteral("valid-raw.xlsx")), QStringLiteral("Sheet1"), sheet, error))
        << error.toStdString();
    EXPECT_EQ(sheet.header, QStringList {QStringLiteral("姓名")});
}

TEST_F(XlsxTest, FilesThatAreNotWhatTheirNameSaysAreRefused)
{
    QString error;
    const QString ours = Path(QStringLiteral("ours.xlsx"));
    ASSERT_TRUE(WriteSheets(ours, {{QStringLiteral("Sheet1"), {QStringLiteral("姓名")}, {}}}, error))
        << error.toStdString();
    // Reads the bytes of a valid workbook written by this test. The renamed, truncated and stub
    // copies are made from them.
    QFile original(ours);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();

    struct Case
    {
        const char* name;
        QByteArray content; // empty: a copy of the named fixture, or no file at all
        const char* fixture;
        std::vector<const char*> mentions;
    };
    // Each case has one file name and either fixture bytes, its own content, or neither, which
    // means no file at all.
    const Case cases[] = {
        {"renamed.xlsx", {}, "real.xls", {".xls", "扩展名"}},
        {"renamed.xls", bytes, nullptr, {".xlsx", "扩展名"}},
        {"archive.xlsx", {}, "archive.xlsx", {"不是 Excel 工作簿"}},
        {"notes.xlsx", QByteArray("姓名,学号\n张三,1\n"), nullptr, {"不是 Excel 工作簿"}},
        {"page.xls", QByteArray("<html><body><table><tr><td>1</td></tr></table></body></html>"), nullptr, {"网页"}},
        {"empty.xlsx", QByteArray(""), nullptr, {"空"}},
        {"truncated.xlsx", bytes.left(bytes.size() / 2), nullptr, {"损坏"}},
        {"stub.xlsx", bytes.left(10), nullptr, {"损坏"}},
        {"missing.xlsx", {}, nullptr, {"不存在"}},
        {"data.csv", QByteArray("a,b\n"), nullptr, {"不支持", ".csv"}},
        {"noextension", bytes, nullptr, {"扩展名"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QString::fromUtf8(c.name));
        // A fixture copy comes first. Otherwise content is written only when it is not null.
        // QByteArray("") is empty but not null, so empty.xlsx becomes a zero-byte file, while the
        // null {} of missing.xlsx writes nothing.
        if (c.fixture) {
            ASSERT_TRUE(QFile::copy(Fixture(QString::fromUtf8(c.fixture)), path));
        } else if (!c.content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        QStringList names;
        // SheetNames must refuse the file, return no names, and name the file and each mention in
        // its error.
        EXPECT_FALSE(Workbook::SheetNames(path, names, error));
        EXPECT_TRUE(names.isEmpty());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.name))) << error.toStdString();
        for (const char* mention : c.mentions)
            EXPECT_TRUE(error.contains(QString::fromUtf8(mention))) << error.toStdString();
        Workbook::Sheet sheet;
        QString readError;
        // ReadSheet checks the file the same way, so its error must match the SheetNames error
        // word for word.
        EXPECT_FALSE(Workbook::ReadSheet(path, QStringLiteral("Sheet1"), sheet, readError));
        EXPECT_EQ(readError, error);
    }
}

TEST_F(XlsxTest, MissingSheetListsTheSheetsFound)
{
    // kinds.xlsx has no sheet called "Sheet1". Its sheets are "类型" and "Sheet2".
    const QString path = Fixture(QStringLiteral("kinds.xlsx"));
    Workbook::Sheet sheet;
    QString error;
    EXPECT_FALSE(Workbook::ReadSheet(path, QStringLiteral("Sheet1"), sheet, error));
    EXPECT_TRUE(error.contains(QStringLiteral("Sheet1"))) << error.toStdString();
    // The sheets that were found are listed in file order, joined by "、".
    EXPECT_TRUE(error.contains(QStringLiteral("类型、Sheet2"))) << error.toStdString();
}

TEST_F(XlsxTest, SheetNamesExcelRefusesAreNotWritten)
{
    // The refused lists are: an empty name, 32 characters, each forbidden character, an apostrophe
    // at the start or the end, names that differ only in case, an exact duplicate, and a workbook
    // with no sheets at all.
    const std::vector<std::vector<QString>> cases = {
        {QString()},
        {QString(32, u'名')},
        {QStringLiteral("一[班")},
        {QStringLiteral("一]班")},
        {QStringLiteral("一:班")},
        {QStringLiteral("一*班")},
        {QStringLiteral("一?班")},
        {QStringLiteral("一/班")},
        {QStringLiteral("一\\班")},
        {QStringLiteral("'一班")},
        {QStringLiteral("一班'")},
        {QStringLiteral("Sheet1"), QStringLiteral("SHEET1")},
        {QStringLiteral("考勤"), QStringLiteral("成绩"), QStringLiteral("考勤")},
        {},
    };
    const QString path = Path(QStringLiteral("名称.xlsx"));
    // One path is reused for every case. A refused write must leave no file there, or the next
    // case would start with one.
    for (const auto& names : cases) {
        SCOPED_TRACE(QStringList(names.begin(), names.end()).join(u'|').toStdString());
        std::vector<TestSheet> sheets;
        for (const QString& name : names)
            sheets.push_back({name, {QStringLiteral("列")}, {}});
        QString error;
        EXPECT_FALSE(WriteSheets(path, sheets, error));
        EXPECT_TRUE(error.contains(QStringLiteral("名称.xlsx"))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
    QString error;
    // The limits are right at the edge: 31 characters are accepted, and so are parentheses and
    // spaces.
    EXPECT_TRUE(WriteSheets(path, {{QString(31, u'名'), {}, {}}, {QStringLiteral("一班 (2)"), {}, {}}}, error))
        << error.toStdString();
}

TEST_F(XlsxTest, WriteRefusesWhatExcelCannotHold)
{
    struct Case
    {
        const char* what;
        TestSheet sheet;
        std::vector<const char*> mentions;
    };
    // Builds 16385 header names, one more than the 16384 columns a sheet holds.
    QStringList wide;
    for (int i = 0; i <= 16384; ++i)
        wide.append(QStringLiteral("列"));
    // The header is row 1, so data row index 2 is row 4. The NaN in the first column is therefore
    // reported as A4. The 32768-character text, one past 32767, sits in column B of the first data
    // row, so it is B2.
    const std::vector<Case> cases = {
        {"long text", {QStringLiteral("Sheet1"), {}, {{Cell(), Text(QString(32768, u'字'))}}}, {"B2", "32767"}},
        {"not a number", {QStringLiteral("Sheet1"), {}, {{}, {}, {Num(std::nan(""))}}}, {"A4"}},
        {"wide header", {QStringLiteral("Sheet1"), wide, {}}, {"16384"}},
        {"wide row", {QStringLiteral("Sheet1"), {}, {Row(16385, Int(1))}}, {"16384"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses one path, and every refused write must leave nothing there.
        const QString path = Path(QStringLiteral("过大.xlsx"));
        QString error;
        EXPECT_FALSE(WriteSheets(path, {c.sheet}, error));
        for (const char* mention : c.mentions)
            EXPECT_TRUE(error.contains(QString::fromUtf8(mention))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }

    // One row past Excel's 1,048,576 (the header counts as one).
    qint64 handedOut = 0;
    const QString path = Path(QStringLiteral("太多行.xlsx"));
    QString error;
    // The callback returns true for calls 1 through 1048576. That gives 1048576 data rows, and
    // with the header 1048577, one past the limit. The 1048577th call returns false.
    EXPECT_FALSE(Workbook::WriteWorkbook(
        path, {{QStringLiteral("Sheet1"), {QStringLiteral("列")}, [&](Row&) { return ++handedOut <= 1048576; }}},
        error));
    EXPECT_TRUE(error.contains(QStringLiteral("1048576"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(XlsxTest, FailedWriteLeavesTheOldFileAndNoLeftovers)
{
    const QString path = Path(QStringLiteral("名单.xlsx"));
    QString error;
    // The first write succeeds and leaves the old file with the header "旧".
    ASSERT_TRUE(WriteSheets(path, {{QStringLiteral("Sheet1"), {QStringLiteral("旧")}, {}}}, error))
        << error.toStdString();
    // The second write fails on the infinite value in its second row, after the first row has
    // already been handed out.
    EXPECT_FALSE(
        WriteSheets(path, {{QStringLiteral("Sheet1"), {QStringLiteral("新")}, {{Int(1)}, {Num(INFINITY)}}}}, error));

    Workbook::Sheet sheet;
    ASSERT_TRUE(Workbook::ReadSheet(path, QStringLiteral("Sheet1"), sheet, error)) << error.toStdString();
    EXPECT_EQ(sheet.header, QStringList {QStringLiteral("旧")});
    // Hidden files are listed too, so a leftover temporary file from the failed write would show
    // up here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("名单.xlsx")});

    // Writing into a folder that does not exist must fail with an error saying so.
    EXPECT_FALSE(
        WriteSheets(Path(QStringLiteral("没有的文件夹/名单.xlsx")), {{QStringLiteral("Sheet1"), {}, {}}}, error));
    EXPECT_TRUE(error.contains(QStringLiteral("不存在"))) << error.toStdString();
}

TEST_F(XlsxTest, StudentTemplateIsWrittenOnlyWhenItDiffers)
{
    const QString path = Path(QStringLiteral("学生信息模板.xls"));
    QString error;
    ASSERT_TRUE(WriteStudentTemplate(path, error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    // Reads the file's inode number through stat and returns 0 when stat fails. The same inode
    // after a second call shows the file was not replaced.
    const auto inode = [&] {
        struct stat status
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    };
    // Remembered after the first write so the second call can be compared against it.
    const auto first = inode();

    // In place and unchanged: nothing is written, the file is the very same one.
    ASSERT_TRUE(WriteStudentTemplate(path, error)) << error.toStdString();
    EXPECT_EQ(inode(), first);

    // Changed by a teacher, or shorter: put back byte for byte.
    for (const QByteArray& changed : {QByteArray(written).replace(600, 4, "XXXX"), written.left(100)}) {
        // Truncate makes the shorter version really shorter on disk, instead of overwriting only
        // its start.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(changed);
        file.close();
        ASSERT_TRUE(WriteStudentTemplate(path, error)) << error.toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), written);
        file.close();
    }

    // The folder does not exist, so the write must fail and name the template file.
    EXPECT_FALSE(WriteStudentTemplate(Path(QStringLiteral("missing/学生信息模板.xls")), error));
    EXPECT_TRUE(error.contains(QStringLiteral("学生信息模板.xls"))) << error.toStdString();
}

TEST_F(XlsxTest, StudentTemplateReadsBackWithOurReaderAndXlrd)
{
    const QString path = Path(QStringLiteral("学生信息模板.xls"));
    QString error;
    ASSERT_TRUE(WriteStudentTemplate(path, error)) << error.toStdString();
    // The template's header must match the column names of the "学生信息" record kind, which has 14
    // columns.
    const QStringList columns = FindRecordKind(QStringLiteral("学生信息"))->ColumnNames();
    ASSERT_EQ(columns.size(), 14);

    QStringList names;
    ASSERT_TRUE(Workbook::SheetNames(path, names, error)) << error.toStdString();
    EXPECT_EQ(names, (QStringList {QStringLiteral("Sheet1"), QStringLiteral("Sheet2"), QStringLiteral("Sheet3")}));
    Workbook::Sheet sheet;
    ASSERT_TRUE(Workbook::ReadSheet(path, QStringLiteral("Sheet1"), sheet, error)) << error.toStdString();
    EXPECT_EQ(sheet.header, columns);
    // The template carries between three and five sample rows.
    ASSERT_GE(sheet.rows.size(), 3u);
    ASSERT_LE(sheet.rows.size(), 5u);
    const std::vector<RecordColumn>& kinds = FindRecordKind(QStringLiteral("学生信息"))->columns;
    for (const Row& row : sheet.rows) {
        ASSERT_EQ(row.size(), 14u);
        for (size_t c = 0; c < row.size(); ++c) {
            SCOPED_TRACE(columns[static_cast<qsizetype>(c)].toStdString());
            // Integer and Date columns are expected as those cell kinds. Every other column type
            // is expected as Text.
            const Cell::Type want = kinds[c].type == ColumnType::Integer ? Cell::Integer
                : kinds[c].type == ColumnType::Date                      ? Cell::Date
                                                                         : Cell::Text;
            EXPECT_EQ(row[c].type, want) << Describe(row[c]);
        }
        // Column 3 holds one of the two allowed values, "男" or "女".
        EXPECT_TRUE(row[3].text == u"男" || row[3].text == u"女");
    }
    for (const QString& empty : {QStringLiteral("Sheet2"), QStringLiteral("Sheet3")}) {
        ASSERT_TRUE(Workbook::ReadSheet(path, empty, sheet, error)) << error.toStdString();
        EXPECT_TRUE(sheet.header.isEmpty());
        EXPECT_TRUE(sheet.rows.empty());
    }

    QByteArray output;
    QString failure;
    // The dump script reads the .xls template with xlrd, a reader that shares no code with ours.
    ASSERT_TRUE(RunPython(QStringLiteral("dump_workbook.py"), {path}, output, failure)) << failure.toStdString();
    const QJsonObject dump = QJsonDocument::fromJson(output).object();
    EXPECT_EQ(dump[QStringLiteral("names")].toVariant().toStringList(), names);
    const QJsonArray rows = dump[QStringLiteral("sheets")][QStringLiteral("Sheet1")].toArray();
    // At least the header and three rows are needed for the index reads below.
    ASSERT_GE(rows.size(), 4);
    QStringList header;
    // Each dumped cell is a pair of [kind, value], so element 1 holds the header name.
    for (const QJsonValue cell : rows[0].toArray())
        header.append(cell.toArray()[1].toString());
    EXPECT_EQ(header, columns);
    const QJsonArray first = rows[1].toArray();
    EXPECT_EQ(first[0].toArray()[0].toString(), QStringLiteral("int")); // 班级
    EXPECT_EQ(first[2].toArray()[0].toString(), QStringLiteral("int")); // 学号
    EXPECT_EQ(first[4].toArray()[0].toString(), QStringLiteral("date")); // 出生日期
    EXPECT_EQ(first[12].toArray()[0].toString(), QStringLiteral("text")) // 联系方式
        << QJsonDocument(first).toJson().toStdString();
    EXPECT_TRUE(dump[QStringLiteral("sheets")][QStringLiteral("Sheet2")].toArray().isEmpty());
    EXPECT_TRUE(dump[QStringLiteral("sheets")][QStringLiteral("Sheet3")].toArray().isEmpty());
}

// A sheet as dump_workbook.py shows it: rows of [type, value], the header as the first row,
// without the empty cells a row ends in.
QJsonArray Dumped(const Workbook::Sheet& sheet)
{
    // Drops empty cells from the end of a row. A row of only empty cells becomes [], which matches
    // the dump script's form.
    auto trimmed = [](QJsonArray row) {
        while (!row.isEmpty() && row.last().toArray()[0].toString() == u"empty")
            row.removeLast();
        return row;
    };
    QJsonArray rows;
    QJsonArray header;
    // An empty header name becomes an empty entry, so the positions of the names after it stay
    // correct.
    for (const QString& name : sheet.header)
        header.append(name.isEmpty() ? QJsonArray {QStringLiteral("empty"), QJsonValue()}
                                     : QJsonArray {QStringLiteral("text"), name});
    rows.append(trimmed(header));
    for (const Row& row : sheet.rows) {
        QJsonArray cells;
        for (const Cell& cell : row) {
            switch (cell.type) {
            case Cell::Empty:
                cells.append(QJsonArray {QStringLiteral("empty"), QJsonValue()});
                break;
            case Cell::Text:
                cells.append(QJsonArray {QStringLiteral("text"), cell.text});
                break;
            case Cell::Integer:
                cells.append(QJsonArray {QStringLiteral("int"), cell.integer});
                break;
            case Cell::Number:
                cells.append(QJsonArray {QStringLiteral("float"), cell.number});
                break;
            case Cell::Date:
                // The date is written without milliseconds or a zone, in the same form the dump
                // script gives.
                cells.append(
                    QJsonArray {QStringLiteral("date"), cell.date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))});
                break;
            }
        }
        rows.append(trimmed(cells));
    }
    return rows;
}

// Trims the dump script's rows the same way Dumped trims ours. Any empty cells a reader leaves at
// the end of a row then do not affect the comparison.
QJsonArray TrimmedRows(const QJsonArray& rows)
{
    QJsonArray out;
    for (const QJsonValue& value : rows) {
        QJsonArray row = value.toArray();
        while (!row.isEmpty() && row.last().toArray()[0].toString() == u"empty")
            row.removeLast();
        out.append(row);
    }
    return out;
}

// Shapes of real files that were read wrong: the extension element that shares workbookPr's
// name, line ends written literally, UTF-16 parts without a byte-order mark, shared-string cells
// with no value. openpyxl reads them all; we must read what it reads.
TEST_F(XlsxTest, ReadsRealWorldShapesAsOpenpyxlDoes)
{
    // The same comparison is made for four fixtures, one for each shape named above.
    for (const char* name : {"x15-1904.xlsx", "line-ends.xlsx", "utf16.xlsx", "empty-shared.xlsx"}) {
        SCOPED_TRACE(name);
        const QString path = Fixture(QString::fromUtf8(name));
        QByteArray output;
        QString failure;
        ASSERT_TRUE(RunPython(QStringLiteral("dump_workbook.py"), {path}, output, failure)) << failure.toStdString();
        const QJsonObject dump = QJsonDocument::fromJson(output).object();
        QStringList names;
        QString error;
        ASSERT_TRUE(Workbook::SheetNames(path, names, error)) << error.toStdString();
        // Sheet names, and their order, must match openpyxl's.
        EXPECT_EQ(names, dump[QStringLiteral("names")].toVariant().toStringList());
        for (const QString& sheetName : names) {
            Workbook::Sheet sheet;
            ASSERT_TRUE(Workbook::ReadSheet(path, sheetName, sheet, error)) << error.toStdString();
            // On failure, our side is printed as JSON so it can be set against the script's
            // output.
            EXPECT_EQ(Dumped(sheet), TrimmedRows(dump[QStringLiteral("sheets")][sheetName].toArray()))
                << QJsonDocument(Dumped(sheet)).toJson().toStdString();
        }
    }
    // What the comparison stands for, said outright.
    Workbook::Sheet sheet;
    QString error;
    // The exact values these fixtures must give, written out independently of openpyxl.
    ASSERT_TRUE(Workbook::ReadSheet(Fixture(QStringLiteral("x15-1904.xlsx")), QStringLiteral("Sheet1"), sheet, error));
    EXPECT_TRUE(SameRows({{Day(At(1904, 1, 2)), Day(At(1904, 1, 2, 6)), Day(At(2013, 7, 7))}}, sheet.rows));
    ASSERT_TRUE(Workbook::ReadSheet(Fixture(QStringLiteral("line-ends.xlsx")), QStringLiteral("Sheet1"), sheet, error));
    EXPECT_TRUE(SameRows({{Text(QStringLiteral("甲\n乙")), Text(QStringLiteral("丙\n丁")),
                           Text(QStringLiteral("戊\r己")), Text(QStringLiteral("庚\n辛\n壬"))}},
                         sheet.rows));
}

// Files other readers refuse, read as Excel shows them: Strict Open XML, ISO values in t="d"
// cells (a time alone is a time of day, a duration its number of days), zip entry names with
// backslashes, and Excel's 29 February 1900, which no date holds and which reads as the text
// Excel shows (openpyxl and xlrd make it 28 February, the day before).
TEST_F(XlsxTest, ReadsWhatOtherReadersRefuse)
{
    const struct
    {
        const char* file;
        const char* sheet;
        QStringList header;
        std::vector<Row> rows;
    } cases[] = {
        {"strict.xlsx",
         "学生",
         {QStringLiteral("姓名"), QStringLiteral("生日")},
         {{Text(QStringLiteral("张三")), Day(At(2010, 5, 6)), Num(95.5)}}},
        {"iso-values.xlsx",
         "Sheet1",
         {QStringLiteral("值")},
         {{Day(At(2021, 3, 4, 5, 6, 7)), Day(At(2021, 3, 4)), Day(At(1899, 12, 30, 10, 30)),
           Day(At(1899, 12, 30, 10, 30)), Num(11.0 / 1440), Num(1.25), Num(-0.25), Int(2)}}},
        {"backslash.xlsx", "Sheet1", {QStringLiteral("姓名")}, {{Text(QStringLiteral("李四"))}}},
        {"leap1900.xlsx",
         "Sheet1",
         {QStringLiteral("日期")},
         {{Day(At(1900, 2, 28)), Text(QStringLiteral("1900-02-29")), Text(QStringLiteral("1900-02-29 12:00:00")),
           Day(At(1900, 3, 1))}}},
    };
    // SCOPED_TRACE names the file. The header and rows must match the values in the table above.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Workbook::Sheet sheet;
        QString error;
        ASSERT_TRUE(Workbook::ReadSheet(Fixture(QString::fromUtf8(c.file)), QString::fromUtf8(c.sheet), sheet, error))
            << error.toStdString();
        EXPECT_EQ(sheet.header, c.header);
        EXPECT_TRUE(SameRows(c.rows, sheet.rows));
    }
}

// Which of two parts of one name a program reads is anyone's guess: the file is damaged.
TEST_F(XlsxTest, PartsNamedTwiceAreRefused)
{
    // Each fixture holds one part under two names. The names are the same exactly, differ only in
    // case, or differ only in a slash.
    for (const char* name : {"duplicate-exact.xlsx", "duplicate-case.xlsx", "duplicate-slash.xlsx"}) {
        SCOPED_TRACE(name);
        QStringList names;
        QString error;
        EXPECT_FALSE(Workbook::SheetNames(Fixture(QString::fromUtf8(name)), names, error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(name))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("同名"))) << error.toStdString();
        // Searching for "heet1.xml" matches the part name whatever the case of its first letter,
        // such as "Sheet1.xml" or "sheet1.xml".
        EXPECT_TRUE(error.contains(QStringLiteral("heet1.xml"))) << error.toStdString();
    }
}

// Small files that unfold into more than any workbook holds are refused, each naming the limit
// it met; a duration in months has no number of days and is an error naming the cell.
TEST_F(XlsxTest, HostileShapesAreRefusedNamingTheirLimit)
{
    const struct
    {
        const char* file;
        std::vector<const char*> mentions;
    } cases[] = {
        {"deep.xlsx", {"256", "嵌套"}},
        {"many-strings.xlsx", {"共享文本超过", "上限"}},
        {"many-cells.xlsx", {"单元格超过", "上限"}},
        {"many-styles.xlsx", {"1048576", "上限"}},
        {"many-sheets.xlsx", {"65536", "上限"}},
        {"iso-months.xlsx", {"Sheet1!B3", "P1M"}},
    };
    // Every case asks for Sheet1. The error names the file and the mentions, and sheet.rows stays
    // empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Workbook::Sheet sheet;
        QString error;
        EXPECT_FALSE(Workbook::ReadSheet(Fixture(QString::fromUtf8(c.file)), QStringLiteral("Sheet1"), sheet, error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.file))) << error.toStdString();
        for (const char* mention : c.mentions)
            EXPECT_TRUE(error.contains(QString::fromUtf8(mention))) << error.toStdString();
        EXPECT_TRUE(sheet.rows.empty());
    }
}

// A row as wide as a sheet goes makes the next row as wide (rows of a table are alike), but
// not every row after it: memory follows the cells there are.
TEST_F(XlsxTest, AWideRowDoesNotWidenEveryRowAfterIt)
{
    Workbook::Sheet sheet;
    QString error;
    ASSERT_TRUE(
        Workbook::ReadSheet(Fixture(QStringLiteral("wide-then-narrow.xlsx")), QStringLiteral("Sheet1"), sheet, error))
        << error.toStdString();
    // The header fills all 16384 columns.
    EXPECT_EQ(sheet.header.size(), 16384);
    ASSERT_EQ(sheet.rows.size(), 2000u);
    // The capacity bound is 16384 + 2 × 2000 = 20384. That leaves room for one row kept at full
    // width plus about two slots for each of the 2000 one-cell rows. Widening every row would
    // exceed it many times over.
    size_t capacity = 0;
    for (const Row& row : sheet.rows) {
        ASSERT_EQ(row.size(), 1u);
        capacity += row.capacity();
    }
    EXPECT_LT(capacity, 16384u + 2 * 2000u);
    // The last of the 2000 rows holds 2001. This confirms the rows after the wide one are read
    // correctly and not just sized.
    EXPECT_TRUE(SameCell(sheet.rows.back()[0], Int(2001)));
}

// A workbook may have many sheets; a refusal names the first ten and how many more there are.
TEST_F(XlsxTest, RefusalsListTheFirstSheetsOnly)
{
    Workbook::Sheet sheet;
    QString error;
    // "Sheet1" is not among the 30 sheets, so the read fails and lists the sheets it found.
    EXPECT_FALSE(
        Workbook::ReadSheet(Fixture(QStringLiteral("thirty-sheets.xlsx")), QStringLiteral("Sheet1"), sheet, error));
    // Ten names are listed in file order, followed by the count of the other 20, so 10 + 20 = 30.
    EXPECT_TRUE(error.contains(
        QStringLiteral("第1周、第2周、第3周、第4周、第5周、第6周、第7周、第8周、第9周、第10周，另有 20 个")))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("第11周"))) << error.toStdString();
}

// "_xHHHH_" escapes decode left to right, as Excel decodes them; "_x005F_" is an underscore.
TEST(XlsxTextTest, EscapesDecodeAsExcelDoes)
{
    // Lowercase hex digits decode. "_x005F_" is an escaped underscore, so the "x0041_" after it
    // stays literal. An uppercase X, a non-hex digit, or a missing closing underscore leaves the
    // text as it is. In "__x0041_" the first underscore is plain. Two surrogate escapes combine
    // into one emoji.
    const std::pair<const char*, QString> cases[] = {
        {"_x0041_", QStringLiteral("A")},
        {"_x004a_", QStringLiteral("J")},
        {"_x005F_x0041_", QStringLiteral("_x0041_")},
        {"a_x0042__x0043_d", QStringLiteral("aBCd")},
        {"_x000D__x000A_", QStringLiteral("\r\n")},
        {"_xD83D__xDE00_", QStringLiteral("😀")},
        {"_X0041_", QStringLiteral("_X0041_")},
        {"_x00G1_", QStringLiteral("_x00G1_")},
        {"_x0041", QStringLiteral("_x0041")},
        {"__x0041_", QStringLiteral("_A")},
        {"_x_x0041_", QStringLiteral("_xA")},
    };
    // DecodeText is applied to each stored form on its own, and the result must equal the shown
    // text exactly.
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(XlsxSheetParser::DecodeText(stored), shown) << stored;
}

} // namespace
