// Printing a record list to PDF: the 14 columns of 学生信息 (landscape, long addresses wrapping)
// from the record database to a finished file, planned and painted as the preview's 保存为PDF
// does, for 1,000, 10,000 and 50,000 rows:
// - the time of the whole, against reading the same rows alone through the data layer (as many
//   times as the job reads them: measure, count, paint), so that what the layout and the PDF
//   writer add is plain;
// - the peak memory of the whole (VmHWM, reset through clear_refs before, less the resident size
//   before), which must not grow with the rows;
// - the peak memory of the preview window for the same list.

#include "DatabaseEdits.h"
#include "FileServices.h"
#include "PrintPreviewWindow.h"
#include "QtModalRunner.h"
#include "QtPrompter.h"
#include "RecordKinds.h"
#include "RecordListSource.h"
#include "RecordPrints.h"

#include <QApplication>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>

#define SQLITE_HAS_CODEC 1
#include "EngineFunctions.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlcipher/sqlite3.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

const QString kStudents = QStringLiteral("学生信息");

// A record database whose 学生信息 holds the given number of rows, built once per size.
class RecordDatabase
{
public:
    explicit RecordDatabase(int rows)
    {
        const QString path = Path();
        FileServices::CreateBlankDatabase(path);
        RunStatement(path, QString(), FindRecordKind(kStudents)->CreateStatement());
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        EngineFunctions::Register(db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO 学生信息 VALUES (?, ?, ?, '男', '2005-03-07', '', '汉族', '走读生', '否', "
                           "'学习委员', '书法、围棋和长跑', '共青团员', '13800138000', ?)",
                           -1, &insert, nullptr);
        for (int i = 0; i < rows; ++i) {
            const QByteArray name = QStringLiteral("学生%1").arg(i).toUtf8();
            const QByteArray address
                = QStringLiteral("广东省广州市天河区体育西路%1号金海花园小区三单元").arg(i).toUtf8();
            sqlite3_bind_int(insert, 1, 1 + i % 12);
            sqlite3_bind_text(insert, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, 2015000000 + i);
            sqlite3_bind_text(insert, 4, address.constData(), static_cast<int>(address.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    static RecordDatabase& Get(int rows)
    {
        static std::map<int, std::unique_ptr<RecordDatabase>> databases;
        auto& database = databases[rows];
        if (!database)
            database = std::make_unique<RecordDatabase>(rows);
        return *database;
    }

    QString Path() const { return m_dir.filePath(QStringLiteral("default.mdb")); }
    QString Output() const { return m_dir.filePath(QStringLiteral("list.pdf")); }

private:
    QTemporaryDir m_dir;
};

// Plans the list and writes it as a PDF; false when either failed.
bool PrintList(const RecordDatabase& database, QString& error)
{
    const auto job = RecordPrints::RecordList(*FindRecordKind(kStudents), database.Path(),
                                              QStringLiteral("select * from [学生信息]"), {}, {},
                                              QStringLiteral("第一学期"), QDate(2015, 3, 7));
    return job->Plan(error) && job->WritePdf(database.Output(), error) == TablePrintJob::Outcome::Done;
}

double StatusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0; // the kernel reports kB
    }
    return -1;
}

void BM_PrintListToPdf(benchmark::State& state)
{
    const RecordDatabase& database = RecordDatabase::Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QString error;
        if (!PrintList(database, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    const auto job = RecordPrints::RecordList(*FindRecordKind(kStudents), database.Path(),
                                              QStringLiteral("select * from [学生信息]"), {}, {}, {}, QDate());
    QString error;
    if (job->Plan(error))
        state.counters["pages"] = job->PageCount();
    state.counters["rows_per_s"]
        = benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PrintListToPdf)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The anchor: the same rows read alone, three times, as the job reads them.
void BM_ReadListRowsThreeTimes(benchmark::State& state)
{
    const RecordDatabase& database = RecordDatabase::Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RecordListSource rows(database.Path(), QStringLiteral("select * from [学生信息]"), {});
        for (int reading = 0; reading < 3; ++reading) {
            QString error;
            if (!rows.Restart(error)) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
            QStringList cells;
            while (rows.Next(cells))
                benchmark::DoNotOptimize(cells);
            rows.Finish();
        }
    }
}
BENCHMARK(BM_ReadListRowsThreeTimes)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PrintListToPdf_PeakMemory(benchmark::State& state)
{
    const RecordDatabase& database = RecordDatabase::Get(static_cast<int>(state.range(0)));
    // The fonts and the character map corrections are loaded once per program, not per list.
    QString error;
    PrintList(RecordDatabase::Get(10), error);
    for (auto _ : state) {
        malloc_trim(0);
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const double before = StatusMiB("VmRSS");
        if (!PrintList(database, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        state.counters["peak_MiB"] = StatusMiB("VmHWM");
        state.counters["growth_MiB"] = StatusMiB("VmHWM") - before;
    }
}
BENCHMARK(BM_PrintListToPdf_PeakMemory)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The preview keeps every page it shows as a recording of its painting, so its memory, unlike
// the PDF's, grows with the pages: this measures how much, for the window as 打印 opens it.
void BM_PreviewList_PeakMemory(benchmark::State& state)
{
    const RecordDatabase& database = RecordDatabase::Get(static_cast<int>(state.range(0)));
    QtPrompter prompter;
    QtModalRunner runner;
    for (auto _ : state) {
        malloc_trim(0);
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const double before = StatusMiB("VmRSS");
        const auto job = RecordPrints::RecordList(*FindRecordKind(kStudents), database.Path(),
                                                  QStringLiteral("select * from [学生信息]"), {}, {},
                                                  QStringLiteral("第一学期"), QDate(2015, 3, 7));
        QString error;
        if (!job->Plan(error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        PrintPreviewWindow window(*job, prompter, runner, QString());
        state.counters["pages"] = window.PreviewWidget()->pageCount();
        state.counters["growth_MiB"] = StatusMiB("VmHWM") - before;
    }
}
BENCHMARK(BM_PreviewList_PeakMemory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
