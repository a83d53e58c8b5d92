/*
 * Tests how RecordExchange moves records between a record database and Excel workbooks or pasted
 * tab-separated text: importing rows with type conversion, refusing bad input as a whole, asking
 * about identical rows, cancelling, and exporting. WriteSheets builds input workbooks through
 * Workbook::WriteWorkbook, whose sources pull one row per call. Records reads a table back as one
 * "|"-joined text per record, so expectations compare plain strings. ExchangeTest's SetUp gives
 * every test a fresh database holding the student and attendance tables. ImportTest and ExportTest
 * run each test once for .xls and once for .xlsx.
 */
#include "RecordExchange.h"

#include "DateText.h"
#include "RecordKinds.h"
#include "SheetCells.h"
#include "StudentTemplate.h"
#include "TabSeparatedText.h"
#include "TestSupport.h"
#include "Workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using RecordExchange::Result;
using Workbook::Cell;
using Workbook::Row;

// Looks up the student register's record kind by its table name and dereferences it. Tests use the
// kind for its create statement, column names and table name; Attendance below does the same for
// the attendance table.
const RecordKind& Students()
{
    return *FindRecordKind(QStringLiteral("学生信息"));
}

const RecordKind& Attendance()
{
    return *FindRecordKind(QStringLiteral("考勤管理"));
}

Cell T(const QString& text)
{
    return Cell::FromText(text);
}
Cell I(qint64 value)
{
    return Cell::FromInteger(value);
}
Cell N(double value)
{
    return Cell::FromNumber(value);
}
Cell D(int y, int m, int d)
{
    // The date goes through DateText::CalendarValue, so D cells hold the same calendar value the
    // exchange code works with, not a text.
    return Cell::FromDate(DateText::CalendarValue(QDate(y, m, d)));
}

// A sheet to write into a test workbook.
struct TestSheet
{
    // Written as the sheet's name, with header as its first row and rows below it.
    QString name;
    QStringList header;
    std::vector<Row> rows;
};

