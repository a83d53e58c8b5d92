// Converting an Access file of the earlier version (testV2000.mdb: four tables), from the
// backup of its bytes to the renamed database file of our own, against mdbtools' mdb-export
// printing all its tables in the same run. Both are timed by the clock on the wall: mdb-export
// runs as a process of its own, once per table, as a script exporting a file would run it.

#include "LegacyConversion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kFixture = QStringLiteral(LEGACY_FIXTURES "/testV2000.mdb");
const QStringList kTables
    = {QStringLiteral("Table1"), QStringLiteral("Table2"), QStringLiteral("Table3"), QStringLiteral("Table4")};

void BM_ConvertAccessFile(benchmark::State& state)
{
    QTemporaryDir root;
    const QString target = root.filePath(QStringLiteral("database/term.mdb"));
    QDir().mkpath(root.filePath(QStringLiteral("database")));
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(LegacyConversion::BackupDirectory(root.path())).removeRecursively();
        QFile::remove(target);
        QFile::copy(kFixture, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        state.ResumeTiming();
        const LegacyConversion::Summary summary = LegacyConversion::ConvertFiles(
            root.path(), {{target, QString()}}, [](const QString&, const QString&, qint64, qint64) { return true; });
        if (summary.files != 1 || summary.tables != static_cast<int>(kTables.size())) {
            state.SkipWithError("the conversion failed");
            break;
        }
        rows = summary.rows;
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ConvertAccessFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MdbExportAllTables(benchmark::State& state)
{
    for (auto _ : state) {
        for (const QString& table : kTables) {
            QProcess exporter;
            exporter.setStandardOutputFile(QProcess::nullDevice());
            exporter.start(QStringLiteral(MDB_EXPORT), {kFixture, table});
            if (!exporter.waitForFinished() || exporter.exitCode() != 0) {
                state.SkipWithError("mdb-export failed");
                return;
            }
        }
    }
}
BENCHMARK(BM_MdbExportAllTables)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
