/*
 * Tests the .xls reader and writer in three ways: a round trip through our own code, a read of our
 * output by Python's xlrd, and reads of fixture files that make_fixtures.py builds with Python.
 * The fixtures are made once per suite in a shared temporary folder; every test that reads them
 * first asserts s_fixturesMade. Each test also gets its own m_dir for the files it writes.
 * Expected sheets are TestSheet values, which SourceOf turns into writer sources, and what is read
 * back is compared cell by cell with ExpectRows, Same and Describe.
 */
#include "DateText.h"
#include "Workbook.h"
#include "XlsReader.h"
#include "XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace {

using Workbook::Cell;
using Workbook::Row;

QString TestDataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("LUMORA_TEST_DATA");
    // An empty or unset variable both fall back to the folder of this source file.
    return fromEnvironment.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() : fromEnvironment;
}

// Debian's interpreter, which has xlrd and xlwt (another python may come first on PATH).
bool RunPython(const QString& script, const QStringList& arguments, QByteArray& output)
{
    QProcess process;
    // Scripts live in the xls folder of the test data, and the interpreter is called by its full
    // path.
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList {TestDataDir() + QStringLiteral("/xls/") + script} + arguments);
    // A timeout after 120 seconds, a crash or a nonzero exit all count as failure. ADD_FAILURE
    // records it without returning, so the caller decides whether to stop by checking the bool.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << script.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    output = process.readAllStandardOutput();
    return true;
}

QDateTime Day(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    // Dates are built as calendar values, the same form the reader gives back, so Same can compare
    // them with ==.
    return DateText::CalendarValue(QDate(y, m, d), QTime(hh, mm, ss));
}

// Cells made here rather than by the Cell factories, which live with the module's functions.
Cell T(const QString& text)
{
    Cell cell;
    cell.type = Cell::Text;
    cell.text = text;
    return cell;
}
Cell I(qint64 value)
{
    Cell cell;
    cell.type = Cell::Integer;
    cell.integer = value;
    return cell;
}
Cell N(double value)
{
    Cell cell;
    cell.type = Cell::Number;
    cell.number = value;
    return cell;
}
Cell D(const QDateTime& value)
{
    Cell cell;
    cell.type = Cell::Date;
    cell.date = value;
    return cell;
}
// A default Cell, used for cells expected to be empty and for cells past the end of a row.
const Cell E;

std::string Describe(const Cell& cell)
{
    switch (cell.type) {
    case Cell::Empty:
        return "empty";
    case Cell::Text:
        // Only the first 40 characters are printed; the length is printed too, so two long texts
        // that differ only further on can still be told apart.
        return "text \"" + cell.text.left(40).toStdString() + "\" (" + std::to_string(cell.text.size()) + " chars)";
    case Cell::Integer:
        return "integer " + std::to_string(cell.integer);
    case Cell::Number:
        // 17 significant digits are enough to print any double exactly, so two numbers that differ
        // only in their last bits still print differently.
        return "number " + QString::number(cell.number, 'g', 17).toStdString();
    case Cell::Date:
        return "date " + cell.date.toString(Qt::ISODateWithMs).toStdString();
    }
    // Reached only for a type value outside the enumeration.
    return "?";
}