// Each sheet becomes a SheetSource whose callback hands out the next row on every call and returns
// false once the sheet's rows run out. next keeps one cursor per sheet, so each callback resumes
// where it stopped.
bool WriteSheets(const QString& path, const std::vector<TestSheet>& sheets)
{
    std::vector<size_t> next(sheets.size(), 0);
    std::vector<Workbook::SheetSource> sources;
    for (size_t s = 0; s < sheets.size(); ++s) {
        // s is captured by value because the loop variable moves on. next and sheets are captured
        // by reference, which holds because WriteWorkbook consumes the sources before this
        // function returns.
        sources.push_back({sheets[s].name, sheets[s].header, [&, s](Row& row) {
                               if (next[s] >= sheets[s].rows.size())
                                   return false;
                               row = sheets[s].rows[next[s]++];
                               return true;
                           }});
    }
    QString error;
    const bool ok = Workbook::WriteWorkbook(path, sources, error);
    // The failure is recorded here with the writer's message, and the bool is returned so callers
    // can stop with ASSERT_TRUE.
    EXPECT_TRUE(ok) << error;
    return ok;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // Returns an empty array when the file can't be opened, so a missing file compares as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Describe(const Result& result)
{
    // The names are indexed by the outcome's value in the order Done, Cancelled, Failed, giving
    // for instance "Failed (0 rows) …" in assertion messages.
    static const char* outcomes[] = {"Done", "Cancelled", "Failed"};
    return QStringLiteral("%1 (%2 rows) %3")
        .arg(QLatin1String(outcomes[result.outcome]), QString::number(result.rows), result.error);
}

// Each test gets a record database holding the student register and the attendance table.
class ExchangeTest : public DataTest
{
protected:
    void SetUp() override
    {
        // Every test gets a new database file, so records from earlier tests never leak in.
        m_database = NewDatabase(QStringLiteral("default.mdb"));
        Run(m_database, {Students().CreateStatement(), Attendance().CreateStatement()});
    }

    // The kind's records in stored order, each as its fields' texts joined by "|".
    QStringList Records(const RecordKind& kind, const QString& database = {}) const
    {
        DbConnection connection;
        // Reads this test's default database unless another path is given, which is how a copy is
        // compared with the original.
        EXPECT_TRUE(connection.OpenDatabaseFile(database.isEmpty() ? m_database : database, {}, false));
        DbRecordset records;
        records.Bind(connection);
        QStringList rows;
        // A failed select, such as a missing table, yields an empty list, and tests read that the
        // same as a table with no records.
        if (!records.Open(QStringLiteral("select * from [%1]").arg(kind.name)))
            return rows;
        // The loop stops at end of file or as soon as MoveNext reports failure.
        for (bool read = true; read && !records.AtEof(); read = records.MoveNext()) {
            QStringList fields;
            for (int i = 0; i < records.FieldCount(); ++i)
                fields << records.GetText(i);
            // For example "3|李雷|12|2015-3-7|病假|发烧"; a null field contributes whatever GetText
            // returns for it.
            rows << fields.join(u'|');
        }
        return rows;
    }

    // Appends count attendance records through the engine in one statement.
    void AddAttendance(int count)
    {
        // The recursive CTE numbers 1 to count, and each number i becomes one record with class i
        // % 12 + 1, name 学生i and number i, all on the same date and status with a null reason.
        // With count 3 the classes are 2, 3 and 4.
        Run(m_database,
            {QStringLiteral("insert into [考勤管理] with recursive n(i) as (select 1 union all select i + 1 from n "
                            "where i < %1) select i % 12 + 1, '学生' || i, i, '2015-03-07', '病假', null from n")
                 .arg(count)});
    }

    QStringList FilesInDirectory() const
    {
        // Hidden files are included so that a leftover temporary file would show up, and sorting
        // by name makes two listings comparable with ==.
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The database file under test; the paste test reassigns it to get a fresh table per case.
    QString m_database;
};

class ImportTest : public ExchangeTest, public ::testing::WithParamInterface<const char*>
{
protected:
    // The base name with this run's extension, e.g. "考勤" becomes 考勤.xls or 考勤.xlsx.
    QString Workbook(const QString& baseName) const { return PathOf(baseName + u'.' + QLatin1String(GetParam())); }
};

// A student number names one student of the semester: the template's students come in once, and
// a second import of them is refused as a whole, naming the first number taken and its student.
TEST_P(ImportTest, TemplateImportsItsSampleStudentsOnce)
{
    const QString path = Workbook(QStringLiteral("学生信息模板"));
    QString error;
    // The template holds four sample students, as the first import's row count shows.
    ASSERT_TRUE(WriteStudentTemplate(path, error)) << error;

    const QString first = QStringLiteral("3|张明轩|2023030101|男|2008-3-15|无|汉族|走读生|否|班长|篮球、书法|团员|"
                                         "13812345678|河北省保定市莲池区东风中路 126 号");
    const QString third = QStringLiteral("3|王浩然|2023030103|男|2007-11-5|无|汉族|住校生|是|体育委员|足球|群众|"
                                         "0312-5556677|河北省保定市清苑区清苑镇建设路 45 号");
    // The first import adds all four template rows; records 0 and 2 are checked in full, dates
    // unpadded as the database gives them back.
    Result result = RecordExchange::ImportRows(Students(), m_database, path);
    ASSERT_EQ(result.outcome, Result::Done) << Describe(result);
    EXPECT_EQ(result.rows, 4);
    QStringList records = Records(Students());
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0], first);
    EXPECT_EQ(records[2], third);

    // The same file again conflicts on the very first number. The cause counts the header as row
    // 1, so the first student is row 2, and error is the cause plus the import's nothing-imported
    // suffix.
    result = RecordExchange::ImportRows(Students(), m_database, path);
    EXPECT_EQ(result.outcome, Result::Failed) << Describe(result);
    EXPECT_EQ(
        result.cause,
        QStringLiteral("工作表“Sheet1”第 2 行的学号 2023030101 已经登记给了 3 班的张明轩，同一学期里学号不能重复"));
    EXPECT_EQ(result.error, result.cause + QStringLiteral("，没有导入任何记录。"));
    EXPECT_EQ(Records(Students()), records);
}

// Rows identical to records already there are counted, column for column as the grid shows them
// (an empty cell reads like an empty text, but an empty 学号 like no number), and asked about
// before anything is written.
TEST_P(ImportTest, IdenticalRowsAreAskedAboutFirst)
{
    // Two stored records: 韩梅梅's has number 0 and an empty-text reason.
    Run(m_database,
        {QStringLiteral("insert into [考勤管理] values (3, '李雷', 12, '2015-03-07', '病假', '发烧')"),
         QStringLiteral("insert into [考勤管理] values (3, '韩梅梅', 0, '2015-03-07', '事假', '')")});
    const QString path = Workbook(QStringLiteral("考勤"));
    // Against these, both lilei rows match, and the first 韩梅梅 row matches because an empty reason
    // cell equals the stored empty text. The second 韩梅梅 row has an empty number, which is not 0,
    // and the last row has class 4, so the count asked about is 3.
    const Row lilei = {I(3), T("李雷"), I(12), D(2015, 3, 7), T("病假"), T("发烧")};
    ASSERT_TRUE(WriteSheets(path,
                            {{QStringLiteral("Sheet1"),
                              Attendance().ColumnNames(),
                              {lilei,
                               lilei,
                               {I(3), T("韩梅梅"), I(0), D(2015, 3, 7), T("事假"), {}},
                               {I(3), T("韩梅梅"), {}, D(2015, 3, 7), T("事假"), {}},
                               {I(4), T("李雷"), I(12), D(2015, 3, 7), T("病假"), T("发烧")}}}}));

    // Refusing leaves the table at its 2 records with Cancelled; accepting adds all 5 rows, giving
    // 7.
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        std::vector<qint64> asked;
        // The progress callback is left empty; the last argument receives the identical count and
        // returns whether to go on.
        const Result result = RecordExchange::ImportRows(Attendance(), m_database, path, {}, [&](qint64 identical) {
            asked.push_back(identical);
            return answer;
        });
        EXPECT_EQ(asked, std::vector<qint64> {3});
        EXPECT_EQ(result.outcome, answer ? Result::Done : Result::Cancelled) << Describe(result);
        EXPECT_EQ(Records(Attendance()).size(), answer ? 7 : 2);
    }
    // Without a question to ask, the rows go in as they are.
    EXPECT_EQ(RecordExchange::ImportRows(Attendance(), m_database, path).outcome, Result::Done);
}

