// Importing a register of 10,000 students from a workbook and exporting a large attendance
// table to one, as the record toolbar's 导入 and 导出 do. Each case runs through RecordExchange
// and, as its anchor in the same run, through the workbook module and the engine's C API alone:
// ReadSheet and one prepared insert bound per row in one transaction, or one read loop feeding
// WriteWorkbook.

#include "DateText.h"
#include "DbConnection.h"
#include "EngineFunctions.h"
#include "FileServices.h"
#include "RecordExchange.h"
#include "RecordKinds.h"
#include "RequireDone.h"
#include "Workbook.h"

#include <QFile>
#include <QTemporaryDir>

// Set before the engine's header is included, so the header is read with it defined.
#define SQLITE_HAS_CODEC 1
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <map>
#include <memory>

namespace {

using Workbook::Cell;
using Workbook::Row;

// Rows in the imported register, which is also the count each import must report.
constexpr int kStudents = 10000;

// The definition of the 学生信息 record kind, whose columns and table statement the benchmarks use.
const RecordKind& Students()
{
    return *FindRecordKind(QStringLiteral("学生信息"));
}

const RecordKind& Attendance()
{
    return *FindRecordKind(QStringLiteral("考勤管理"));
}

// One temporary directory for the whole run. It is removed when the static is destroyed at exit.
QTemporaryDir& BenchDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString BenchPath(const QString& name)
{
    return BenchDir().filePath(name);
}

// A record database holding the kind's empty table.
void MakeDatabase(const QString& path, const RecordKind& kind)
{
    // Removed first, so each call starts from a blank file holding only the kind's empty table.
    QFile::remove(path);
    FileServices::CreateBlankDatabase(path);
    DbConnection connection;
    RequireDone(connection.OpenDatabaseFile(path, {}, false), connection);
    RequireDone(connection.Execute(kind.CreateStatement()), connection);
}

// The engine's own handle on the file, with the functions its table checks call.
sqlite3* OpenEngine(const QString& path)
{
    // In exclusive locking mode the lock taken by BEGIN EXCLUSIVE stays after COMMIT until close.
    // The later transactions on this handle then take no file locks.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    EngineFunctions::Register(db);
    sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr);
    return db;
}

// The register of kStudents students as a workbook of the given extension, written once.
QString StudentWorkbook(const char* extension)
{
    // Kept per extension. An empty path means this extension has not been written yet.
    static std::map<std::string, QString> written;
    QString& path = written[extension];
    if (!path.isEmpty())
        return path;
    path = BenchPath(QStringLiteral("students.") + QLatin1String(extension));
    const QStringList surnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周"};
    const QStringList given = {"伟", "芳", "娜", "敏", "静", "强", "磊", "军", "洋", "子涵", "浩然", "欣怡"};
    int next = 0;
    // Called once per row. It returns false after kStudents rows. Each row has 14 cells, matching
    // the 14 placeholders of ImportAlone's insert. For example, i = 13 gives class 14, name 刘芳,
    // number 2023000013 and 男. Every thirtieth student, from i = 0, is 班长.
    Workbook::SheetSource source {QStringLiteral("Sheet1"), Students().ColumnNames(), [&](Row& row) {
                                      if (next == kStudents)
                                          return false;
                                      const int i = next++;
                                      row = {
                                          Cell::FromInteger(1 + i % 20),
                                          Cell::FromText(surnames[i % 10] + given[i % 12]),
                                          Cell::FromInteger(2023000000 + i),
                                          Cell::FromText(i % 2 ? QStringLiteral("男") : QStringLiteral("女")),
                                          Cell::FromDate(QDateTime(QDate(2008, 1 + i % 12, 1 + i % 28), QTime())),
                                          Cell::FromText(QStringLiteral("无")),
                                          Cell::FromText(QStringLiteral("汉族")),
                                          Cell::FromText(QStringLiteral("走读生")),
                                          Cell::FromText(QStringLiteral("否")),
                                          Cell::FromText(i % 30 ? QStringLiteral("无") : QStringLiteral("班长")),
                                          Cell::FromText(QStringLiteral("篮球、书法")),
                                          Cell::FromText(QStringLiteral("团员")),
                                          Cell::FromText(QStringLiteral("1381234%1").arg(i, 4, 10, QLatin1Char('0'))),
                                          Cell::FromText(QStringLiteral("河北省保定市莲池区东风中路 %1 号").arg(i))};
                                      return true;
                                  }};
    QString error;
    // Without the workbook no case can run, so the run stops.
    if (!Workbook::WriteWorkbook(path, {source}, error))
        qFatal("%s", qPrintable(error));
    return path;
}

