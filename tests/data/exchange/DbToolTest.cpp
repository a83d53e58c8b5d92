/*
 * Tests the database tool on real files in the fixture's temporary directory: creating a
 * password-protected database, exporting tables to .xls or .xlsx workbooks, renaming tables, and
 * importing a sheet either as a new table or into an existing one. Results are read back
 * independently: Rows and Fields open their own connection, and DumpWithPython runs an external
 * script that reads the written workbook and prints its sheet names and typed cells as JSON.
 * WriteSheet1 makes input workbooks through the Workbook writer, with a callback that hands out
 * rows one at a time. The parameterised suites repeat each test for each password or each workbook
 * format, and the failure cases check both that the file on disk is left as it was and that the
 * error names the cause.
 */
#include "DbTool.h"

#include "DateText.h"
#include "TestSupport.h"
#include "Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Workbook::Cell;
using Workbook::Row;

// A missing or unreadable file gives empty bytes, so any comparison against expected content
// fails.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // An ASSERT in a void helper returns only from this helper; the calling test records the
    // failure and carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The workbook as python reads it: xlrd for .xls, openpyxl for .xlsx.
QJsonObject DumpWithPython(const QString& path)
{
    // Needs python3 at that fixed path and the script from the test data directory; a non-zero
    // exit, a crash or a run longer than 60 seconds fails the test and gives an empty object.
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(LUMORA_WORKBOOK_TEST_DATA "/xlsx/dump_workbook.py"), path});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "dump_workbook.py failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    // Output that is not a JSON object becomes an empty object, which then fails the comparisons.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QJsonArray JsonArray(const char* json)
{
    // Parses expected values written as JSON text; text that is not a JSON array gives an empty
    // array.
    return QJsonDocument::fromJson(json).array();
}

class DbToolTest : public DataTest
{
protected:
    // The table's rows in stored order, each as its fields' texts joined by "|".
    QStringList Rows(const QString& database, const QString& table, const QString& password = {}) const
    {
        // Opens with the flag true so a password given here is used; a missing table fails the
        // test and returns no rows.
        DbConnection connection;
        EXPECT_TRUE(connection.OpenDatabaseFile(database, password, true)) << connection.LastErrorText();
        DbRecordset records;
        records.Bind(connection);
        QStringList rows;
        if (!records.Open(QStringLiteral("select * from [%1]").arg(table))) {
            ADD_FAILURE() << "no table " << table << ": " << connection.LastErrorText();
            return rows;
        }
        // Stops at end of set or when a step fails, so a failed step shortens the list instead of
        // looping.
        for (bool read = true; read && !records.AtEof(); read = records.MoveNext()) {
            QStringList fields;
            for (int i = 0; i < records.FieldCount(); ++i)
                fields << records.GetText(i);
            rows << fields.join(u'|');
        }
        return rows;
    }

    // The table's field names with their type codes, "name:code".
    QStringList Fields(const QString& database, const QString& table) const
    {
        DbConnection connection;
        EXPECT_TRUE(connection.OpenDatabaseFile(database, {}, true)) << connection.LastErrorText();
        DbRecordset records;
        records.Bind(connection);
        QStringList fields;
        if (records.Open(QStringLiteral("select * from [%1]").arg(table))) {
            // Each field appears as its name followed by the numeric type code the recordset
            // reports.
            for (int i = 0; i < records.FieldCount(); ++i)
                fields << records.FieldName(i) + u':' + QString::number(records.FieldType(i));
        }
        return fields;
    }

    // Writes a workbook whose only sheet is Sheet1.
    void WriteSheet1(const QString& path, const QStringList& header, const std::vector<Row>& rows)
    {
        // next is captured by reference and counts the rows handed out so far; the callback
        // returns false once all of them are given, which ends the sheet.
        size_t next = 0;
        Workbook::SheetSource source {QStringLiteral("Sheet1"), header, [&](Row& row) {
                                          if (next >= rows.size())
                                              return false;
                                          row = rows[next++];
                                          return true;
                                      }};
        QString error;
        // The single source becomes the workbook's only sheet, named Sheet1.
        ASSERT_TRUE(Workbook::WriteWorkbook(path, {source}, error)) << error;
    }

    DbTool m_tool;
};

// ---- CreateDatabase ----

