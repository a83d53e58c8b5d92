// A login against the account database, against the one password hash it must cost: checking
// the typed password against the stored form.

#include "LoginDialog.h"
#include "PasswordHash.h"
#include "ProgramState.h"
#include "QtPrompter.h"
#include "Storage.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_Login(benchmark::State& state)
{
    QTemporaryDir data;
    ProgramState program(StoragePaths::Under(data.path()), Settings());
    Storage::PrepareStorage(program, QDate::currentDate());
    QtPrompter prompter;
    for (auto _ : state) {
        // Cleared on every pass, so a success can only come from this iteration's Login call
        // rather than from an earlier one.
        program.user.loggedIn = false;
        LoginDialog dialog(program, prompter);
        // The password field is found by its object name and filled in, then Login is called
        // directly.
        dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码"))->setText(QStringLiteral("KVOTE"));
        dialog.Login();
        if (!program.user.loggedIn)
            state.SkipWithError("the login failed");
    }
}

void BM_OnePasswordHash(benchmark::State& state)
{
    // Hashed once, outside the loop, so the timing covers only checking the typed password against
    // the stored form.
    const QString stored = PasswordHash::Store(QStringLiteral("KVOTE"));
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordHash::Matches(stored, QStringLiteral("KVOTE")));
}

BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePasswordHash)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, because the platform plugin is chosen then; the
    // offscreen one lets the dialog be built without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