// Cells of every kind land in the attendance table converted to the column's type; empty rows
// are left out.
TEST_P(ImportTest, CellsAreConvertedToTheColumnTypes)
{
    const QString path = Workbook(QStringLiteral("考勤"));
    // The rows mix cell kinds on purpose. " 12 " is trimmed into an integer, "2015/03/07" parses
    // as a date, integer 5 and 2.5 land in text columns as "5" and "2.5", and date cells in text
    // columns become "2015-3-9". An empty text number becomes an empty field.
    ASSERT_TRUE(WriteSheets(path,
                            {{QStringLiteral("Sheet1"),
                              Attendance().ColumnNames(),
                              {
                                  {I(3), T("李雷"), T(" 12 "), T("2015/03/07"), I(5), N(2.5)},
                                  {},
                                  {N(4), I(7), N(13), D(2015, 3, 8), D(2015, 3, 9), T("")},
                                  {T("  "), {}, T(" ")},
                                  {T("5"), T("韩梅梅"), {}, T("2015-3-10"), T("事假"), T("发烧")},
                              }}}));

    const Result result = RecordExchange::ImportRows(Attendance(), m_database, path);
    ASSERT_EQ(result.outcome, Result::Done) << Describe(result);
    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(Records(Attendance()),
              QStringList({QStringLiteral("3|李雷|12|2015-3-7|5|2.5"), QStringLiteral("4|7|13|2015-3-8|2015-3-9|"),
                           QStringLiteral("5|韩梅梅||2015-3-10|事假|发烧")}));
}

struct RefusedCase
{
    // what labels the case in the trace, sheets are written as the workbook, and each of
    // errorParts must appear in the error.
    const char* what;
    std::vector<TestSheet> sheets;
    QStringList errorParts;
};