class CreateDatabaseTest : public DbToolTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(CreateDatabaseTest, OpensOnlyWithItsPasswordAndIsLeftAloneOnceItExists)
{
    // Runs three times: with no password, with a non-ASCII one, and with one holding a bracket and
    // both kinds of quote, which has to come through whatever quoting the tool applies.
    const QString password = QString::fromUtf8(GetParam());
    const QString path = PathOf(QStringLiteral("tavlo.mdb"));
    QString error;
    ASSERT_TRUE(m_tool.CreateDatabase(path, password, error)) << error;

    DbConnection connection;
    EXPECT_TRUE(connection.OpenDatabaseFile(path, password, true)) << connection.LastErrorText();
    connection.Close();
    // Both an empty and a wrong password must fail, except the one that equals the real password
    // (the empty one when none was set).
    for (const QString& other : {QString(), QStringLiteral("wrong")}) {
        if (other != password) {
            EXPECT_FALSE(connection.OpenDatabaseFile(path, other, true)) << "opened with " << other;
        }
        connection.Close();
    }
    EXPECT_TRUE(m_tool.ListTables(path, password, true).isEmpty());

    // A second creation changes nothing, not even the password.
    Run(path, {QStringLiteral("create table [个人课表] ([节次] TEXT)")}, password);
    // A table is added first, so a second creation that replaced the file would show in both the
    // bytes and the table check.
    const QByteArray before = FileBytes(path);
    // A different password is offered; the refusal must leave the file byte for byte, so the old
    // password still opens it.
    EXPECT_FALSE(m_tool.CreateDatabase(path, QStringLiteral("another"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("已经存在"))) << error;
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_TRUE(m_tool.TableExists(path, password, QStringLiteral("个人课表")));
}

INSTANTIATE_TEST_SUITE_P(Passwords, CreateDatabaseTest, ::testing::Values("", "课表2026", "a]b'c\"d"));

// ---- ExportTables ----

// A database as Tavlo keeps it: two timetables, each followed by its parameter list.
class ExportTablesTest : public DbToolTest, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        // The rows cover padded text, blank-only text with nulls, an empty string, a negative
        // integer, a whole-number double and a date with a time.
        m_database = NewDatabase(QStringLiteral("tavlo.mdb"));
        Run(m_database,
            {QStringLiteral("create table [个人课表] ([节次] TEXT, [星期一] TEXT, [序号] INTEGER, [课时] DOUBLE, "
                            "[日期] DATE)"),
             QStringLiteral("create table [个人课表参数] ([参数] TEXT)"),
             QStringLiteral("create table [班级课表] ([节次] TEXT, [星期一] TEXT)"),
             QStringLiteral("create table [班级课表参数] ([参数] TEXT)"),
             QStringLiteral("insert into [个人课表] values (' 01 ', '语文', 1, 1.5, '2026-9-1')"),
             QStringLiteral("insert into [个人课表] values ('   ', null, null, null, null)"),
             QStringLiteral("insert into [个人课表] values (' 02 ', '', -7, 2, '2026-12-16 8:30:00')"),
             QStringLiteral("insert into [个人课表参数] values ('语文')"),
             QStringLiteral("insert into [班级课表] values (' 01 ', '数学')")});
    }

    // The test parameter is the extension, and the extension decides the workbook format.
    QString Workbook(const QString& baseName) const { return PathOf(baseName + u'.' + QLatin1String(GetParam())); }

    // Tables left out of the export, so only the two timetables become sheets.
    const QStringList m_parameterTables {QStringLiteral("个人课表参数"), QStringLiteral("班级课表参数")};
    QString m_database;
};