bool Same(const Cell& a, const Cell& b)
{
    // Kinds must match first, so an Integer 1 and a Number 1.0 are different. Numbers are compared
    // with exact ==.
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

// Compares rows, a missing cell counting as empty.
void ExpectRows(const std::vector<Row>& expected, const std::vector<Row>& actual, const QString& where)
{
    // A difference in row count is reported, and the loop still runs to the longer list, so each
    // extra row also shows up cell by cell.
    EXPECT_EQ(expected.size(), actual.size()) << where.toStdString();
    for (size_t r = 0; r < std::max(expected.size(), actual.size()); ++r) {
        const Row none;
        const Row& want = r < expected.size() ? expected[r] : none;
        const Row& got = r < actual.size() ? actual[r] : none;
        for (size_t c = 0; c < std::max(want.size(), got.size()); ++c) {
            const Cell& a = c < want.size() ? want[c] : E;
            const Cell& b = c < got.size() ? got[c] : E;
            EXPECT_TRUE(Same(a, b)) << where.toStdString() << " row " << r << " column " << c << ": expected "
                                    << Describe(a) << ", got " << Describe(b);
        }
    }
}

struct TestSheet
{
    QString name;
    QStringList header;
    std::vector<Row> rows;
};

Workbook::SheetSource SourceOf(const TestSheet& sheet)
{
    // The position lives in a shared_ptr, so copies of the std::function advance one shared
    // counter. Rows are reached through a pointer, so the TestSheet must outlive every use of the
    // source.
    auto next = std::make_shared<size_t>(0);
    const std::vector<Row>* rows = &sheet.rows;
    return {sheet.name, sheet.header, [rows, next](Row& row) {
                if (*next >= rows->size())
                    return false;
                row = (*rows)[(*next)++];
                return true;
            }};
}

// A sheet of generated rows, for the limits.
Workbook::SheetSource Generated(const QString& name, int columns, int rows)
{
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header << QStringLiteral("列%1").arg(c + 1);
    // Whatever the column count, each row has one integer cell counting up from 0; three columns
    // give the header 列1, 列2, 列3.
    auto produced = std::make_shared<int>(0);
    return {name, header, [produced, rows](Row& row) {
                if (*produced >= rows)
                    return false;
                row = {I((*produced)++)};
                return true;
            }};
}

bool WriteSheets(const QString& path, const std::vector<TestSheet>& sheets, QString& error)
{
    std::vector<Workbook::SheetSource> sources;
    for (const TestSheet& sheet : sheets)
        sources.push_back(SourceOf(sheet));
    return XlsWriter::Write(path, sources, error);
}

// Three sheets covering every kind of cell, Chinese names, texts long enough to be continued
// in the shared string table, and enough distinct texts of varied length and width that
// strings split across CONTINUE records at many positions.
std::vector<TestSheet> SampleWorkbook()
{
    // 40,600 bytes in UTF-16, too long for one record, so it is continued across records.
    const QString longChinese = QStringLiteral("班主任工作手册").repeated(2900); // 20,300 UTF-16 characters
    const QString longLatin = QStringLiteral("Zoë Ångström ").repeated(700) + u'!'; // 9,101, one byte each
    TestSheet students {QStringLiteral("学生信息"),
                        {QStringLiteral("班级"), QStringLiteral("姓名"), QStringLiteral("学号"),
                         QStringLiteral("出生日期"), QStringLiteral("备注"), QStringLiteral("分数")},
                        {}};
    // The integers sit on both sides of -2^29 and 2^29 - 1 and go beyond them. The dates run from
    // 1900-03-01 to 9999-12-31. An empty row and a row of empty cells sit mid-sheet, followed by a
    // last row that holds text.
    students.rows = {
        {I(3), T(QStringLiteral("张三")), I(2015001), D(Day(2009, 3, 7)), T(longChinese), N(93.5)},
        {I(-7), T(QStringLiteral("O'Brien")), I(qint64(1) << 40), D(Day(2021, 9, 1, 7, 30, 15)), T(longLatin),
         N(-0.001)},
        {},
        {E, T(QStringLiteral("李四")), I(-(qint64(1) << 29)), D(Day(1900, 3, 1)), E, N(1e-300)},
        {I((qint64(1) << 29) - 1), T(QStringLiteral("王五")), I(-(qint64(1) << 29) - 1), D(Day(9999, 12, 31)), E,
         N(123456789.125)},
        {E, E, E, E, E, E},
        {T(QStringLiteral("末行")), E, E, E, T(QStringLiteral("张三"))},
    };
    TestSheet scores {QStringLiteral("成绩 表"), {QStringLiteral("序号"), QStringLiteral("评语")}, {}};
    // The word is picked by i % 3 and repeated 1 + i % 97 times before the number. For example, i
    // = 4 gives "评语" five times then "4" (11 characters), and i = 3 gives "comment " four times
    // then "3".
    for (int i = 0; i < 3000; ++i) {
        const QString word = i % 3 ? QStringLiteral("评语") : QStringLiteral("comment ");
        scores.rows.push_back({I(i), T(word.repeated(1 + i % 97) + QString::number(i))});
    }
    // A sheet with neither header nor rows.
    TestSheet empty {QStringLiteral("Sheet1"), {}, {}};
    return {students, scores, empty};
}

class XlsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The folder is created on the heap, so it lives exactly from suite setup to suite
        // teardown, and deleting it removes the fixtures.
        s_fixtures = new QTemporaryDir;
        QByteArray ignored;
        // A failure has already been recorded by RunPython; only the tests that need the fixtures
        // stop, by asserting this flag.
        s_fixturesMade = RunPython(QStringLiteral("make_fixtures.py"), {s_fixtures->path()}, ignored);
    }
    static void TearDownTestSuite()
    {
        delete s_fixtures;
        s_fixtures = nullptr;
    }

    static QString Fixture(const QString& name) { return s_fixtures->filePath(name); }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    static bool ReadOne(const QString& path, const QString& sheetName, Workbook::Sheet& sheet, QString& error)
    {
        XlsReader reader;
        // ReadSheet runs only after a successful Open, so error holds the message of whichever
        // step failed.
        return reader.Open(path, error) && reader.ReadSheet(sheetName, sheet, error);
    }

    QTemporaryDir m_dir;
    static QTemporaryDir* s_fixtures;
    static bool s_fixturesMade;
};