// Each workbook is refused as a whole: the rows before the bad one are not kept either.
TEST_P(ImportTest, RefusedWorkbookAddsNothingAndSaysWhere)
{
    const QStringList header = Attendance().ColumnNames();
    const Row good = {I(3), T("李雷"), I(12), D(2015, 3, 7), T("病假"), T("")};
    // The bad row always follows two good ones, so it is row 4 with the header counted, and the
    // empty table afterwards shows the good rows were dropped too.
    auto sheet1 = [&](Row bad) {
        return std::vector<TestSheet> {{QStringLiteral("Sheet1"), header, {good, good, bad}}};
    };
    // Each message names the row, the column's letter and name, and the offending text as read:
    // 3.5 is reported as "3.5", and a seventh cell is column G. A wrong sheet name lists the
    // sheets found joined by 、. A header of the wrong width is reported against the 6 expected
    // column names.
    const std::vector<RefusedCase> cases = {
        {"first sheet named otherwise",
         {{QStringLiteral("考勤"), header, {good}}, {QStringLiteral("Sheet2"), header, {good}}},
         {QStringLiteral("没有工作表“Sheet1”"), QStringLiteral("考勤、Sheet2")}},
        {"class that is no number",
         sheet1({T("三班"), T("李雷"), I(12), D(2015, 3, 7), T("病假"), T("")}),
         {QStringLiteral("工作表“Sheet1”第 4 行 A 列（班级）的“三班”不是整数")}},
        {"number with a fraction",
         sheet1({N(3.5), T("李雷"), I(12), D(2015, 3, 7), T("病假"), T("")}),
         {QStringLiteral("第 4 行 A 列（班级）的“3.5”不是整数")}},
        {"number beyond the column",
         sheet1({I(3), T("李雷"), I(99999999999), D(2015, 3, 7), T("病假"), T("")}),
         {QStringLiteral("第 4 行 C 列（学号）的“99999999999”超出了整数的范围")}},
        {"date that is no date",
         sheet1({I(3), T("李雷"), I(12), T("2015-13-45"), T("病假"), T("")}),
         {QStringLiteral("第 4 行 D 列（日期）的“2015-13-45”不是日期")}},
        {"number in a date column",
         sheet1({I(3), T("李雷"), I(12), I(42070), T("病假"), T("")}),
         {QStringLiteral("第 4 行 D 列（日期）的“42070”不是日期")}},
        {"value beyond the columns",
         sheet1({I(3), T("李雷"), I(12), D(2015, 3, 7), T("病假"), T(""), T("多余")}),
         {QStringLiteral("第 4 行 G 列有内容“多余”")}},
        {"too few columns",
         {{QStringLiteral("Sheet1"), header.mid(0, 5), {good}}},
         {QStringLiteral("第 1 行有 5 列"), QStringLiteral("有 6 列，依次为：班级、姓名、学号、日期、状态、原因")}},
        {"too many columns",
         {{QStringLiteral("Sheet1"), header + QStringList {QStringLiteral("备注")}, {good}}},
         {QStringLiteral("第 1 行有 7 列")}},
    };
    for (const RefusedCase& refused : cases) {
        SCOPED_TRACE(refused.what);
        const QString path = Workbook(QStringLiteral("refused"));
        // Removing the previous case's file makes each workbook start from nothing.
        QFile::remove(path);
        ASSERT_TRUE(WriteSheets(path, refused.sheets));
        const Result result = RecordExchange::ImportRows(Attendance(), m_database, path);
        EXPECT_EQ(result.outcome, Result::Failed) << Describe(result);
        for (const QString& part : refused.errorParts)
            EXPECT_TRUE(result.error.contains(part)) << result.error;
        EXPECT_TRUE(result.error.contains(QStringLiteral("没有导入任何记录"))) << result.error;
        EXPECT_TRUE(Records(Attendance()).isEmpty());
    }
}

TEST_P(ImportTest, CancellingMidwayAddsNothing)
{
    const QString path = Workbook(QStringLiteral("考勤"));
    // 1000 identical valid rows, so cancelling at the halfway point falls inside the import.
    std::vector<Row> rows(1000, Row {I(3), T("李雷"), I(12), D(2015, 3, 7), T("病假"), T("")});
    ASSERT_TRUE(WriteSheets(path, {{QStringLiteral("Sheet1"), Attendance().ColumnNames(), rows}}));

    qint64 lastDone = -1;
    // Returning false once done reaches 500 cancels. lastDone strictly between 0 and 1000 shows
    // progress came mid-way, and the empty table shows nothing from before the cancel was kept.
    const Result result = RecordExchange::ImportRows(Attendance(), m_database, path, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, 1000);
        lastDone = done;
        return done < 500;
    });
    EXPECT_EQ(result.outcome, Result::Cancelled) << Describe(result);
    EXPECT_GT(lastDone, 0);
    EXPECT_LT(lastDone, 1000);
    EXPECT_TRUE(Records(Attendance()).isEmpty());
}

// Fund amounts come in with 角 and 分, as numbers or as texts; a third decimal is refused with
// where it is, and an export writes them back as the numbers they are.
TEST_P(ImportTest, AmountsKeepTwoDecimalsAndRefuseAThird)
{
    const RecordKind& funds = *FindRecordKind(QStringLiteral("收支明细"));
    // The funds table is not made in SetUp, so it is created here.
    Run(m_database, {funds.CreateStatement()});
    const QString path = Workbook(QStringLiteral("班费"));
    ASSERT_TRUE(WriteSheets(path,
                            {{QStringLiteral("Sheet1"),
                              funds.ColumnNames(),
                              {{I(1), D(2015, 3, 7), N(12.34), T("收入"), T("a")},
                               {I(1), D(2015, 3, 8), T(" 0.5 "), T("支出"), T("b")},
                               {I(1), D(2015, 3, 9), I(888), T("收入"), T("c")},
                               {I(1), D(2015, 3, 9), N(0.29), T("支出"), T("d")}}}}));
    Result result = RecordExchange::ImportRows(funds, m_database, path);
    ASSERT_EQ(result.outcome, Result::Done) << Describe(result);
    EXPECT_EQ(Records(funds),
              QStringList({QStringLiteral("1|2015-3-7|12.34|收入|a"), QStringLiteral("1|2015-3-8|0.5|支出|b"),
                           QStringLiteral("1|2015-3-9|888|收入|c"), QStringLiteral("1|2015-3-9|0.29|支出|d")}));

    const QString exported = Workbook(QStringLiteral("导出"));
    result = RecordExchange::ExportRows(funds, m_database, exported);
    ASSERT_EQ(result.outcome, Result::Done) << Describe(result);
    Workbook::Sheet sheet;
    QString error;
    ASSERT_TRUE(SheetCells::ReadImportSheet(exported, sheet, error)) << error;
    ASSERT_EQ(sheet.rows.size(), 4u);
    // AmountOf gives the exported amount in hundredths: 12.34 reads as 1234 and 0.29 as 29.
    EXPECT_EQ(SheetCells::AmountOf(sheet.rows[0][2]), 1234);
    EXPECT_EQ(SheetCells::AmountOf(sheet.rows[3][2]), 29);

    // A third decimal, as a number or as text, and a text that is no number are each refused. The
    // bad cell sits in row 3 behind a good row 2, and the table keeps its 4 earlier records.
    for (const Cell& bad : {N(12.345), T("1.505"), T("十元")}) {
        const QString refusedPath = Workbook(QStringLiteral("refused"));
        QFile::remove(refusedPath);
        ASSERT_TRUE(WriteSheets(
            refusedPath,
            {{QStringLiteral("Sheet1"),
              funds.ColumnNames(),
              {{I(1), D(2015, 3, 7), I(5), T("收入"), T("")}, {I(1), D(2015, 3, 7), bad, T("收入"), T("")}}}}));
        result = RecordExchange::ImportRows(funds, m_database, refusedPath);
        EXPECT_EQ(result.outcome, Result::Failed) << Describe(result);
        EXPECT_TRUE(result.error.contains(QStringLiteral("第 3 行 C 列（金额）"))) << result.error;
        EXPECT_TRUE(result.error.contains(QStringLiteral("不是金额"))) << result.error;
        EXPECT_EQ(Records(funds).size(), 4);
    }
}

