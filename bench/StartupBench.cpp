// From starting the program to its login dialog on the screen, against a minimal Qt program
// putting up one dialog, both started as processes on the offscreen platform. The data
// directory is prepared by one start before measuring, as it is on every start but the first.

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void RunProgram(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto start = [&] {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(60000);
        return process.exitStatus() == QProcess::NormalExit;
    };
    if (!start()) {
        state.SkipWithError("the program did not run");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(start());
}

void BM_LumoraToLoginDialog(benchmark::State& state)
{
    QTemporaryDir data;
    RunProgram(state, QStringLiteral(LUMORA_PROGRAM),
               {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--exit-at-login")});
}

void BM_MinimalQtDialog(benchmark::State& state)
{
    RunProgram(state, QStringLiteral(MINIMAL_PROGRAM), {});
}

BENCHMARK(BM_LumoraToLoginDialog)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_MinimalQtDialog)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

BENCHMARK_MAIN();