QTemporaryDir* XlsTest::s_fixtures = nullptr;
bool XlsTest::s_fixturesMade = false;

TEST_F(XlsTest, RoundTripKeepsEveryValueAndSheet)
{
    const std::vector<TestSheet> sheets = SampleWorkbook();
    const QString path = Path(QStringLiteral("样本.xls"));
    QString error;
    ASSERT_TRUE(WriteSheets(path, sheets, error)) << error.toStdString();

    XlsReader reader;
    ASSERT_TRUE(reader.Open(path, error)) << error.toStdString();
    EXPECT_EQ(reader.SheetNames(),
              (QStringList {QStringLiteral("学生信息"), QStringLiteral("成绩 表"), QStringLiteral("Sheet1")}));
    for (const TestSheet& written : sheets) {
        Workbook::Sheet sheet;
        ASSERT_TRUE(reader.ReadSheet(written.name, sheet, error)) << error.toStdString();
        EXPECT_EQ(sheet.name, written.name);
        EXPECT_EQ(sheet.header, written.header);
        std::vector<Row> expected = written.rows;
        // Trailing rows that are all empty are not read back, so they are trimmed from the
        // expectation; {} counts as all empty too. Empty rows in the middle stay.
        while (!expected.empty() && std::all_of(expected.back().begin(), expected.back().end(), [](const Cell& c) {
            return c.type == Cell::Empty;
        }))
            expected.pop_back();
        ExpectRows(expected, sheet.rows, written.name);
    }
}

TEST_F(XlsTest, ValuesBeyondTheFormatAreKeptAsText)
{
    const QString path = Path(QStringLiteral("边界.xls"));
    // 2^53 + 1 = 9007199254740993 is the first integer a double cannot hold, so it must come back
    // as text.
    const qint64 huge = (qint64(1) << 53) + 1;
    TestSheet sheet {
        QStringLiteral("Sheet1"), {QStringLiteral("值")}, {{I(huge)}, {D(Day(1899, 12, 31))}, {D(QDateTime())}}};
    QString error;
    ASSERT_TRUE(WriteSheets(path, {sheet}, error)) << error.toStdString();
    Workbook::Sheet read;
    ASSERT_TRUE(ReadOne(path, QStringLiteral("Sheet1"), read, error)) << error.toStdString();
    // Only two rows are expected. 1899-12-31 comes back as text, while the null QDateTime comes
    // back as nothing and is dropped with the trailing empty rows.
    ExpectRows({{T(QStringLiteral("9007199254740993"))}, {T(QStringLiteral("1899-12-31"))}}, read.rows, "Sheet1");
}