// Every ImportTest runs once per format.
INSTANTIATE_TEST_SUITE_P(Formats, ImportTest, ::testing::Values("xls", "xlsx"));

TEST_F(ExchangeTest, FilesThatAreNoWorkbookOrNoDatabaseAreRefused)
{
    const QString text = PathOf(QStringLiteral("名单.xls"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Comma-separated text saved under an .xls name; the error quotes the file's name and says
        // it is not an Excel workbook.
        file.write("班级,姓名\n3,李雷\n");
    }
    Result result = RecordExchange::ImportRows(Students(), m_database, text);
    EXPECT_EQ(result.outcome, Result::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("“名单.xls”"))) << result.error;
    EXPECT_TRUE(result.error.contains(QStringLiteral("不是 Excel 工作簿"))) << result.error;

    // A database without the kind's table, for both directions.
    const QString otherDatabase = NewDatabase(QStringLiteral("other.mdb"));
    const QString workbook = PathOf(QStringLiteral("学生.xlsx"));
    QString error;
    ASSERT_TRUE(WriteStudentTemplate(workbook, error)) << error;
    result = RecordExchange::ImportRows(Students(), otherDatabase, workbook);
    EXPECT_EQ(result.outcome, Result::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("无法读取“学生信息”表"))) << result.error;
    // The failed export must leave the existing workbook at this path byte for byte.
    const QByteArray before = FileBytes(workbook);
    result = RecordExchange::ExportRows(Students(), otherDatabase, workbook);
    EXPECT_EQ(result.outcome, Result::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("没有导出"))) << result.error;
    EXPECT_EQ(FileBytes(workbook), before);

    // A database path that doesn't exist fails before any table is read.
    result = RecordExchange::ExportRows(Students(), PathOf(QStringLiteral("missing.mdb")), workbook);
    EXPECT_EQ(result.outcome, Result::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("无法打开记录数据库"))) << result.error;
}

// Python's readers of both formats, as the test data of the workbook module has them.
QJsonObject DumpWithPython(const QString& path)
{
    QProcess process;
    // The script gets the workbook path as its argument and prints JSON with "names" and "sheets"
    // on standard output.
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(LUMORA_WORKBOOK_TEST_DATA "/xlsx/dump_workbook.py"), path});
    // A timeout after 60 seconds, a crash or a nonzero exit records a failure with the script's
    // stderr and returns an empty object, so the comparisons below fail instead of crashing.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "dump_workbook.py failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

class ExportTest : public ExchangeTest, public ::testing::WithParamInterface<const char*>
{
protected:
    // Same naming as ImportTest: base name plus this run's extension.
    QString Workbook(const QString& baseName) const { return PathOf(baseName + u'.' + QLatin1String(GetParam())); }
};

