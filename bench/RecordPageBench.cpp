// One page of the record grid as the store answers it (count, then the page's rows as the grid
// writes them) over 学生信息 and 考勤管理 of 100,000 and 1,000,000 rows: a header sort (the middle
// and the last page), the quick search by a text, by a number and by pinyin initials. Beside each,
// the engine running the same statements directly through its C API, opened afresh like the
// store's session with its defaults: the store must stay within three times that (five for
// pinyin), and its memory must not grow with the table or the page. The plain statement (sorting
// and skipping whole records) shows what picking the page by positions saves.
//
// The databases are made once and kept in the build folder (LUMORA_BENCH_DATA names another), so
// that a run after the first starts at once.

#include "EmbeddedRecordStore.h"
#include "FileServices.h"
#include "RecordKinds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#define SQLITE_HAS_CODEC 1
#include "EngineFunctions.h"
#include "PinyinPattern.h"
#include "StatementTranslator.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kRowsPerPage = 30;
const QString kStudents = QStringLiteral("学生信息");
const QString kAttendance = QStringLiteral("考勤管理");

// Surnames (heteronyms among them) and characters of given names; a name is one of each and
// another given character.
const char* const kSurnames = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程"
                              "苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶单解区查";
const char* const kGiven = "梓轩子涵浩宇欣怡雨泽一诺思远佳琪俊杰嘉明晨曦若汐博文雅静天佑梦志强婷家豪紫萱皓诗睿可馨奕辰"
                           "沐阳语桐安然乐瑶书航锦程铭昊彤妍逸凡亦舒宁致和伟芳丽娜秀英敏霞刚";

sqlite3* OpenEngine(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    EngineFunctions::Register(db);
    return db;
}

bool Execute(sqlite3* db, const QString& statement)
{
    char* message = nullptr;
    if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    fprintf(stderr, "%s: %s\n", qPrintable(statement), message);
    sqlite3_free(message);
    return false;
}

QString DataDirectory()
{
    const QByteArray chosen = qgetenv("LUMORA_BENCH_DATA");
    return chosen.isEmpty() ? QStringLiteral(LUMORA_BENCH_DATA_DEFAULT) : QString::fromLocal8Bit(chosen);
}

// The semester's record database with rows rows in each of the two tables, made once: written
// under another name and renamed when complete, so that an interrupted run leaves nothing half
// made behind.
QString Database(int rows)
{
    const QString path = QDir(DataDirectory()).filePath(QStringLiteral("record-pages-%1.mdb").arg(rows));
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(DataDirectory());
    const QString making = path + QStringLiteral(".making");
    QFile::remove(making);
    FileServices::CreateBlankDatabase(making);
    sqlite3* db = OpenEngine(making);
    bool made = true;
    for (const QString& kind : {kStudents, kAttendance}) {
        // The tables as the program makes them: collation, checks, date triggers.
        for (const QString& statement :
             StatementTranslator::Translate(FindRecordKind(kind)->CreateStatement(), QString()).statements)
            made = made && Execute(db, statement);
    }
    const QString names
        = QStringLiteral("'%1' AS s, '%2' AS g").arg(QString::fromUtf8(kSurnames), QString::fromUtf8(kGiven));
    const QString name
        = QStringLiteral("substr(s, 1 + p % length(s), 1) || substr(g, 1 + (p / length(s)) % length(g), 1)"
                         " || substr(g, 1 + (p / length(s) / length(g)) % length(g), 1)");
    made = made && Execute(db, QStringLiteral("BEGIN"));
    // Every student a name and a number of their own, in 40 classes; dates stored as yyyy-MM-dd.
    made = made
        && Execute(db,
                   QStringLiteral(
                       "WITH RECURSIVE n(p) AS (SELECT 0 UNION ALL SELECT p + 1 FROM n WHERE p < %1), "
                       "c AS (SELECT %2) "
                       "INSERT INTO 学生信息 SELECT 1 + (p / 50) % 40, %3, 2020000000 + p, "
                       "CASE p % 2 WHEN 0 THEN '男' ELSE '女' END, date('2005-01-01', '+' || (p % 1500) || ' days'), "
                       "'无', '汉族', '本地生', CASE p % 3 WHEN 0 THEN '住校' ELSE '不住校' END, '', "
                       "CASE p % 4 WHEN 0 THEN '篮球' WHEN 1 THEN '绘画' WHEN 2 THEN '书法' ELSE '长跑' END, '团员', "
                       "'138' || printf('%08d', p), '幸福路' || (p % 500) || '号' FROM n, c")
                       .arg(rows - 1)
                       .arg(names, name));
    // The attendance of a school of 5,000 students over a school year: many equal dates and states.
    made = made
        && Execute(db,
                   QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1), "
                                  "c AS (SELECT %2), m AS (SELECT i, i % 5000 AS p FROM n) "
                                  "INSERT INTO 考勤管理 SELECT 1 + (p / 50) % 40, %3, 2020000000 + p, "
                                  "date('2015-09-01', '+' || (i % 300) || ' days'), "
                                  "CASE i % 2 WHEN 0 THEN '病假' ELSE '事假' END, "
                                  "CASE i % 3 WHEN 0 THEN '感冒发烧' WHEN 1 THEN '家里有事' ELSE '' END FROM m, c")
                       .arg(rows - 1)
                       .arg(names, name));
    made = made && Execute(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
    if (!made || !QFile::rename(making, path)) {
        QFile::remove(making);
        return {};
    }
    return path;
}