// xlrd is an independent reader: it must see the same values, dates and names.
TEST_F(XlsTest, OurFileReadsInXlrd)
{
    const std::vector<TestSheet> sheets = SampleWorkbook();
    const QString path = Path(QStringLiteral("xlrd.xls"));
    QString error;
    ASSERT_TRUE(WriteSheets(path, sheets, error)) << error.toStdString();
    QByteArray json;
    ASSERT_TRUE(RunPython(QStringLiteral("dump_with_xlrd.py"), {path}, json));
    // Each sheet is an object with a name and rows, and row 0 is the header.
    const QJsonArray read = QJsonDocument::fromJson(json).object().value(u"sheets").toArray();
    ASSERT_EQ(read.size(), qsizetype(sheets.size()));
    for (qsizetype s = 0; s < read.size(); ++s) {
        const TestSheet& written = sheets[size_t(s)];
        const QJsonObject sheet = read[s].toObject();
        EXPECT_EQ(sheet.value(u"name").toString(), written.name);
        const QJsonArray rows = sheet.value(u"rows").toArray();
        auto cellAt = [&](qsizetype r, qsizetype c) {
            const QJsonArray row = rows.at(r).toArray();
            // Cells past the end of an xlrd row count as empty.
            return c < row.size() ? row.at(c).toArray() : QJsonArray {QStringLiteral("empty")};
        };
        for (qsizetype c = 0; c < written.header.size(); ++c)
            EXPECT_EQ(cellAt(0, c), (QJsonArray {QStringLiteral("text"), written.header[c]}));
        for (size_t r = 0; r < written.rows.size(); ++r) {
            for (size_t c = 0; c < written.rows[r].size(); ++c) {
                const Cell& cell = written.rows[r][c];
                QJsonArray want;
                switch (cell.type) {
                case Cell::Empty:
                    want = {QStringLiteral("empty")};
                    break;
                case Cell::Text:
                    want = {QStringLiteral("text"), cell.text};
                    break;
                case Cell::Integer:
                    // xlrd gives every number as a double, so integers are compared as doubles.
                    want = {QStringLiteral("number"), double(cell.integer)};
                    break;
                case Cell::Number:
                    want = {QStringLiteral("number"), cell.number};
                    break;
                case Cell::Date:
                    want = {QStringLiteral("date"), cell.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
                    break;
                }
                // r + 1, because row 0 of the dump is the header.
                EXPECT_EQ(cellAt(qsizetype(r) + 1, qsizetype(c)), want)
                    << written.name.toStdString() << " row " << r + 1 << " column " << c;
            }
        }
    }
}

TEST_F(XlsTest, ReadsXlwtWorkbook)
{
    ASSERT_TRUE(s_fixturesMade);
    XlsReader reader;
    QString error;
    ASSERT_TRUE(reader.Open(Fixture(QStringLiteral("xlwt_values.xls")), error)) << error.toStdString();
    EXPECT_EQ(reader.SheetNames(), (QStringList {QStringLiteral("Sheet1"), QStringLiteral("学生 名单")}));
    Workbook::Sheet sheet;
    ASSERT_TRUE(reader.ReadSheet(QStringLiteral("Sheet1"), sheet, error)) << error.toStdString();
    EXPECT_EQ(
        sheet.header,
        (QStringList {QStringLiteral("姓名"), QStringLiteral("学号"), QStringLiteral("出生日期"),
                      QStringLiteral("身高"), QStringLiteral("备注"), QStringLiteral("布尔"), QStringLiteral("时刻")}));
    const QString longText = QStringLiteral("长文本").repeated(3000) + QStringLiteral("end");
    // Booleans read as the integers 1 and 0, and the empty middle row is kept.
    ExpectRows({{T(QStringLiteral("张三")), I(20150307), D(Day(2009, 3, 7)), N(1.62), T(longText), I(1),
                 D(Day(2021, 9, 1, 7, 30, 15))},
                {},
                {T(QStringLiteral("Zoë")), I(-42), E, N(1e15 + 0.5), E, I(0)}},
               sheet.rows, "xlwt Sheet1");
    ASSERT_TRUE(reader.ReadSheet(QStringLiteral("学生 名单"), sheet, error)) << error.toStdString();
    EXPECT_EQ(sheet.header, QStringList {QStringLiteral("班级")});
    ExpectRows({{I(3)}}, sheet.rows, "xlwt 学生 名单");
}

// A number is a date when its cell format shows a date or a time of day, whatever the format's id.
TEST_F(XlsTest, DatesFollowTheCellFormat)
{
    ASSERT_TRUE(s_fixturesMade);
    // Each format code is paired with whether its number must read as a date. A quoted or
    // backslashed d is literal text and makes no date, while bracketed prefixes such as [$-804]
    // and elapsed hours [h] keep the date or time.
    const std::map<QString, bool> isDate = {
        {QStringLiteral("yyyy\"年\"m\"月\"d\"日\""), true},
        {QStringLiteral("m/d"), true},
        {QStringLiteral("d-mmm"), true},
        {QStringLiteral("[$-804]yyyy/m/d"), true},
        {QStringLiteral("mmm-yy"), true},
        {QStringLiteral("h:mm"), true},
        {QStringLiteral("mm:ss"), true},
        {QStringLiteral("[h]:mm:ss"), true},
        {QStringLiteral("0.00"), false},
        {QStringLiteral("\"dd\"0"), false},
        {QStringLiteral("General"), false},
        {QStringLiteral("h:mm AM/PM"), true},
        {QStringLiteral("0.00E+00"), false},
        {QStringLiteral("\\d0"), false},
        {QStringLiteral("hh\"时\"mm\"分\""), true},
        {QStringLiteral("[Red]0.00"), false},
        {QStringLiteral("0\" 天\""), false},
        {QStringLiteral("@"), false},
    };
    Workbook::Sheet sheet;
    QString error;
    ASSERT_TRUE(ReadOne(Fixture(QStringLiteral("xlwt_formats.xls")), QStringLiteral("Sheet1"), sheet, error))
        << error.toStdString();
    // One row per format: column 0 holds the code as text, column 1 the value.
    ASSERT_EQ(sheet.rows.size(), isDate.size());
    for (const Row& row : sheet.rows) {
        ASSERT_EQ(row.size(), 2u);
        const QString code = row[0].text;
        ASSERT_TRUE(isDate.count(code)) << code.toStdString();
        if (isDate.at(code))
            EXPECT_TRUE(Same(row[1], D(Day(2023, 3, 15, 6)))) << code.toStdString() << ": " << Describe(row[1]);
        else
            EXPECT_TRUE(Same(row[1], N(45000.25))) << code.toStdString() << ": " << Describe(row[1]);
    }
}

TEST_F(XlsTest, ReadsRecordsXlwtDoesNotWrite)
{
    ASSERT_TRUE(s_fixturesMade);
    Workbook::Sheet sheet;
    QString error;
    ASSERT_TRUE(ReadOne(Fixture(QStringLiteral("records.xls")), QStringLiteral("Sheet1"), sheet, error))
        << error.toStdString();
    ExpectRows({{T(QStringLiteral("王小明")), T(QStringLiteral("rich"))}, {I(1234), N(12.34), N(2.5)}}, sheet.rows,
               "records");
    ASSERT_TRUE(ReadOne(Fixture(QStringLiteral("dates_1904.xls")), QStringLiteral("Sheet1"), sheet, error))
        << error.toStdString();
    ExpectRows({{D(Day(2009, 3, 7))}}, sheet.rows, "1904");
}

// Formula cells read as their cached results. xlwt saves every formula with the marker for
// an empty text, which is also what Excel saves for a formula that shows nothing.
TEST_F(XlsTest, FormulaCellsReadAsTheirCachedResults)
{
    ASSERT_TRUE(s_fixturesMade);
    Workbook::Sheet sheet;
    QString error;
    ASSERT_TRUE(ReadOne(Fixture(QStringLiteral("formulas.xls")), QStringLiteral("Sheet1"), sheet, error))
        << error.toStdString();
    // Cells with an empty cached result read as empty, and the fourth row has none at all.
    ExpectRows({{E, E, I(2)}, {E, E, T(QStringLiteral("公式文字"))}, {E, E, I(1)}, {}, {E, E, D(Day(2009, 3, 7))}},
               sheet.rows, "formulas");
}

TEST_F(XlsTest, FormulaWithoutUsableResultIsAnErrorNamingTheCell)
{
    ASSERT_TRUE(s_fixturesMade);
    const struct
    {
        const char* file;
        const char* cell;
        const char* detail;
    } cases[] = {
        {"formula_error.xls", "Sheet1!C3", "#DIV/0!"},
        {"formula_no_result.xls", "Sheet1!C4", "没有保存"},
        {"formula_unknown_result.xls", "Sheet1!C2", "没有保存"},
    };
    // Each error must name the cell, give the cause and name the file.
    for (const auto& c : cases) {
        Workbook::Sheet sheet;
        QString error;
        EXPECT_FALSE(ReadOne(Fixture(QString::fromUtf8(c.file)), QStringLiteral("Sheet1"), sheet, error)) << c.file;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.cell))) << c.file << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.detail))) << c.file << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.file))) << error.toStdString();
    }
}

