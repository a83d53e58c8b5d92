// From a page command to a filled grid on a table of 1,000,000 rows, against the data layer
// reading the same page alone (open, count, move, read the page's fields): the grid's own work
// on top of the read must stay small. The same for a class-filter selection. Each command asks the
// permission check first, which reads the group's table as it would for a person; that check is
// also measured alone.

#include "DatabaseEdits.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "QtModalRunner.h"
#include "QtPrompter.h"
#include "RecordBrowser.h"
#include "RecordKinds.h"
#include "RequireDone.h"
#include "Storage.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

// Set before EngineFunctions.h and the engine's header are included, so both are read with it
// defined.
#define SQLITE_HAS_CODEC 1
#include "EngineFunctions.h"

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <map>
#include <memory>

namespace {

// Rows in each of the two tables.
constexpr int kRows = 1000000;

// One semester whose 学生信息 and 考勤管理 hold kRows rows each, built once per run.
class Semester
{
public:
    // Prepares the semester and gives the group 管理员 every permission. It then fills both tables
    // through the engine's C API directly, in one transaction of 2,000,000 inserts. Get() builds
    // it before any timed loop begins.
    Semester()
        : state(StoragePaths::Under(m_dir.path()), Settings())
    {
        Storage::PrepareSemester(state, state.paths.SemesterDirectory(QStringLiteral("基准学期")));
        state.user.group = QStringLiteral("管理员");
        QString error;
        // All rows allowed, so every permission check the benchmarks make passes.
        RewriteTable(state.user.semester.permissionDatabase, QString(), state.user.group,
                     PermissionTable::AllAllowedRows(), error);
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(state.user.semester.database).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr);
        EngineFunctions::Register(db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* students = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO 学生信息 VALUES (?, ?, ?, '男', '2005-03-07', '无', '汉族', '本地生', '住校', "
                           "'', '篮球', '团员', '13800000000', '幸福路1号')",
                           -1, &students, nullptr);
        sqlite3_stmt* attendance = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO 考勤管理 VALUES (?, ?, ?, '2015-03-01', '迟到', '家里有事')", -1,
                           &attendance, nullptr);
        // Row i has class 1 + i % 12 (1 to 12), name 学生i and number i in both tables. For example,
        // i = 14 has class 3. Class "3" therefore matches the 83,334 rows with i % 12 == 2.
        for (int i = 0; i < kRows; ++i) {
            const QByteArray name = QStringLiteral("学生%1").arg(i).toUtf8();
            for (sqlite3_stmt* insert : {students, attendance}) {
                sqlite3_bind_int(insert, 1, 1 + i % 12);
                sqlite3_bind_text(insert, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 3, i);
                sqlite3_step(insert);
                // reset keeps the bindings, but all three are bound again on the next row.
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(students);
        sqlite3_finalize(attendance);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    // Built on the first call only, so each benchmark after the first reuses the filled tables.
    static Semester& Get()
    {
        static Semester semester;
        return semester;
    }

private:
    // Declared before state, so the directory exists when state's initialiser asks for its path.
    QTemporaryDir m_dir;

public:
    ProgramState state;
};

// The browser as the main window holds it, sized so that a page has 30 rows.
struct Browser
{
    // Rows of 20 pixels in a grid 32 × 20 = 640 pixels high. MeasureRowHeight then takes the page
    // size from that.
    Browser()
        : browser(Semester::Get().state, prompter, runner)
    {
        browser.resize(1200, 900);
        browser.Grid()->verticalHeader()->setDefaultSectionSize(20);
        browser.Grid()->setFixedHeight(32 * 20);
        browser.MeasureRowHeight();
    }

    // prompter and runner are declared before browser, so they are constructed before browser is
    // given them.
    QtPrompter prompter;
    QtModalRunner runner;
    RecordBrowser browser;
};

// Reads the page at offset as the grid would, through the data layer alone.
int ReadPage(const QString& statement, const QVariantList& values, int offset, int rows)
{
    // Opens a new connection on every call, so the open is part of the time, as the measured read
    // includes it. Move from the first record by offset, so offset 0 is the first page. The loop
    // ends at rows rows, when the position leaves 1..count, or when MoveNext fails. The summed
    // text length is returned so the reads count as used.
    DbConnection connection;
    DbRecordset records;
    RequireDone(connection.OpenDatabaseFile(Semester::Get().state.user.semester.database, QString(), false),
                connection);
    records.Bind(connection);
    RequireDone(records.Open(statement, values), connection);
    const int count = records.RecordCount();
    RequireDone(records.Move(offset, MoveFrom::First), connection);
    int read = 0;
    for (int row = 0; row < rows && records.AbsolutePosition() >= 1 && records.AbsolutePosition() <= count; ++row) {
        for (int field = 0; field < records.FieldCount(); ++field)
            read += static_cast<int>(records.GetText(field).size());
        if (!records.MoveNext())
            break; // the page ends where reading stops
    }
    return read;
}

// The second benchmark argument: which page the command goes to.
enum Page
{
    kFirst,
    kMiddle,
    kLast,
};

// range(0) is 1 for 考勤管理 and 0 for 学生信息. currentKind is set before ShowKind, as in the other
// cases.
void BM_PageCommand(benchmark::State& state)
{
    const QString kind = state.range(0) ? QStringLiteral("考勤管理") : QStringLiteral("学生信息");
    Browser b;
    Semester::Get().state.user.currentKind = kind;
    b.browser.ShowKind(kind);
    const PageState* page = Semester::Get().state.Page(kind);
    // Page numbers count from 1, so pageCount / 2 is a page near the middle.
    const int middle = page->pageCount / 2;
    for (auto _ : state) {
        switch (state.range(1)) {
        case kFirst:
            b.browser.MovePage(RecordBrowser::PageCommand::First);
            break;
        case kMiddle:
            // Jump reads its page number from this edit box, so it is written before each command.
            b.browser.findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(QString::number(middle));
            b.browser.MovePage(RecordBrowser::PageCommand::Jump);
            break;
        default:
            b.browser.MovePage(RecordBrowser::PageCommand::Last);
            break;
        }
    }
    state.counters["rows_per_page"] = page->rowsPerPage;
}

void BM_DataLayerPage(benchmark::State& state)
{
    const QString kind = state.range(0) ? QStringLiteral("考勤管理") : QStringLiteral("学生信息");
    Browser b; // for the same page size
    Semester::Get().state.user.currentKind = kind;
    b.browser.ShowKind(kind);
    const PageState* page = Semester::Get().state.Page(kind);
    // A page number becomes an offset below. With 30 rows per page, page 1 starts at 0 and page 3
    // starts at 60.
    const int pageNumber = state.range(1) == kFirst ? 1
        : state.range(1) == kMiddle                 ? page->pageCount / 2
                                                    : page->pageCount;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPage(QStringLiteral("select * from ") + kind, {},
                                          page->rowsPerPage * (pageNumber - 1), page->rowsPerPage));
}

void BM_ClassFilter(benchmark::State& state)
{
    Browser b;
    Semester::Get().state.user.currentKind = QStringLiteral("学生信息");
    b.browser.ShowKind(QStringLiteral("学生信息"));
    // Filters on class 3, the rows described at the filling loop.
    for (auto _ : state)
        b.browser.ApplyClassFilter(QStringLiteral("3"));
}

void BM_DataLayerClassFilter(benchmark::State& state)
{
    Browser b;
    Semester::Get().state.user.currentKind = QStringLiteral("学生信息");
    b.browser.ShowKind(QStringLiteral("学生信息"));
    // Reads the first page of the same filter, at the same page size.
    const int rows = Semester::Get().state.Page(QStringLiteral("学生信息"))->rowsPerPage;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPage(QStringLiteral("select * from 学生信息 where 班级 = ?"), {3}, 0, rows));
}

void BM_PermissionCheck(benchmark::State& state)
{
    QtPrompter prompter;
    // Semester::Get() runs before the loop, so building the tables is not timed.
    const UserContext& user = Semester::Get().state.user;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CheckPermission(QStringLiteral("考勤管理"), QStringLiteral("查看"), user, prompter, nullptr));
}

// Six cases: each of the two tables with the first, middle and last page.
void PageArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"attendance", "page"});
    for (int kind : {0, 1})
        for (int page : {kFirst, kMiddle, kLast})
            b->Args({kind, page});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PageCommand)->Apply(PageArgs);
BENCHMARK(BM_DataLayerPage)->Apply(PageArgs);
BENCHMARK(BM_ClassFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataLayerClassFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PermissionCheck)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication exists, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // After QApplication, which has already taken its own options out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