// What a person asks for: a header sort on a column, or a quick search.
struct Ask
{
    QString kind;
    QString sortColumn;
    bool descending = false;
    QString typed;
};

RecordQuery QueryOf(const Ask& ask)
{
    RecordQuery query;
    if (!ask.sortColumn.isEmpty())
        query.order = RecordQuery::Order {ask.sortColumn, ask.descending};
    query.quickText = ask.typed;
    return query;
}

// The statement the store runs for the ask, in the engine's own SQL: the same condition (each text
// column containing the typed text, each whole-number column equal to it, 姓名 by pinyin when it
// has a letter) and the same order with the stored order last.
QString EngineCondition(const Ask& ask, QList<QByteArray>& texts, QList<qint64>& numbers)
{
    if (ask.typed.isEmpty())
        return {};
    const RecordKind& kind = *FindRecordKind(ask.kind);
    bool isNumber = false;
    const qint64 number = ask.typed.toLongLong(&isNumber);
    QStringList alternatives;
    for (const RecordColumn& column : kind.columns) {
        if (column.type == ColumnType::Text) {
            alternatives << QStringLiteral("instr(lower(\"%1\"), lower(?)) > 0").arg(column.name);
            texts << ask.typed.toUtf8();
            numbers << -1;
        } else if (column.type == ColumnType::Integer && isNumber) {
            alternatives << QStringLiteral("\"%1\" = ?").arg(column.name);
            texts << QByteArray();
            numbers << number;
        }
    }
    const bool hasLetter = std::any_of(ask.typed.cbegin(), ask.typed.cend(), [](QChar c) { return c.isLetter(); });
    if (hasLetter) {
        alternatives << QStringLiteral("%1(\"姓名\", ?)").arg(QLatin1String(kPinyinMatchFunction));
        texts << ask.typed.toUtf8();
        numbers << -1;
    }
    return QStringLiteral(" WHERE (") + alternatives.join(QStringLiteral(" OR ")) + u')';
}