// The anchor of an import: the sheet read by the workbook module, each cell bound by its type
// to one prepared insert, all in one transaction.
qint64 ImportAlone(const QString& database, const QString& workbook)
{
    // The whole sheet is read into memory first, and its error is not checked here.
    Workbook::Sheet sheet;
    QString error;
    Workbook::ReadSheet(workbook, QStringLiteral("Sheet1"), sheet, error);
    sqlite3* db = OpenEngine(database);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO 学生信息 VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    qint64 rows = 0;
    for (const Row& row : sheet.rows) {
        // Integers are bound as integers and dates as their stored text; every other cell is bound
        // as text.
        for (size_t c = 0; c < row.size(); ++c) {
            const Cell& cell = row[c];
            const int index = static_cast<int>(c) + 1;
            if (cell.type == Cell::Integer) {
                sqlite3_bind_int64(insert, index, cell.integer);
            } else if (cell.type == Cell::Date) {
                const QByteArray text = DateText::Stored(cell.date).toUtf8();
                sqlite3_bind_text(insert, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            } else {
                const QByteArray text = cell.text.toUtf8();
                sqlite3_bind_text(insert, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
        }
        // A row counts only when its step ends with SQLITE_DONE. A rejected row lowers the total,
        // and the benchmark reports that.
        rows += sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rows;
}

qint64 ImportThroughExchange(const QString& database, const QString& workbook)
{
    // Any outcome other than Done stops the run with the exchange's error.
    const RecordExchange::Result result = RecordExchange::ImportRows(Students(), database, workbook);
    if (result.outcome != RecordExchange::Result::Done)
        qFatal("%s", qPrintable(result.error));
    return result.rows;
}

// The import is a template argument, so both ways share one loop. range(0) is 1 for .xlsx and 0
// for .xls. The workbook is written before the loop, so that is not timed.
template <qint64 (*Import)(const QString&, const QString&)> void BM_ImportStudents(benchmark::State& state)
{
    const QString workbook = StudentWorkbook(state.range(0) ? "xlsx" : "xls");
    const QString database = BenchPath(QStringLiteral("import.mdb"));
    for (auto _ : state) {
        // A fresh empty table for every iteration. Making it is left out of the time, so only the
        // import is measured.
        state.PauseTiming();
        MakeDatabase(database, Students());
        state.ResumeTiming();
        if (Import(database, workbook) != kStudents)
            state.SkipWithError("not every student was imported");
    }
    state.SetLabel(state.range(0) ? ".xlsx" : ".xls");
    // With kIsIterationInvariantRate, 10,000 rows times the iterations are divided by the time,
    // which reports rows per second.
    state.counters["rows"] = benchmark::Counter(kStudents, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportStudents<ImportAlone>)
    ->Name("BM_ImportStudents_Alone")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportStudents<ImportThroughExchange>)
    ->Name("BM_ImportStudents_Exchange")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

// An attendance table of the given size, filled once.
QString AttendanceDatabase(int rows)
{
    // Kept per row count, so both export ways read the same file. Month 1 + i % 12 and day 1 + i %
    // 28 keep every date valid. Names repeat every 5,000 rows. The remark is NULL on each row
    // where i % 3 == 0.
    static std::map<int, QString> made;
    QString& path = made[rows];
    if (!path.isEmpty())
        return path;
    path = BenchPath(QStringLiteral("attendance-%1.mdb").arg(rows));
    MakeDatabase(path, Attendance());
    sqlite3* db = OpenEngine(path);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO 考勤管理 VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    const char* states[] = {"迟到", "早退", "病假", "事假"};
    for (int i = 0; i < rows; ++i) {
        const QByteArray name = QStringLiteral("学生%1").arg(i % 5000).toUtf8();
        // Sixteen bytes hold the ten characters of a date and its terminator.
        char date[16];
        std::snprintf(date, sizeof date, "2015-%02d-%02d", 1 + i % 12, 1 + i % 28);
        sqlite3_bind_int(insert, 1, 1 + i % 12);
        sqlite3_bind_text(insert, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, i);
        sqlite3_bind_text(insert, 4, date, -1, SQLITE_TRANSIENT);
        // String literals live for the whole program, so the engine need not copy them.
        sqlite3_bind_text(insert, 5, states[i % 4], -1, SQLITE_STATIC);
        if (i % 3)
            sqlite3_bind_text(insert, 6, "家里有事，已请假", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(insert, 6);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// Converts by the byte count the engine reports, not by a terminator.
QString Utf8Text(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

// The anchor of an export: one read loop over the table feeding the workbook module.
qint64 ExportAlone(const QString& database, const QString& workbook)
{
    // The callback steps the query itself, so each row is read only when the workbook asks for it.
    // The statement is finalised only after WriteWorkbook returns.
    sqlite3* db = OpenEngine(database);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM 考勤管理", -1, &select, nullptr);
    qint64 rows = 0;
    Workbook::SheetSource source {QStringLiteral("Sheet1"), Attendance().ColumnNames(), [&](Row& row) {
                                      if (sqlite3_step(select) != SQLITE_ROW)
                                          return false;
                                      // A NULL column, such as the remark on every third row,
                                      // leaves its cell as it is.
                                      row.resize(6);
                                      for (int c = 0; c < 6; ++c) {
                                          switch (sqlite3_column_type(select, c)) {
                                          case SQLITE_NULL:
                                              break;
                                          case SQLITE_INTEGER:
                                              row[c] = Cell::FromInteger(sqlite3_column_int64(select, c));
                                              break;
                                          default:
                                              // Column 3 holds the date text written by
                                              // AttendanceDatabase, so it becomes a date cell. The
                                              // other text columns stay text.
                                              row[c] = c == 3 ? Cell::FromDate(*DateText::Parse(Utf8Text(select, c)))
                                                              : Cell::FromText(Utf8Text(select, c));
                                          }
                                      }
                                      ++rows;
                                      return true;
                                  }};
    QString error;
    if (!Workbook::WriteWorkbook(workbook, {source}, error))
        qFatal("%s", qPrintable(error));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

qint64 ExportThroughExchange(const QString& database, const QString& workbook)
{
    // Any outcome other than Done stops the run with the exchange's error.
    const RecordExchange::Result result = RecordExchange::ExportRows(Attendance(), database, workbook);
    if (result.outcome != RecordExchange::Result::Done)
        qFatal("%s", qPrintable(result.error));
    return result.rows;
}

// range(0): rows; range(1): 1 for .xlsx, 0 for .xls.
template <qint64 (*Export)(const QString&, const QString&)> void BM_ExportAttendance(benchmark::State& state)
{
    const auto rows = static_cast<int>(state.range(0));
    const QString database = AttendanceDatabase(rows);
    // One file per extension, written over on each iteration.
    const QString workbook
        = BenchPath(state.range(1) ? QStringLiteral("考勤管理.xlsx") : QStringLiteral("考勤管理.xls"));
    for (auto _ : state) {
        // Every row of the table must reach the workbook.
        if (Export(database, workbook) != rows)
            state.SkipWithError("not every record was exported");
    }
    state.SetLabel(state.range(1) ? ".xlsx" : ".xls");
    state.counters["rows"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
}
// 100,000 rows to .xlsx and 60,000 to .xls. A .xls sheet holds at most 65,536 rows.
BENCHMARK(BM_ExportAttendance<ExportAlone>)
    ->Name("BM_ExportAttendance_Alone")
    ->Args({100000, 1})
    ->Args({60000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportAttendance<ExportThroughExchange>)
    ->Name("BM_ExportAttendance_Exchange")
    ->Args({100000, 1})
    ->Args({60000, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
