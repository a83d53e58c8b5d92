// Paging a large record table as the record grid loads a page: open the file, count the rows,
// move to the page, read its rows field by field, close. Each case runs through DbRecordset and,
// as the anchor, through the engine's C API doing the same in the same binary.

#include "DbConnection.h"
#include "DbRecordset.h"
#include "EngineFunctions.h"
#include "FileServices.h"
#include "RecordKinds.h"
#include "RequireDone.h"

#include <QFile>
#include <QTemporaryDir>

// Defined before the SQLCipher header is included, because that header reads the macro as it is
// processed.
#define SQLITE_HAS_CODEC 1
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <map>
#include <memory>

namespace {

// Rows on one page, shared by both paging paths and by LastPageOffset, so the two paths read the
// same rows.
constexpr int kPageRows = 30;

// One attendance table per size, built once per run.
class Table
{
public:
    explicit Table(int rows)
        : m_rows(rows)
    {
        // The file lives in the temporary folder, which goes away with the Table; tables are kept
        // until the process exits.
        m_path = m_dir.filePath(QStringLiteral("default.mdb"));
        FileServices::CreateBlankDatabase(m_path);
        {
            // The inner scope closes this connection, after it creates the table, before Open puts
            // a raw handle on the same file.
            DbConnection connection;
            RequireDone(connection.OpenDatabaseFile(m_path, {}, false), connection);
            RequireDone(connection.Execute(FindRecordKind(QStringLiteral("考勤管理"))->CreateStatement()), connection);
        }
        sqlite3* db = Open();
        // All inserts share one transaction and are committed once at the end, rather than once
        // per row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO 考勤管理 VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        const char* states[] = {"迟到", "早退", "病假", "事假"};
        for (int i = 0; i < rows; ++i) {
            const QByteArray name = QStringLiteral("学生%1").arg(i % 5000).toUtf8();
            char date[16];
            // For example, i = 40 gives month 1 + 40 % 12 = 5 and day 1 + 40 % 28 = 13, so
            // "2015-05-13"; ten characters and the terminator fit in 16.
            std::snprintf(date, sizeof date, "2015-%02d-%02d", 1 + i % 12, 1 + i % 28);
            sqlite3_bind_int(insert, 1, 1 + i % 12);
            // Name and date are locals of this iteration, so SQLite must copy them; the string
            // literals below can be bound as static.
            sqlite3_bind_text(insert, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, i);
            sqlite3_bind_text(insert, 4, date, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, states[i % 4], -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, "家里有事，已请假", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            // Reset so that the same prepared statement can take the next row's bindings.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    // The engine's own handle on the file, with the functions its table checks call.
    sqlite3* Open() const
    {
        sqlite3* db = nullptr;
        // Without SQLITE_OPEN_CREATE the file must already exist, which the constructor ensures by
        // creating it first.
        sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        EngineFunctions::Register(db);
        return db;
    }

    QString Path() const { return m_path; }
    int Rows() const { return m_rows; }
    // The offset of the last page's first row: 100000 rows give 99999 / 30 * 30 = 99990, a last
    // page of 10 rows; 0 rows give 0.
    int LastPageOffset() const { return (m_rows - 1) / kPageRows * kPageRows; }

    static const Table& OfSize(int rows)
    {
        // Keyed by row count: each size is built on its first request, outside the timed loop, and
        // reused after that.
        static std::map<int, std::unique_ptr<Table>> tables;
        auto& table = tables[rows];
        if (!table)
            table = std::make_unique<Table>(rows);
        return *table;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_rows;
};

const char* const kFields[] = {"班级", "姓名", "学号", "日期", "状态", "原因"};

int PageThroughRecordset(const Table& table, int offset)
{
    DbConnection connection;
    DbRecordset records;
    RequireDone(connection.OpenDatabaseFile(table.Path(), {}, false), connection);
    records.Bind(connection);
    RequireDone(records.Open(QStringLiteral("考勤管理"), OpenAs::Table), connection);
    const int count = records.RecordCount();
    RequireDone(records.Move(offset, MoveFrom::First), connection);
    int read = 0;
    for (int row = 0; row < kPageRows; ++row) {
        const int position = records.AbsolutePosition();
        // Positions are 1-based; leaving 1..count ends the page early, as on a last page shorter
        // than kPageRows.
        if (position < 1 || position > count)
            break;
        for (const char* field : kFields)
            read += static_cast<int>(records.GetText(QString::fromUtf8(field)).size());
        if (!records.MoveNext())
            break; // the page ends where reading stops
    }
    records.Close();
    connection.Close();
    return read;
}

int PageThroughCApi(const Table& table, int offset)
{
    sqlite3* db = table.Open();
    // In exclusive locking mode the lock taken by this empty transaction stays held until the
    // handle closes, covering every statement below.
    sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM 考勤管理", -1, &count, nullptr);
    sqlite3_step(count);
    benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
    sqlite3_finalize(count);
    sqlite3_stmt* page = nullptr;
    // LIMIT and OFFSET stand in for Move: for the last page of 1,000,000 rows the engine steps
    // over 999990 rows.
    sqlite3_prepare_v2(db, "SELECT * FROM 考勤管理 LIMIT ? OFFSET ?", -1, &page, nullptr);
    sqlite3_bind_int(page, 1, kPageRows);
    sqlite3_bind_int(page, 2, offset);
    int read = 0;
    while (sqlite3_step(page) == SQLITE_ROW) {
        for (int column = 0; column < 6; ++column) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(page, column));
            // Converting to QString counts the same units as GetText().size() on the other path.
            read += static_cast<int>(QString::fromUtf8(text, sqlite3_column_bytes(page, column)).size());
        }
    }
    sqlite3_finalize(page);
    sqlite3_close(db);
    return read;
}

template <int (*Page)(const Table&, int)> void BM_Page(benchmark::State& state)
{
    const Table& table = Table::OfSize(static_cast<int>(state.range(0)));
    const int offset = state.range(1) ? table.LastPageOffset() : 0;
    // Resets the high-water mark after the table is built, so the counter covers only the paging.
    sqlite3_memory_highwater(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(Page(table, offset));
    // The engine's own memory high-water mark while paging: it must not grow with the table.
    state.counters["engine_peak_KiB"] = static_cast<double>(sqlite3_memory_highwater(0)) / 1024.0;
}

// Arguments: rows in the table; 0 for the first page, 1 for the last.
void PageArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rows", "last"});
    // Two sizes times first or last page gives four cases for each paging function.
    for (int rows : {100000, 1000000})
        for (int last : {0, 1})
            b->Args({rows, last});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_Page, PageThroughRecordset)->Apply(PageArgs);
BENCHMARK_TEMPLATE(BM_Page, PageThroughCApi)->Apply(PageArgs);

} // namespace

BENCHMARK_MAIN();