TEST_F(XlsTest, RejectsWhatIsNotAnExcel97Workbook)
{
    ASSERT_TRUE(s_fixturesMade);
    QString error;
    const QString ours = Path(QStringLiteral("ours.xls"));
    ASSERT_TRUE(WriteSheets(ours, SampleWorkbook(), error)) << error.toStdString();
    QFile source(ours);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();

    auto makeFile = [&](const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // The generator is seeded with 7, so the noise is the same on every run.
    QByteArray noise(4096, '\0');
    QRandomGenerator generator(7);
    for (char& byte : noise)
        byte = char(generator.bounded(256));

    // The truncated copies keep a quarter, a half, and all but the last 700 bytes of a valid file;
    // each must be called damaged (损坏) rather than not a workbook.
    const struct
    {
        QString path;
        QString expected;
    } cases[] = {
        {makeFile(QStringLiteral("noise.xls"), noise), QStringLiteral("不是 Excel 97-2003 工作簿")},
        {makeFile(QStringLiteral("text.xls"), "班级,姓名\n1,张三\n"), QStringLiteral("不是 Excel 97-2003 工作簿")},
        {makeFile(QStringLiteral("empty.xls"), {}), QStringLiteral("不是 Excel 97-2003 工作簿")},
        {makeFile(QStringLiteral("quarter.xls"), whole.left(whole.size() / 4)), QStringLiteral("损坏")},
        {makeFile(QStringLiteral("half.xls"), whole.left(whole.size() / 2)), QStringLiteral("损坏")},
        {makeFile(QStringLiteral("most.xls"), whole.left(whole.size() - 700)), QStringLiteral("损坏")},
        {Fixture(QStringLiteral("really_xlsx.xls")), QStringLiteral("不是 Excel 97-2003 文件")},
        {Fixture(QStringLiteral("biff5_version.xls")), QStringLiteral("太旧")},
        {Fixture(QStringLiteral("word_like.xls")), QStringLiteral("不是 Excel 工作簿")},
        {Path(QStringLiteral("missing.xls")), QStringLiteral("不存在")},
    };
    for (const auto& c : cases) {
        XlsReader reader;
        // Every sheet is read after Open, so the failure may come at opening or at any sheet; ok
        // ends false in either case.
        bool ok = reader.Open(c.path, error);
        for (const QString& name : reader.SheetNames()) {
            Workbook::Sheet sheet;
            ok = ok && reader.ReadSheet(name, sheet, error);
        }
        const std::string name = QFileInfo(c.path).fileName().toStdString();
        EXPECT_FALSE(ok) << name;
        EXPECT_TRUE(error.contains(c.expected)) << name << ": " << error.toStdString();
        // Every message must also name the file.
        EXPECT_TRUE(error.contains(QFileInfo(c.path).fileName())) << error.toStdString();
    }
}

TEST_F(XlsTest, MissingSheetListsTheSheetsFound)
{
    const QString path = Path(QStringLiteral("sheets.xls"));
    QString error;
    ASSERT_TRUE(WriteSheets(path, SampleWorkbook(), error)) << error.toStdString();
    Workbook::Sheet sheet;
    EXPECT_FALSE(ReadOne(path, QStringLiteral("班级"), sheet, error));
    // The message quotes the missing name and lists the sheets found, joined with 、.
    EXPECT_TRUE(error.contains(QStringLiteral("“班级”"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("学生信息、成绩 表、Sheet1"))) << error.toStdString();
    // Sheet names are found regardless of case: "sheet1" finds Sheet1.
    EXPECT_TRUE(ReadOne(path, QStringLiteral("sheet1"), sheet, error)) << error.toStdString();
}

TEST_F(XlsTest, RefusesWhatTheFormatCannotHoldAndLeavesNoFile)
{
    // One character beyond the 32,767 a text may hold.
    const QString tooLong(32768, u'字');
    const struct
    {
        const char* what;
        std::function<Workbook::SheetSource()> sheet;
        QString expected;
    } cases[] = {
        {"65,536 rows below the header", [] { return Generated(QStringLiteral("大表"), 1, 65536); },
         QStringLiteral("65,536 行")},
        {"257 columns", [] { return Generated(QStringLiteral("宽表"), 257, 1); }, QStringLiteral("256 列")},
        {"a cell in column 257",
         [] {
             // Rows from Generated are replaced by one row of 257 cells with only the last filled,
             // so a single cell in column 257 is enough to be refused.
             auto sheet = Generated(QStringLiteral("宽行"), 1, 0);
             sheet.nextRow = [done = false](Row& row) mutable {
                 if (std::exchange(done, true))
                     return false;
                 row.assign(257, E);
                 row[256] = I(1);
                 return true;
             };
             return sheet;
         },
         QStringLiteral("256 列")},
        {"text beyond 32,767 characters",
         [&] {
             // The over-long text is in the header, so the error names cell 长文!A1.
             auto sheet = Generated(QStringLiteral("长文"), 1, 0);
             sheet.header = QStringList {tooLong};
             return sheet;
         },
         QStringLiteral("长文!A1")},
    };
    for (const auto& c : cases) {
        // Each case writes over an existing file. After the refusal that file must keep its old
        // content, and the folder must hold no other file, hidden part files included.
        const QString path = Path(QStringLiteral("existing.xls"));
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("old content");
        existing.close();

        QString error;
        EXPECT_FALSE(XlsWriter::Write(path, {c.sheet()}, error)) << c.what;
        EXPECT_TRUE(error.contains(c.expected)) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("existing.xls"))) << error.toStdString();
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        EXPECT_EQ(existing.readAll(), QByteArray("old content")) << c.what;
        existing.close();
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList {QStringLiteral("existing.xls")})
            << c.what;
    }
    // The largest sheet the format holds is written.
    QString error;
    // 65,535 rows below the header plus the header make 65,536 rows, which the format holds, while
    // one more row is refused above.
    EXPECT_TRUE(
        XlsWriter::Write(Path(QStringLiteral("full.xls")), {Generated(QStringLiteral("满表"), 256, 65535)}, error))
        << error.toStdString();
    // The error for a folder that does not exist must still name the file.
    EXPECT_FALSE(
        XlsWriter::Write(Path(QStringLiteral("no/such/folder/x.xls")), {Generated(QStringLiteral("S"), 1, 1)}, error));
    EXPECT_TRUE(error.contains(QStringLiteral("x.xls"))) << error.toStdString();
}