void Bind(sqlite3_stmt* statement, const QList<QByteArray>& texts, const QList<qint64>& numbers)
{
    for (int i = 0; i < texts.size(); ++i) {
        if (numbers[i] >= 0)
            sqlite3_bind_int64(statement, i + 1, numbers[i]);
        else
            sqlite3_bind_text(statement, i + 1, texts[i].constData(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
    }
}

enum Through
{
    kStore,
    // The store's statements, run by the engine directly.
    kEngine,
    // The plain statement: every record sorted and skipped whole.
    kEngineWholeRecords,
};

// Counts, then reads the page's rows as text: what the store does, without it. The store picks
// the page's positions first and reads a page in the second half from the other end.
int EnginePage(const QString& path, const Ask& ask, int page, Through through)
{
    QList<QByteArray> texts;
    QList<qint64> numbers;
    const QString table = QStringLiteral("\"%1\"").arg(ask.kind);
    const QString where = EngineCondition(ask, texts, numbers);
    sqlite3* db = OpenEngine(path);
    int read = 0;
    int count = 0;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("SELECT count(*) FROM %1%2").arg(table, where).toUtf8().constData(), -1,
                       &statement, nullptr);
    Bind(statement, texts, numbers);
    if (sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    const auto order = [&ask](bool reversed) {
        const QString direction = ask.descending != reversed ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        const QString stored = QStringLiteral("_rowid_") + direction;
        return ask.sortColumn.isEmpty() ? stored
                                        : QStringLiteral("\"%1\"%2, %3").arg(ask.sortColumn, direction, stored);
    };
    const int before = (page - 1) * kRowsPerPage;
    const int rowsOnPage = std::min(kRowsPerPage, count - before);
    const int after = count - before - rowsOnPage;
    QString sql;
    if (through == kEngineWholeRecords) {
        sql = QStringLiteral("SELECT * FROM %1%2 ORDER BY %3 LIMIT %4 OFFSET %5")
                  .arg(table, where, order(false))
                  .arg(kRowsPerPage)
                  .arg(before);
    } else {
        sql = QStringLiteral("SELECT * FROM %1 WHERE _rowid_ IN (SELECT _rowid_ FROM %1%2 ORDER BY %3 LIMIT %4 OFFSET "
                             "%5) ORDER BY %6")
                  .arg(table, where, order(after < before))
                  .arg(rowsOnPage)
                  .arg(after < before ? after : before)
                  .arg(order(false));
    }
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
    Bind(statement, texts, numbers);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            read += sqlite3_column_bytes(statement, column);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return read + count;
}

// The pages of an ask: which one a row of the benchmark reads.
enum PageOf
{
    kFirstPage,
    kMiddlePage,
    kLastPage,
};

// The store's page count for the ask, found once.
int PageCount(const QString& path, const Ask& ask)
{
    EmbeddedRecordStore store(path);
    const Result<RecordPage> first = store.Page({ask.kind, QueryOf(ask), 1, kRowsPerPage});
    return first ? first->pageCount : 0;
}

// The process's peak resident memory in KiB, and its reset (Linux: 5 to clear_refs).
long PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}
void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void RunPage(benchmark::State& state, const Ask& ask)
{
    const int rows = static_cast<int>(state.range(0));
    const auto pageOf = static_cast<PageOf>(state.range(1));
    const auto through = static_cast<Through>(state.range(2));
    const QString path = Database(rows);
    if (path.isEmpty()) {
        state.SkipWithError("the benchmark's database could not be made");
        return;
    }
    const int pageCount = PageCount(path, ask);
    const int page = pageOf == kFirstPage ? 1 : pageOf == kMiddlePage ? std::max(pageCount / 2, 1) : pageCount;
    EmbeddedRecordStore store(path);
    ResetPeakResident();
    const long before = ResidentKiB();
    sqlite3_memory_highwater(1);
    for (auto _ : state) {
        if (through != kStore) {
            benchmark::DoNotOptimize(EnginePage(path, ask, page, through));
            continue;
        }
        const Result<RecordPage> answer = store.Page({ask.kind, QueryOf(ask), page, kRowsPerPage});
        if (!answer || answer->rows.isEmpty()) {
            state.SkipWithError(answer ? "an empty page" : answer.Error().toStdString().c_str());
            return;
        }
    }
    state.counters["pages"] = pageCount;
    state.counters["rss_growth_KiB"] = static_cast<double>(PeakResidentKiB() - before);
    state.counters["engine_peak_KiB"] = static_cast<double>(sqlite3_memory_highwater(0)) / 1024.0;
}

void BM_StudentsSortedByName(benchmark::State& state)
{
    RunPage(state, {kStudents, QStringLiteral("姓名")});
}
void BM_StudentsSortedByNumberDescending(benchmark::State& state)
{
    RunPage(state, {kStudents, QStringLiteral("学号"), true});
}
void BM_AttendanceSortedByDate(benchmark::State& state)
{
    RunPage(state, {kAttendance, QStringLiteral("日期")});
}
void BM_AttendanceSortedByState(benchmark::State& state)
{
    RunPage(state, {kAttendance, QStringLiteral("状态"), true});
}
void BM_StudentsQuickText(benchmark::State& state)
{
    RunPage(state, {kStudents, {}, false, QStringLiteral("幸福路12号")});
}
void BM_StudentsQuickNumber(benchmark::State& state)
{
    RunPage(state, {kStudents, {}, false, QStringLiteral("2020000777")});
}
void BM_AttendanceQuickText(benchmark::State& state)
{
    RunPage(state, {kAttendance, {}, false, QStringLiteral("发烧")});
}
void BM_StudentsPinyinInitials(benchmark::State& state)
{
    RunPage(state, {kStudents, {}, false, QStringLiteral("zzx")});
}
void BM_AttendancePinyinInitials(benchmark::State& state)
{
    // The attendance's 5,000 students have no "zzx" among them; "zz" finds one record in twelve.
    RunPage(state, {kAttendance, {}, false, QStringLiteral("zz")});
}

// Rows per table; the page; the store, the engine on the store's statements, the engine on the
// plain statement.
void SortArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rows", "page", "through"});
    for (int rows : {100000, 1000000})
        for (int page : {kMiddlePage, kLastPage})
            for (int through : {kStore, kEngine, kEngineWholeRecords})
                b->Args({rows, page, through});
    b->Unit(benchmark::kMillisecond);
}
void SearchArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rows", "page", "through"});
    for (int rows : {100000, 1000000})
        for (int page : {kFirstPage, kLastPage})
            for (int through : {kStore, kEngine, kEngineWholeRecords})
                b->Args({rows, page, through});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_StudentsSortedByName)->Apply(SortArgs);
BENCHMARK(BM_StudentsSortedByNumberDescending)->Apply(SortArgs);
BENCHMARK(BM_AttendanceSortedByDate)->Apply(SortArgs);
BENCHMARK(BM_AttendanceSortedByState)->Apply(SortArgs);
BENCHMARK(BM_StudentsQuickText)->Apply(SearchArgs);
BENCHMARK(BM_StudentsQuickNumber)->Apply(SearchArgs);
BENCHMARK(BM_AttendanceQuickText)->Apply(SearchArgs);
BENCHMARK(BM_StudentsPinyinInitials)->Apply(SearchArgs);
BENCHMARK(BM_AttendancePinyinInitials)->Apply(SearchArgs);

} // namespace

BENCHMARK_MAIN();
