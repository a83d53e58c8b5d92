// From starting the program to its login dialog on the screen, against a minimal Qt program
// putting up one dialog, both started as processes on the offscreen platform. The data
// directory is prepared by one start before measuring, as it is on every start but the first.
//
// The time is the wall clock from starting a child until it has ended: this process only waits,
// so its own CPU time says nothing. Each iteration starts both programs one after the other, so
// that a busy machine slows both alike; the ratio of the two is the figure to watch.

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <utility>

namespace {

class ChildProgram
{
public:
    ChildProgram(QString program, QStringList arguments)
        : m_program(std::move(program))
        , m_arguments(std::move(arguments))
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    // Seconds from start to end, or a negative number when the program did not run to its end.
    double Run() const
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        process.start(m_program, m_arguments);
        const bool ended = process.waitForFinished(60000);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return -1;
        return seconds;
    }

private:
    QString m_program;
    QStringList m_arguments;
    QProcessEnvironment m_environment;
};

// The iteration time is Lumora's; the minimal dialog's mean and the ratio are counters.
void BM_LumoraToLoginDialog(benchmark::State& state)
{
    QTemporaryDir data;
    const ChildProgram lumora(QStringLiteral(LUMORA_PROGRAM),
                              {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--exit-at-login")});
    const ChildProgram minimal(QStringLiteral(MINIMAL_PROGRAM), {});
    if (lumora.Run() < 0 || minimal.Run() < 0) {
        state.SkipWithError("a program did not run to its end");
        return;
    }
    double lumoraTotal = 0;
    double minimalTotal = 0;
    for (auto _ : state) {
        const double minimalSeconds = minimal.Run();
        const double lumoraSeconds = lumora.Run();
        if (minimalSeconds < 0 || lumoraSeconds < 0) {
            state.SkipWithError("a program did not run to its end");
            return;
        }
        minimalTotal += minimalSeconds;
        lumoraTotal += lumoraSeconds;
        state.SetIterationTime(lumoraSeconds);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["minimal_dialog_ms"] = 1000 * minimalTotal / iterations;
    state.counters["ratio"] = lumoraTotal / minimalTotal;
}

BENCHMARK(BM_LumoraToLoginDialog)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5);

} // namespace

BENCHMARK_MAIN();