// The module's functions reach these classes by the extension.
TEST_F(XlsTest, WorkbookFunctionsWriteAndReadXls)
{
    // The .xls extension is what routes the Workbook functions to XlsReader and XlsWriter.
    const QString path = Path(QStringLiteral("导出.xls"));
    TestSheet sheet {
        QStringLiteral("Sheet1"), {QStringLiteral("班级"), QStringLiteral("出生日期")}, {{I(3), D(Day(2009, 3, 7))}}};
    QString error;
    ASSERT_TRUE(Workbook::WriteWorkbook(path, {SourceOf(sheet)}, error)) << error.toStdString();
    QStringList names;
    ASSERT_TRUE(Workbook::SheetNames(path, names, error)) << error.toStdString();
    EXPECT_EQ(names, QStringList {QStringLiteral("Sheet1")});
    Workbook::Sheet read;
    ASSERT_TRUE(Workbook::ReadSheet(path, QStringLiteral("Sheet1"), read, error)) << error.toStdString();
    EXPECT_EQ(read.header, sheet.header);
    ExpectRows(sheet.rows, read.rows, "Workbook::ReadSheet");
}

// A BIFF8 workbook is read whatever case its stream's name is in, "Book" included: what it
// holds is told by its first record, not by its name.
TEST_F(XlsTest, ReadsBiff8WhateverItsStreamIsCalled)
{
    ASSERT_TRUE(s_fixturesMade);
    Workbook::Sheet expected;
    QString error;
    ASSERT_TRUE(ReadOne(Fixture(QStringLiteral("xlwt_values.xls")), QStringLiteral("Sheet1"), expected, error))
        << error.toStdString();
    // These fixtures hold the same workbook as xlwt_values.xls under other stream names, so they
    // must read the same as it does.
    for (const char* name : {"book_stream.xls", "book_upper.xls", "workbook_lower.xls"}) {
        Workbook::Sheet sheet;
        ASSERT_TRUE(Workbook::ReadSheet(Fixture(QString::fromUtf8(name)), QStringLiteral("Sheet1"), sheet, error))
            << name << ": " << error.toStdString();
        EXPECT_EQ(sheet.header, expected.header) << name;
        ExpectRows(expected.rows, sheet.rows, QString::fromUtf8(name));
    }
}

