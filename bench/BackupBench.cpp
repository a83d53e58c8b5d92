// Backing up a whole data folder: 20 semesters of 10,000 records each and 200 MB of resource files
// (half pictures, stored as they are; half documents of random bytes, which deflate tries and fails
// to shrink: the slow case), into one verified .zip. Beside the time, the peak memory of the backup
// alone (the process's high-water mark, reset before it): it must not grow with the data, which the
// smaller folder of 5 semesters and 50 MB shows.

#include "BackupWriter.h"
#include "DataFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

namespace {

// A line of /proc/self/status ("VmHWM", "VmRSS"), in kB.
qint64 StatusKilobytes(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = name + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

qint64 PeakResidentKilobytes()
{
    return StatusKilobytes("VmHWM");
}

// Starts the high-water mark afresh from what the process holds now.
bool ResetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The data folders, built once per shape for the whole run.
const QString& DataFolder(int semesters, int megabytes)
{
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> folders;
    std::unique_ptr<QTemporaryDir>& folder = folders[{semesters, megabytes}];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>();
        DataFolderFixture::Shape shape;
        shape.semesters = semesters;
        shape.recordsPerSemester = 10000;
        shape.resourceBytes = qint64(megabytes) * 1024 * 1024;
        QString error;
        if (!DataFolderFixture::Build(folder->path(), shape, error))
            qFatal("the data folder was not built: %s", qPrintable(error));
    }
    static QString path;
    path = folder->path();
    return path;
}

void BM_BackUpDataFolder(benchmark::State& state)
{
    const int semesters = static_cast<int>(state.range(0));
    const int megabytes = static_cast<int>(state.range(1));
    const QString root = DataFolder(semesters, megabytes);
    QTemporaryDir out;
    const QString archive = out.filePath(QStringLiteral("backup.zip"));
    BackupWriter writer(DataFolderFixture::Source(root));
    qint64 peak = 0;
    const bool resettable = ResetPeakResident();
    // What the process held before the backup (the folder's building, the libraries): the peak
    // less this is what the backup itself took.
    const qint64 before = StatusKilobytes("VmRSS");
    for (auto _ : state) {
        QString error;
        if (!writer.Write(archive, QStringLiteral("0.1"), QDateTime::currentDateTime(), nullptr, error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        peak = std::max(peak, PeakResidentKilobytes());
    }
    state.SetBytesProcessed(state.iterations() * writer.ByteCount());
    state.counters["data_MB"] = static_cast<double>(writer.ByteCount()) / (1024 * 1024);
    state.counters["archive_MB"] = static_cast<double>(QFileInfo(archive).size()) / (1024 * 1024);
    state.counters["files"] = writer.FileCount();
    // Without a reset (an old kernel) the mark includes building the folder.
    state.counters[resettable ? "peak_rss_MB" : "peak_rss_MB_with_setup"] = static_cast<double>(peak) / 1024;
    state.counters["rss_before_MB"] = static_cast<double>(before) / 1024;
}
BENCHMARK(BM_BackUpDataFolder)
    ->ArgNames({"semesters", "MB"})
    ->Args({5, 50})
    ->Args({20, 200})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

} // namespace

BENCHMARK_MAIN();