TEST_P(ExportTest, AttendanceReadsBackInPythonAndImportsAgain)
{
    // The third record has a null class and date and empty-text name and reason, to show how nulls
    // and empty texts are written.
    Run(m_database,
        {QStringLiteral("insert into [考勤管理] values (3, '李雷', 12, '2015-03-07', '病假', '发烧')"),
         QStringLiteral("insert into [考勤管理] values (4, '韩梅梅', null, '2015-11-20', '事假', null)"),
         QStringLiteral("insert into [考勤管理] values (null, '', 7, null, '迟到', '')")});
    const QString path = Workbook(QStringLiteral("考勤管理"));
    qint64 reported = -1;
    // Progress reports the total of 3 records and ends with done equal to 3.
    const Result result = RecordExchange::ExportRows(Attendance(), m_database, path, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, 3);
        reported = done;
        return true;
    });
    ASSERT_EQ(result.outcome, Result::Done) << Describe(result);
    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(reported, 3);

    const QJsonObject dump = DumpWithPython(path);
    EXPECT_EQ(dump[QStringLiteral("names")].toArray(), QJsonArray({QStringLiteral("Sheet1")}));
    // Each cell is a [type, value] pair, header row first. Integers stay integers, dates are
    // midnight datetimes, and both nulls and empty texts become empty cells.
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        [["text","班级"],["text","姓名"],["text","学号"],["text","日期"],["text","状态"],["text","原因"]],
        [["int",3],["text","李雷"],["int",12],["date","2015-03-07T00:00:00"],["text","病假"],["text","发烧"]],
        [["int",4],["text","韩梅梅"],["empty",null],["date","2015-11-20T00:00:00"],["text","事假"],["empty",null]],
        [["empty",null],["empty",null],["int",7],["empty",null],["text","迟到"],["empty",null]]
    ])")
                                    .array();
    EXPECT_EQ(dump[QStringLiteral("sheets")][QStringLiteral("Sheet1")].toArray(), expected)
        << QJsonDocument(dump).toJson().toStdString();

    // What was exported imports again as the same records.
    const QString copy = NewDatabase(QStringLiteral("copy.mdb"));
    Run(copy, {Attendance().CreateStatement()});
    const Result imported = RecordExchange::ImportRows(Attendance(), copy, path);
    ASSERT_EQ(imported.outcome, Result::Done) << Describe(imported);
    EXPECT_EQ(Records(Attendance(), copy), Records(Attendance()));
}

// A cancelled or failed export leaves the file that was there byte for byte and nothing beside
// it; a finished one replaces it.
TEST_P(ExportTest, ExistingFileIsReplacedOnlyBySuccess)
{
    // 1000 records, so a cancel at 500 interrupts the write.
    AddAttendance(1000);
    const QString path = Workbook(QStringLiteral("考勤管理"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Stands for an earlier export whose bytes must survive a cancelled write.
        file.write("the earlier export");
    }
    // Taken with the earlier file present, so later listings show whether a temporary file was
    // left or the file vanished.
    const QStringList filesBefore = FilesInDirectory();

    Result result
        = RecordExchange::ExportRows(Attendance(), m_database, path, [](qint64 done, qint64) { return done < 500; });
    EXPECT_EQ(result.outcome, Result::Cancelled) << Describe(result);
    EXPECT_EQ(FileBytes(path), QByteArray("the earlier export"));
    EXPECT_EQ(FilesInDirectory(), filesBefore);

    // The finished export overwrites the same name and leaves the directory listing as it was.
    result = RecordExchange::ExportRows(Attendance(), m_database, path);
    ASSERT_EQ(result.outcome, Result::Done) << Describe(result);
    EXPECT_EQ(result.rows, 1000);
    EXPECT_EQ(FilesInDirectory(), filesBefore);
    Workbook::Sheet sheet;
    QString error;
    // Reading the file back confirms the header and all 1000 rows replaced the placeholder.
    ASSERT_TRUE(Workbook::ReadSheet(path, QStringLiteral("Sheet1"), sheet, error)) << error;
    EXPECT_EQ(sheet.header, Attendance().ColumnNames());
    EXPECT_EQ(sheet.rows.size(), 1000u);
}

// Every ExportTest runs once per format.
INSTANTIATE_TEST_SUITE_P(Formats, ExportTest, ::testing::Values("xls", "xlsx"));

// An .xls sheet holds 65,535 records below its header; one more is refused before anything is
// written.
TEST_F(ExchangeTest, XlsExportStopsAtItsRowLimit)
{
    const QString path = PathOf(QStringLiteral("考勤管理.xls"));
    // 65,535 records plus the header fill the .xls sheet, and that export still succeeds.
    AddAttendance(65535);
    Result result = RecordExchange::ExportRows(Attendance(), m_database, path);
    ASSERT_EQ(result.outcome, Result::Done) << Describe(result);
    EXPECT_EQ(result.rows, 65535);
    // The file is removed so the directory check below can show the refused export creates
    // nothing.
    ASSERT_TRUE(QFile::remove(path));

    // One more record makes 65,536. The error gives that count and the limit with thousands
    // separators and points to .xlsx.
    AddAttendance(1);
    const QStringList filesBefore = FilesInDirectory();
    result = RecordExchange::ExportRows(Attendance(), m_database, path);
    EXPECT_EQ(result.outcome, Result::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("65,536 条记录"))) << result.error;
    EXPECT_TRUE(result.error.contains(QStringLiteral("65,535"))) << result.error;
    EXPECT_TRUE(result.error.contains(QStringLiteral(".xlsx"))) << result.error;
    EXPECT_EQ(FilesInDirectory(), filesBefore);
}