// Excel 2.x to 5.0/95 workbooks are too old, whatever their name or container says.
TEST_F(XlsTest, EveryOldVersionIsTooOld)
{
    ASSERT_TRUE(s_fixturesMade);
    for (const char* name : {"biff2.xls", "biff3.xls", "biff4.xls", "biff5_workbook.xls", "biff5_book.xls"}) {
        for (const QString& extension : {QStringLiteral(".xls"), QStringLiteral(".xlsx")}) {
            // Each old fixture is copied under both extensions, so neither name nor extension may
            // change the verdict. The copy is removed first because QFile::copy does not overwrite
            // an existing file.
            const QString path = Path(QFileInfo(QString::fromUtf8(name)).completeBaseName() + extension);
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(Fixture(QString::fromUtf8(name)), path));
            QStringList names;
            QString error;
            EXPECT_FALSE(Workbook::SheetNames(path, names, error));
            EXPECT_TRUE(error.contains(QStringLiteral("版本太旧")))
                << path.toStdString() << ": " << error.toStdString();
            EXPECT_TRUE(error.contains(QFileInfo(path).fileName())) << error.toStdString();
        }
        XlsReader reader;
        QString error;
        // XlsReader opened directly must refuse the same files.
        EXPECT_FALSE(reader.Open(Fixture(QString::fromUtf8(name)), error));
        EXPECT_TRUE(error.contains(QStringLiteral("版本太旧"))) << name << ": " << error.toStdString();
    }
}

