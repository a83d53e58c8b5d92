// Finding people by the pinyin of their names in a large table, as the quick search will: count
// the rows whose 姓名 matches what was typed ("zzx") and read the first page of them, through
// DbRecordset with pinyin_match in the condition. The anchor is the engine itself running a plain
// LIKE search over the same rows through its C API; the same LIKE through DbRecordset shows what
// the record set adds on top.

#include "DbConnection.h"
#include "DbRecordset.h"
#include "EngineFunctions.h"
#include "FileServices.h"
#include "PinyinPattern.h"
#include "RecordKinds.h"
#include "RequireDone.h"

#include <QFile>
#include <QTemporaryDir>

#define SQLITE_HAS_CODEC 1
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <map>
#include <memory>
#include <utility>

namespace {

constexpr int kPageRows = 30;
const QString kTyped = QStringLiteral("zzx");
const QString kContained = QStringLiteral("%梓轩%");

// Common surnames and characters of given names; three of them make a name.
const QString kSurnames = QStringLiteral(
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁"
    "任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔"
    "向汤单解区查");
const QString kGiven = QStringLiteral("梓轩子涵浩宇欣怡雨泽一诺思远佳琪俊杰嘉明晨曦若汐博文雅静天佑梦志强婷家豪紫萱皓"
                                      "诗睿可馨奕辰沐阳语桐安然乐瑶书航锦程铭昊彤妍逸凡亦舒宁致和伟芳丽娜秀英敏霞刚");

QString NameOf(int person)
{
    const int s = static_cast<int>(kSurnames.size()), g = static_cast<int>(kGiven.size());
    return QString(kSurnames[person % s]) + kGiven[(person / s) % g] + kGiven[(person / s / g) % g];
}

// The two tables of a semester's default.mdb with rows rows each: every student with a name of
// their own in 学生信息, and the attendance of a school of 5000 students in 考勤管理. Built once per
// run and size.
class Semester
{
public:
    explicit Semester(int rows)
    {
        m_path = m_dir.filePath(QStringLiteral("default.mdb"));
        FileServices::CreateBlankDatabase(m_path);
        {
            DbConnection connection;
            RequireDone(connection.OpenDatabaseFile(m_path, {}, false), connection);
            for (const char* kind : {"学生信息", "考勤管理"})
                RequireDone(connection.Execute(FindRecordKind(QString::fromUtf8(kind))->CreateStatement()), connection);
        }
        sqlite3* db = Open();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* students = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO 学生信息 VALUES (?, ?, ?, '男', '2005-03-07', '无', '汉族', '本地生', '住校', "
                           "'', '篮球', '团员', '13800000000', '幸福路1号')",
                           -1, &students, nullptr);
        sqlite3_stmt* attendance = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO 考勤管理 VALUES (?, ?, ?, '2015-03-01', '迟到', '家里有事')", -1,
                           &attendance, nullptr);
        for (int i = 0; i < rows; ++i) {
            for (const auto& [insert, person] : {std::pair {students, i}, std::pair {attendance, i % 5000}}) {
                const QByteArray name = NameOf(person).toUtf8();
                sqlite3_bind_int(insert, 1, 1 + person % 12);
                sqlite3_bind_text(insert, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 3, person);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(students);
        sqlite3_finalize(attendance);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    sqlite3* Open() const
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        EngineFunctions::Register(db);
        return db;
    }

    QString Path() const { return m_path; }

    static const Semester& OfSize(int rows)
    {
        static std::map<int, std::unique_ptr<Semester>> semesters;
        auto& semester = semesters[rows];
        if (!semester)
            semester = std::make_unique<Semester>(rows);
        return *semester;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

const char* const kTables[] = {"学生信息", "考勤管理"};

// Count, then read the first page field by field, as the grid does.
int SearchThroughRecordset(const Semester& semester, const QString& table, const QString& condition,
                           const QString& value)
{
    DbConnection connection;
    DbRecordset records;
    RequireDone(connection.OpenDatabaseFile(semester.Path(), {}, false), connection);
    records.Bind(connection);
    RequireDone(records.Open(QStringLiteral("select * from %1 where %2").arg(table, condition), QVariantList {value}),
                connection);
    int read = records.RecordCount();
    const int fields = records.FieldCount();
    for (int row = 0, moved = 1; moved && row < kPageRows && !records.AtEof(); ++row, moved = records.MoveNext()) {
        for (int field = 0; field < fields; ++field)
            read += static_cast<int>(records.GetText(field).size());
    }
    records.Close();
    connection.Close();
    return read;
}

int LikeThroughCApi(const Semester& semester, const QString& table, const QString& value)
{
    sqlite3* db = semester.Open();
    sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr);
    const QByteArray pattern = value.toUtf8();
    const QByteArray count = QStringLiteral("SELECT count(*) FROM %1 WHERE 姓名 LIKE ?").arg(table).toUtf8();
    const QByteArray page = QStringLiteral("SELECT * FROM %1 WHERE 姓名 LIKE ? LIMIT ?").arg(table).toUtf8();
    int read = 0;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, count.constData(), -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_STATIC);
    if (sqlite3_step(statement) == SQLITE_ROW)
        read += sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, page.constData(), -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_STATIC);
    sqlite3_bind_int(statement, 2, kPageRows);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            read += static_cast<int>(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)).size());
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return read;
}

enum class Search
{
    PinyinThroughRecordset,
    LikeThroughRecordset,
    LikeThroughCApi,
};

template <Search search> void BM_Search(benchmark::State& state)
{
    const Semester& semester = Semester::OfSize(static_cast<int>(state.range(0)));
    const QString table = QString::fromUtf8(kTables[state.range(1)]);
    const QString pinyin = QStringLiteral("%1(姓名, ?)").arg(QLatin1String(kPinyinMatchFunction));
    sqlite3_memory_highwater(1);
    for (auto _ : state) {
        switch (search) {
        case Search::PinyinThroughRecordset:
            benchmark::DoNotOptimize(SearchThroughRecordset(semester, table, pinyin, kTyped));
            break;
        case Search::LikeThroughRecordset:
            benchmark::DoNotOptimize(
                SearchThroughRecordset(semester, table, QStringLiteral("姓名 like ?"), kContained));
            break;
        case Search::LikeThroughCApi:
            benchmark::DoNotOptimize(LikeThroughCApi(semester, table, kContained));
            break;
        }
    }
    // The engine's own memory high-water mark: it must not grow with the table.
    state.counters["engine_peak_KiB"] = static_cast<double>(sqlite3_memory_highwater(0)) / 1024.0;
}

// Arguments: rows in each table; 0 for 学生信息, 1 for 考勤管理.
void SearchArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rows", "attendance"});
    for (int rows : {100000, 1000000})
        for (int table : {0, 1})
            b->Args({rows, table});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_Search, Search::PinyinThroughRecordset)->Apply(SearchArgs);
BENCHMARK_TEMPLATE(BM_Search, Search::LikeThroughRecordset)->Apply(SearchArgs);
BENCHMARK_TEMPLATE(BM_Search, Search::LikeThroughCApi)->Apply(SearchArgs);

} // namespace

BENCHMARK_MAIN();
