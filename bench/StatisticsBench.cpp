// The statistics over 1,000,000 attendance records (1,200 students in 12 classes, a school year
// of days, five statuses): each statistic as the store answers it, against the engine running
// the same GROUP BY statement directly on the same file and reading every row it gives. What
// the store adds (translation, the record set, merging in the register's students, filling the
// months) must stay within three times the engine's own time.

#include "EmbeddedStatisticsStore.h"
#include "FileServices.h"
#include "RecordKinds.h"

#include <QFile>
#include <QTemporaryDir>

#define SQLITE_HAS_CODEC 1
#include "EngineFunctions.h"
#include "StatementTranslator.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <memory>

namespace {

constexpr int kRecords = 1'000'000;
constexpr int kStudents = 1'200;
const QString kAttendance = QStringLiteral("考勤管理");

sqlite3* OpenEngine(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    EngineFunctions::Register(db);
    return db;
}

void Execute(sqlite3* db, const QString& statement)
{
    char* message = nullptr;
    if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", qPrintable(statement), message);
        sqlite3_free(message);
    }
}

// The semester's record database with the register and the attendance records, built once.
class AttendanceDatabase
{
public:
    AttendanceDatabase()
    {
        FileServices::CreateBlankDatabase(Path());
        sqlite3* db = OpenEngine(Path());
        // The tables as the program makes them, with their checks and date triggers.
        for (const QString& kind : {QStringLiteral("学生信息"), kAttendance})
            DbCreate(db, kind);
        Execute(db, QStringLiteral("BEGIN"));
        Execute(
            db,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO 学生信息 (班级, 姓名, 学号) SELECT 1 + i % 12, '学生' || i, 10000 + i FROM n")
                .arg(kStudents - 1));
        // Dates are stored as the program stores them: yyyy-MM-dd.
        Execute(db,
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO 考勤管理 SELECT 1 + (i % %2) % 12, '学生' || (i % %2), 10000 + i % %2, "
                               "date('2015-09-01', '+' || (i % 300) || ' days'), "
                               "CASE i % 5 WHEN 0 THEN '病假' WHEN 1 THEN '事假' WHEN 2 THEN '迟到' WHEN 3 THEN "
                               "'早退' ELSE '旷课' END, '' FROM n")
                    .arg(kRecords - 1)
                    .arg(kStudents));
        Execute(db, QStringLiteral("COMMIT"));
        sqlite3_close(db);
    }

    static AttendanceDatabase& Get()
    {
        static AttendanceDatabase database;
        return database;
    }

    QString Path() const { return m_dir.filePath(QStringLiteral("default.mdb")); }

private:
    static void DbCreate(sqlite3* db, const QString& kind);

    QTemporaryDir m_dir;
};

void AttendanceDatabase::DbCreate(sqlite3* db, const QString& kind)
{
    // The engine's statements for the kind's create statement, as the program runs them.
    const StatementTranslator::Translation translation
        = StatementTranslator::Translate(FindRecordKind(kind)->CreateStatement(), QString());
    for (const QString& statement : translation.statements)
        Execute(db, statement);
}

// Runs the statement on the engine and steps through every row, reading each column.
void EngineGroupBy(benchmark::State& state, const char* statement)
{
    const AttendanceDatabase& database = AttendanceDatabase::Get();
    for (auto _ : state) {
        sqlite3* db = OpenEngine(database.Path());
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, statement, -1, &query, nullptr);
        qint64 rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(query); ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(query, column));
            ++rows;
        }
        sqlite3_finalize(query);
        sqlite3_close(db);
        state.counters["rows"] = static_cast<double>(rows);
    }
}

template <typename Read> void StoreStatistic(benchmark::State& state, Read read)
{
    EmbeddedStatisticsStore store(AttendanceDatabase::Get().Path());
    for (auto _ : state) {
        const Result<StatisticTable> table = read(store);
        if (!table) {
            state.SkipWithError(table.Error().toStdString().c_str());
            return;
        }
        state.counters["rows"] = static_cast<double>(table->rows.size());
    }
}

void BM_Store_StatusCountsByStudent(benchmark::State& state)
{
    StoreStatistic(state, [](StatisticsStore& store) { return store.StatusCountsByStudent(kAttendance, {}); });
}
void BM_Engine_StatusCountsByStudent(benchmark::State& state)
{
    EngineGroupBy(state, "SELECT 班级, 学号, max(姓名), 状态, count(*) FROM 考勤管理 GROUP BY 班级, 学号, 状态");
}

void BM_Store_StatusCountsByMonth(benchmark::State& state)
{
    StoreStatistic(state, [](StatisticsStore& store) { return store.StatusCountsByMonth(kAttendance, {}); });
}
void BM_Engine_StatusCountsByMonth(benchmark::State& state)
{
    EngineGroupBy(state, "SELECT substr(日期, 1, 7), 状态, count(*) FROM 考勤管理 GROUP BY 1, 2");
}

void BM_Store_RecordsByDay(benchmark::State& state)
{
    StoreStatistic(state, [](StatisticsStore& store) { return store.RecordsByDay(kAttendance, {}); });
}
void BM_Engine_RecordsByDay(benchmark::State& state)
{
    EngineGroupBy(state,
                  "SELECT substr(日期, 1, 10), count(*) FROM 考勤管理 WHERE 日期 IS NOT NULL GROUP BY 1 ORDER BY 1");
}

void BM_Store_RecordsByStudentAndMonth(benchmark::State& state)
{
    StoreStatistic(state, [](StatisticsStore& store) { return store.RecordsByStudentAndMonth(kAttendance, {}); });
}
void BM_Engine_RecordsByStudentAndMonth(benchmark::State& state)
{
    EngineGroupBy(state,
                  "SELECT 班级, 学号, max(姓名), substr(日期, 1, 7), count(*) FROM 考勤管理 GROUP BY 班级, 学号, 4");
}

// One class over one month: the filters bound as values.
void BM_Store_StatusCountsByStudentOneClassOneMonth(benchmark::State& state)
{
    StoreStatistic(state, [](StatisticsStore& store) {
        return store.StatusCountsByStudent(kAttendance, {3, QDate(2015, 10, 1), QDate(2015, 10, 31)});
    });
}
void BM_Engine_StatusCountsByStudentOneClassOneMonth(benchmark::State& state)
{
    EngineGroupBy(state,
                  "SELECT 班级, 学号, max(姓名), 状态, count(*) FROM 考勤管理 WHERE 班级 = 3 AND 日期 >= "
                  "'2015-10-01' AND 日期 < '2015-11-01' GROUP BY 班级, 学号, 状态");
}

} // namespace

#define STATISTIC(name)                                                                                                \
    BENCHMARK(BM_Engine_##name)->Unit(benchmark::kMillisecond)->Iterations(3);                                         \
    BENCHMARK(BM_Store_##name)->Unit(benchmark::kMillisecond)->Iterations(3)

STATISTIC(StatusCountsByStudent);
STATISTIC(StatusCountsByMonth);
STATISTIC(RecordsByDay);
STATISTIC(RecordsByStudentAndMonth);
STATISTIC(StatusCountsByStudentOneClassOneMonth);

BENCHMARK_MAIN();