// Records other writers shorten, read as xlrd reads them: an empty LABEL without its flags
// byte, a shared string continued after a CONTINUE that holds only its flags byte.
TEST_F(XlsTest, ReadsShortenedRecordsAsXlrdDoes)
{
    ASSERT_TRUE(s_fixturesMade);
    const QString path = Fixture(QStringLiteral("shortened.xls"));
    Workbook::Sheet sheet;
    QString error;
    ASSERT_TRUE(ReadOne(path, QStringLiteral("Sheet1"), sheet, error)) << error.toStdString();
    QByteArray json;
    ASSERT_TRUE(RunPython(QStringLiteral("dump_with_xlrd.py"), {path}, json));
    const QJsonArray rows
        = QJsonDocument::fromJson(json).object()[QStringLiteral("sheets")][0][QStringLiteral("rows")].toArray();
    // The header plus two rows; the loop skips the header and compares xlrd's row r with our row r
    // - 1.
    ASSERT_EQ(rows.size(), 3);
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QJsonArray want = rows[r].toArray();
        // A row of nothing but an empty text is no row here.
        const Row none;
        const Row& got = size_t(r - 1) < sheet.rows.size() ? sheet.rows[size_t(r - 1)] : none;
        for (qsizetype c = 0; c < want.size(); ++c) {
            const QJsonArray cell = want[c].toArray();
            // Anything that is not text is compared as an empty cell.
            const QString text = cell[0].toString() == u"text" ? cell[1].toString() : QString();
            const Cell& ours = size_t(c) < got.size() ? got[size_t(c)] : E;
            // xlrd keeps an empty text as text; a cell that shows nothing reads as empty here.
            EXPECT_TRUE(Same(ours, text.isEmpty() ? E : T(text)))
                << "row " << r << " column " << c << ": " << Describe(ours);
        }
    }
    // Only one row is read here: xlrd's other data row holds nothing but empty text.
    ExpectRows({{E, T(QStringLiteral("前")), T(QStringLiteral("abcdefghij")), T(QStringLiteral("后"))}}, sheet.rows,
               "shortened");
}

// Excel's 29 February 1900 never was: the serial reads as the text Excel shows, as it does
// from .xlsx, and the days around it as themselves.
TEST_F(XlsTest, Serial60ReadsAsTheTextExcelShows)
{
    ASSERT_TRUE(s_fixturesMade);
    Workbook::Sheet sheet;
    QString error;
    ASSERT_TRUE(Workbook::ReadSheet(Fixture(QStringLiteral("leap1900.xls")), QStringLiteral("Sheet1"), sheet, error))
        << error.toStdString();
    // Serials 59 and 61 read as the real days on either side of the missing one, while serial 60,
    // and 60 plus half a day, read as the texts Excel shows.
    ExpectRows({{D(Day(1900, 2, 28)), T(QStringLiteral("1900-02-29")), T(QStringLiteral("1900-02-29 12:00:00")),
                 D(Day(1900, 3, 1))}},
               sheet.rows, "leap1900");
}

} // namespace