// A source that cancels, here in the second sheet, leaves no workbook and no temporary file.
TEST_F(ExchangeTest, CancelledWorkbookWriteLeavesTheDirectoryAlone)
{
    // The same cancellation is checked for both writers.
    for (const char* extension : {"xls", "xlsx"}) {
        SCOPED_TRACE(extension);
        const QString path = PathOf(QStringLiteral("book.") + QLatin1String(extension));
        const QStringList filesBefore = FilesInDirectory();
        int rows = 0;
        // Sheet1's source yields ten rows of I(1), since the counter makes the eleventh call
        // return false. Sheet2 has no rows and adds a fourth callable that always returns true;
        // the write then fails with 已取消 in the error.
        std::vector<Workbook::SheetSource> sources = {
            {QStringLiteral("Sheet1"),
             {QStringLiteral("a")},
             [&](Row& row) {
                 row = {I(1)};
                 return ++rows <= 10;
             }},
            {QStringLiteral("Sheet2"), {QStringLiteral("a")}, [](Row&) { return false; }, [] { return true; }},
        };
        QString error;
        EXPECT_FALSE(Workbook::WriteWorkbook(path, sources, error));
        EXPECT_TRUE(error.contains(QStringLiteral("已取消"))) << error;
        // Nothing is left behind, neither the workbook nor a temporary file.
        EXPECT_EQ(FilesInDirectory(), filesBefore);
    }
}

} // namespace