TEST_P(ExportTablesTest, WritesOneTypedSheetPerTimetableInCatalogOrder)
{
    const QString path = Workbook(QStringLiteral("课表"));
    QString error;
    // An empty password, with the parameter tables as the list of tables to leave out.
    ASSERT_TRUE(m_tool.ExportTables(m_database, {}, path, m_parameterTables, error)) << error;

    // The extension decides the format: an OLE compound file or a zip package.
    const QByteArray head = FileBytes(path).left(8);
    if (QLatin1String(GetParam()) == u"xls") {
        EXPECT_EQ(head, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    } else {
        EXPECT_EQ(head.left(4), QByteArray("PK\x03\x04"));
    }

    // Reading the file back through another library shows it can be read outside this code; names
    // gives the sheet order and sheets gives the typed cells.
    const QJsonObject dump = DumpWithPython(path);
    EXPECT_EQ(dump[QStringLiteral("names")].toArray(),
              QJsonArray({QStringLiteral("个人课表"), QStringLiteral("班级课表")}));
    const QJsonObject sheets = dump[QStringLiteral("sheets")].toObject();
    // Header cells are text; text keeps its padding, null and the empty string both become empty
    // cells, the whole double 2 comes back as an int, and dates get a full time of day.
    EXPECT_EQ(sheets[QStringLiteral("个人课表")].toArray(), JsonArray(R"([
        [["text","节次"],["text","星期一"],["text","序号"],["text","课时"],["text","日期"]],
        [["text"," 01 "],["text","语文"],["int",1],["float",1.5],["date","2026-09-01T00:00:00"]],
        [["text","   "],["empty",null],["empty",null],["empty",null],["empty",null]],
        [["text"," 02 "],["empty",null],["int",-7],["int",2],["date","2026-12-16T08:30:00"]]
    ])"))
        << QJsonDocument(dump).toJson().toStdString();
    EXPECT_EQ(sheets[QStringLiteral("班级课表")].toArray(), JsonArray(R"([
        [["text","节次"],["text","星期一"]],
        [["text"," 01 "],["text","数学"]]
    ])"));
}

// A workbook that could not be written says why and leaves what was at the path as it was.
TEST_P(ExportTablesTest, AnExportNotWrittenSaysSoAndLeavesThePathAlone)
{
    struct Case
    {
        QString path;
        QStringList leaveOut;
        QString reason; // part of the error
    };
    // A table whose name holds a colon, which sheet names cannot hold; the third case expects that
    // name as the reason.
    Run(m_database, {QStringLiteral("create table [课表:备份] ([节次] TEXT)")});
    // The cases, in order: a missing directory, an unsupported extension, a table that cannot
    // become a sheet, and every table left out.
    const std::vector<Case> cases {
        {PathOf(QStringLiteral("没有的目录/课表.") + QLatin1String(GetParam())), m_parameterTables, {}},
        {PathOf(QStringLiteral("课表.csv")), m_parameterTables, QStringLiteral(".csv")},
        {Workbook(QStringLiteral("课表")), m_parameterTables, QStringLiteral("课表:备份")},
        {Workbook(QStringLiteral("课表")),
         m_parameterTables
             + QStringList {QStringLiteral("个人课表"), QStringLiteral("班级课表"), QStringLiteral("课表:备份")},
         QStringLiteral("没有要写入的工作表")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path.toStdString());
        // An earlier file is put at the path only where its directory exists, to check that it is
        // left as it was; where the directory is missing, no file may appear.
        const bool existed = QFileInfo(test.path).dir().exists();
        if (existed)
            WriteFile(test.path, "the earlier workbook");
        QString error;
        EXPECT_FALSE(m_tool.ExportTables(m_database, {}, test.path, test.leaveOut, error));
        // Every refusal ends with the same closing sentence, whatever the reason.
        EXPECT_TRUE(error.endsWith(QStringLiteral("没有导出。"))) << error;
        EXPECT_TRUE(error.contains(test.reason)) << error;
        if (existed) {
            EXPECT_EQ(FileBytes(test.path), QByteArray("the earlier workbook"));
        } else {
            EXPECT_FALSE(QFile::exists(test.path));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportTablesTest, ::testing::Values("xls", "xlsx"));

// ---- RenameTable ----

TEST_F(DbToolTest, RenameTableAnswersAndChangesOnlyWhatItSays)
{
    struct Case
    {
        const char* oldName;
        const char* newName;
        int answer;
        QStringList tablesAfter;
    };
    // Each case starts from a fresh file holding 个人课表 and Params. The answer is 1 when the table
    // was renamed, -1 when the old table is missing, and 0 when the new name is refused (taken
    // ignoring case, holding ], or empty); a change of case alone is allowed. A missing file gives
    // -2.
    const std::vector<Case> cases {
        {"个人课表", "我的课表", 1, {QStringLiteral("我的课表"), QStringLiteral("Params")}},
        {"没有的表", "我的课表", -1, {QStringLiteral("个人课表"), QStringLiteral("Params")}},
        {"个人课表", "params", 0, {QStringLiteral("个人课表"), QStringLiteral("Params")}},
        {"个人课表", "课表]", 0, {QStringLiteral("个人课表"), QStringLiteral("Params")}},
        {"个人课表", "", 0, {QStringLiteral("个人课表"), QStringLiteral("Params")}},
        {"params", "PARAMS", 1, {QStringLiteral("个人课表"), QStringLiteral("PARAMS")}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.oldName) + " -> " + test.newName);
        const QString path = PathOf(QStringLiteral("rename.mdb"));
        QFile::remove(path);
        NewDatabase(QStringLiteral("rename.mdb"));
        Run(path,
            {QStringLiteral("create table [个人课表] ([节次] TEXT)"),
             QStringLiteral("create table [Params] ([参数] TEXT)"),
             QStringLiteral("insert into [个人课表] values (' 01 ')")});
        EXPECT_EQ(m_tool.RenameTable(path, {}, false, QString::fromUtf8(test.oldName), QString::fromUtf8(test.newName)),
                  test.answer);
        EXPECT_EQ(m_tool.ListTables(path, {}, false), test.tablesAfter);
        // The timetable comes first in the listing after every case, so its one row must be intact
        // whether it was renamed or not.
        const QString timetable = test.tablesAfter.value(0);
        EXPECT_EQ(Rows(path, timetable), QStringList {QStringLiteral(" 01 ")});
    }
    EXPECT_EQ(m_tool.RenameTable(PathOf(QStringLiteral("missing.mdb")), {}, false, QStringLiteral("个人课表"),
                                 QStringLiteral("我的课表")),
              -2);
}

// The engine keeps dates in check with triggers named after the table: the renamed table keeps
// refusing what is no date and storing dates in their sorting form, and the old name is free for
// a new table with a date column.
TEST_F(DbToolTest, RenamedTableKeepsItsDateChecks)
{
    const QString path = NewDatabase();
    Run(path,
        {QStringLiteral("create table [考勤] ([姓名] TEXT, [日期] DATE)"),
         QStringLiteral("insert into [考勤] values ('李雷', '2015-3-7')")});
    ASSERT_EQ(m_tool.RenameTable(path, {}, true, QStringLiteral("考勤"), QStringLiteral("考勤记录")), 1);

    DbConnection connection;
    ASSERT_TRUE(connection.OpenDatabaseFile(path, {}, true));
    // The date checks still apply under the new name: text that is no date is refused.
    EXPECT_FALSE(connection.Execute(QStringLiteral("insert into [考勤记录] values ('韩梅梅', '不是日期')")));
    EXPECT_TRUE(connection.Execute(QStringLiteral("insert into [考勤记录] values ('韩梅梅', '2015-11-2')")))
        << connection.LastErrorText();
    // Stored as dates that sort: the typed text was rewritten by the trigger.
    DbRecordset records;
    records.Bind(connection);
    // The typed '2015-11-2' matches its zero-padded form.
    ASSERT_TRUE(records.Open(QStringLiteral("select count(*) from [考勤记录] where [日期] = '2015-11-02'")));
    EXPECT_EQ(records.GetInteger(0), 1);
    records.Close();
    // A new date table under the old name can be created, so nothing left behind claims that name.
    EXPECT_TRUE(connection.Execute(QStringLiteral("create table [考勤] ([日期] DATE)"))) << connection.LastErrorText();
    connection.Close();
    // Read back as text, the dates show as they were first typed.
    EXPECT_EQ(Rows(path, QStringLiteral("考勤记录")),
              (QStringList {QStringLiteral("李雷|2015-3-7"), QStringLiteral("韩梅梅|2015-11-2")}));
}

// ---- ImportSheetAsTable / ImportSheetIntoTable ----

class SheetImportTest : public DbToolTest, public ::testing::WithParamInterface<const char*>
{
protected:
    QString Workbook(const QString& baseName) const { return PathOf(baseName + u'.' + QLatin1String(GetParam())); }
};

// Exported, a table named Sheet1 becomes the sheet an import reads: the copy has the same
// column types and rows, and appending the sheet again doubles them.
TEST_P(SheetImportTest, TableRoundTripsThroughAWorkbook)
{
    const QString source = NewDatabase(QStringLiteral("source.mdb"));
    // One row has a blank-only note and the other a null note, so both kinds have to survive the
    // round trip.
    Run(source,
        {QStringLiteral("create table [Sheet1] ([姓名] TEXT, [班级] INTEGER, [身高] DOUBLE, [生日] DATE, "
                        "[备注] TEXT)"),
         QStringLiteral("insert into [Sheet1] values ('李雷', 3, 1.72, '2010-3-7', '   ')"),
         QStringLiteral("insert into [Sheet1] values ('韩梅梅', 4, 1.6, '2010-11-20', null)")});
    const QString workbook = Workbook(QStringLiteral("学生"));
    QString error;
    ASSERT_TRUE(m_tool.ExportTables(source, {}, workbook, {}, error)) << error;

    // The target database does not exist yet: the import creates it.
    const QString copy = PathOf(QStringLiteral("copy.mdb"));
    // The import also creates the database file at copy.
    ASSERT_TRUE(m_tool.ImportSheetAsTable(workbook, copy, {}, QStringLiteral("学生"), error)) << error;
    // The type codes must match the source's column kinds, so a sheet cell's type alone decides
    // each new column's type.
    EXPECT_EQ(Fields(copy, QStringLiteral("学生")),
              (QStringList {QStringLiteral("姓名:202"), QStringLiteral("班级:3"), QStringLiteral("身高:5"),
                            QStringLiteral("生日:7"), QStringLiteral("备注:202")}));
    const QStringList rows = Rows(source, QStringLiteral("Sheet1"));
    EXPECT_EQ(Rows(copy, QStringLiteral("学生")), rows);

    ASSERT_TRUE(m_tool.ImportSheetIntoTable(workbook, copy, {}, QStringLiteral("学生"), error)) << error;
    // Appending keeps the existing rows and adds the sheet's rows after them.
    EXPECT_EQ(Rows(copy, QStringLiteral("学生")), rows + rows);

    // Imported as a table again, the sheet replaces the doubled table.
    ASSERT_TRUE(m_tool.ImportSheetAsTable(workbook, copy, {}, QStringLiteral("学生"), error)) << error;
    EXPECT_EQ(Rows(copy, QStringLiteral("学生")), rows);
}

// A sheet that does not fit leaves the table as it was, and the error says where.
TEST_P(SheetImportTest, FailedImportsChangeNothing)
{
    const QString database = NewDatabase();
    Run(database,
        {QStringLiteral("create table [考勤] ([姓名] TEXT, [日期] DATE)"),
         QStringLiteral("insert into [考勤] values ('李雷', '2015-3-7')")});
    const QStringList before = Rows(database, QStringLiteral("考勤"));
    // Builds a date cell from a day's calendar value, the form in which the workbook holds dates.
    auto date = [](int y, int m, int d) { return Cell::FromDate(DateText::CalendarValue(QDate(y, m, d))); };

    struct Case
    {
        const char* name;
        bool asTable;
        QStringList header;
        std::vector<Row> rows;
        QString reason; // part of the error
    };
    // Row numbers count the header as row 1, so the second data row is row 3; the other reasons
    // name a column count, a column letter past the header, and the quoted header name holding ].
    const std::vector<Case> cases {
        {"bad date on row 3",
         false,
         {QStringLiteral("姓名"), QStringLiteral("日期")},
         {{Cell::FromText(QStringLiteral("韩梅梅")), date(2015, 11, 20)},
          {Cell::FromText(QStringLiteral("张三")), Cell::FromText(QStringLiteral("昨天"))}},
         QStringLiteral("第 3 行")},
        {"too few columns",
         false,
         {QStringLiteral("姓名")},
         {{Cell::FromText(QStringLiteral("韩梅梅"))}},
         QStringLiteral("有 1 列")},
        {"value beyond the header, as a new table",
         true,
         {QStringLiteral("姓名"), QStringLiteral("日期")},
         {{Cell::FromText(QStringLiteral("韩梅梅")), date(2015, 11, 20), Cell::FromInteger(5)}},
         QStringLiteral("C 列")},
        {"column name holding ]",
         true,
         {QStringLiteral("姓名]"), QStringLiteral("日期")},
         {},
         QStringLiteral("“姓名]”")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString workbook = Workbook(QStringLiteral("考勤"));
        // Each case overwrites the same workbook path before it imports.
        WriteSheet1(workbook, test.header, test.rows);
        QString error;
        const bool imported = test.asTable
            ? m_tool.ImportSheetAsTable(workbook, database, {}, QStringLiteral("考勤"), error)
            : m_tool.ImportSheetIntoTable(workbook, database, {}, QStringLiteral("考勤"), error);
        EXPECT_FALSE(imported);
        EXPECT_TRUE(error.contains(test.reason)) << error;
        EXPECT_TRUE(error.endsWith(QStringLiteral("没有导入任何记录。"))) << error;
        // After every case the table keeps its rows and no extra table appears, even after a
        // failed import as a new table.
        EXPECT_EQ(Rows(database, QStringLiteral("考勤")), before);
        EXPECT_EQ(m_tool.ListTables(database, {}, true), QStringList {QStringLiteral("考勤")});
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SheetImportTest, ::testing::Values("xls", "xlsx"));

} // namespace