// Rows as Excel and WPS put them on the clipboard, and what reads differently from them.
TEST(TabSeparatedTextTest, ReadsRowsAsSpreadsheetsCopyThem)
{
    struct Case
    {
        const char* name;
        QString text;
        QList<QStringList> rows;
    };
    // Lines may end in CRLF, LF or a lone CR, and the last line needs no break. A quote opens a
    // quoted cell only at the cell's start; inside one, "" is a quote and tabs and line breaks are
    // kept. A quote never closed is kept as text, and its line still breaks. Trailing tabs give
    // empty cells, an empty line gives one empty cell, and no text gives no rows.
    const Case cases[] = {
        {"Windows line breaks", QStringLiteral("a\tb\r\nc\td\r\n"), {{"a", "b"}, {"c", "d"}}},
        {"no closing line break", QStringLiteral("a\tb\nc\td"), {{"a", "b"}, {"c", "d"}}},
        {"old Mac line breaks", QStringLiteral("a\rb"), {{"a"}, {"b"}}},
        {"quoted cells",
         QStringLiteral("\"第一行\n第二行\"\t\"说\"\"好\"\"\"\t\"a\tb\"\r\n"),
         {{"第一行\n第二行", "说\"好\"", "a\tb"}}},
        {"quotes typed in a cell", QStringLiteral("\"好\"的\tx\n"), {{"\"好\"的", "x"}}},
        {"a quote never closed", QStringLiteral("\"开\n后\n"), {{"\"开"}, {"后"}}},
        {"empty cells at the end", QStringLiteral("a\t\t\n"), {{"a", "", ""}}},
        {"an empty line between", QStringLiteral("a\n\nb\n"), {{"a"}, {""}, {"b"}}},
        {"nothing", QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabSeparatedText::Rows(c.text), c.rows) << c.name;
}

// Pasted rows take the import's one path: the same checks and messages, naming the pasted text's
// rows as the person counts them (the header being row 1), and all or nothing.
TEST_F(ExchangeTest, PastedRowsAreCheckedAndAddedAsAnImportsRows)
{
    // A header line made from the column names, ending CRLF the way spreadsheets copy it.
    const QString header = Attendance().ColumnNames().join(u'\t') + QStringLiteral("\r\n");
    // Two valid rows, the second with a slashed date and an empty reason; stored, the date reads
    // 2015-3-8.
    const QString good = QStringLiteral("1\t甲\t5\t2015-3-7\t病假\t发烧\r\n2\t乙\t6\t2015/03/08\t事假\t\r\n");
    struct Case
    {
        const char* name;
        QString text;
        qint64 rows; // added; 0 when refused
        QString cause;
    };
    // With the header present it is skipped and 2 rows are added. Row numbers count the header and
    // empty lines, so the bad date after a blank line is row 5, and without a header the first row
    // is row 1. A trailing empty cell past the last column is tolerated; a filled one is reported
    // by its column letter.
    const Case cases[] = {
        {"with the header", header + good, 2, {}},
        {"without it, an empty column copied past the last", QStringLiteral("1\t甲\t5\t2015-3-7\t病假\t\t\n"), 1, {}},
        {"a date that is no date", header + good + QStringLiteral("\n3\t丙\t7\t昨天\t病假\t\r\n"), 0,
         QStringLiteral("粘贴的内容第 5 行 D 列（日期）的“昨天”不是日期")},
        {"a bad row without a header", QStringLiteral("x\t甲\t5\t2015-3-7\t病假\t\n"), 0,
         QStringLiteral("粘贴的内容第 1 行 A 列（班级）的“x”不是整数")},
        {"too few columns", QStringLiteral("1\t甲\t5\t2015-3-7\n"), 0,
         QStringLiteral("粘贴的内容有 4 列，而“考勤管理”有 6 列，依次为：班级、姓名、学号、日期、状态、原因")},
        {"a cell past the header's columns", header + QStringLiteral("1\t甲\t5\t2015-3-7\t病假\t\t多\n"), 0,
         QStringLiteral("粘贴的内容第 2 行 G 列有内容“多”，超出了“考勤管理”的 6 列")},
    };
    // Each case on a table of its own.
    int tables = 0;
    // Each case gets its own database file (粘贴1.mdb, 粘贴2.mdb, …) assigned to m_database, so
    // Records reads that case's table.
    const auto freshTable = [&] {
        m_database = NewDatabase(QStringLiteral("粘贴%1.mdb").arg(++tables));
        Run(m_database, {Attendance().CreateStatement()});
    };
    for (const Case& c : cases) {
        freshTable();
        // PastedRows only parses the text; AddRows does the checking and inserting that an import
        // does.
        const RecordExchange::SheetRows pasted = RecordExchange::PastedRows(Attendance(), c.text);
        const Result result = RecordExchange::AddRows(Attendance(), m_database, pasted);
        EXPECT_EQ(Records(Attendance()).size(), c.rows) << c.name;
        // On success the rows PastedRows counted as filled must equal the records added, which is
        // how a skipped header is told apart.
        if (c.rows > 0) {
            EXPECT_EQ(result.outcome, Result::Done) << c.name << " " << Describe(result).toStdString();
            EXPECT_EQ(pasted.FilledRows(), c.rows) << c.name;
            continue;
        }
        EXPECT_EQ(result.outcome, Result::Failed) << c.name;
        EXPECT_EQ(result.cause, c.cause) << c.name;
        // The suffix speaks of pasting instead of importing, but the cause has the same form as an
        // import's.
        EXPECT_EQ(result.error, c.cause + QStringLiteral("，没有粘贴任何记录。")) << c.name;
    }
    freshTable();
    // good alone has no header line, and both of its rows go in.
    ASSERT_EQ(RecordExchange::AddRows(Attendance(), m_database, RecordExchange::PastedRows(Attendance(), good)).outcome,
              Result::Done);
    EXPECT_EQ(Records(Attendance()),
              QStringList({QStringLiteral("1|甲|5|2015-3-7|病假|发烧"), QStringLiteral("2|乙|6|2015-3-8|事假|")}));
}

// A student number taken by a registered student or an earlier pasted row refuses the paste.
TEST_F(ExchangeTest, PastedStudentsKeepTheirNumbersUnique)
{
    // A registered student, 王五 of class 3 with number 12, with only those three fields set.
    Run(m_database, {QStringLiteral("insert into [学生信息] ([班级], [姓名], [学号]) values (3, '王五', 12)")});
    // Eleven tabs add empty trailing cells after the four filled ones on each pasted row.
    const QString tabs = QString(11, u'\t');
    const auto paste = [&](const QString& text) {
        return RecordExchange::AddRows(Students(), m_database, RecordExchange::PastedRows(Students(), text));
    };
    // Number 12 is taken by the registered student, and with no header the pasted row is row 1.
    EXPECT_EQ(paste(QStringLiteral("3\t李四\t12\t男") + tabs + u'\n').cause,
              QStringLiteral("粘贴的内容第 1 行的学号 12 已经登记给了 3 班的王五，同一学期里学号不能重复"));
    // Both pasted rows claim 20, so the second is refused by pointing at the first.
    EXPECT_EQ(paste(QStringLiteral("3\t甲\t20\t男%1\n3\t乙\t20\t女%1\n").arg(tabs)).cause,
              QStringLiteral("粘贴的内容第 2 行的学号 20 与第 1 行的相同，同一学期里学号不能重复"));
    // Both pastes were refused whole, so only 王五 remains.
    EXPECT_EQ(Records(Students()).size(), 1);
}
