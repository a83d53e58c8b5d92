// Both programs' command line, as a technician types it: --version and --help answer in the usual
// form without a display, and a mistyped option is refused instead of silently starting on
// another data folder.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program with the arguments; withDisplay gives it the offscreen platform, else no
// display is named at all.
Outcome Start(const QString& program, const QStringList& arguments, bool withDisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (withDisplay)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

struct ProgramCase
{
    const char* command;
    const char* executable;
    const char* homeVariable;
};

class ProgramCommandLineTest : public ::testing::TestWithParam<ProgramCase>
{
protected:
    QString Executable() const { return QString::fromUtf8(GetParam().executable); }
    QString Command() const { return QString::fromUtf8(GetParam().command); }
};

TEST_P(ProgramCommandLineTest, VersionAndHelpAnswerWithoutADisplay)
{
    const QString version = Command() + QStringLiteral(" " LUMORA_VERSION "\n");
    for (const QString& option : {QStringLiteral("--version"), QStringLiteral("-v")}) {
        const Outcome run = Start(Executable(), {option}, false);
        EXPECT_EQ(run.exitCode, 0) << option.toStdString();
        EXPECT_EQ(run.out.toStdString(), version.toStdString());
        EXPECT_EQ(run.err.toStdString(), "");
    }
    const Outcome help = Start(Executable(), {QStringLiteral("--help")}, false);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("用法：%1 [选项]\n").arg(Command()))) << help.out.toStdString();
    for (const QString& part : {QStringLiteral("--data-dir <目录>"), QStringLiteral("-h, --help"),
                                QStringLiteral("-v, --version"), QString::fromUtf8(GetParam().homeVariable)})
        EXPECT_TRUE(help.out.contains(part)) << part.toStdString();
    EXPECT_FALSE(help.out.contains(QStringLiteral("exit-at-login")));
}

TEST_P(ProgramCommandLineTest, QtsOwnOptionsStandBesideTheProgramsAndAnythingElseIsRefused)
{
    // Qt takes -platform before the program reads its options.
    const Outcome version = Start(
        Executable(), {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")}, false);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.toStdString(), (Command() + QStringLiteral(" " LUMORA_VERSION "\n")).toStdString());

    QTemporaryDir data;
    struct Refusal
    {
        QStringList arguments;
        QString problem;
    };
    const Refusal refusals[] = {
        {{QStringLiteral("--data-directory"), data.path()}, QStringLiteral("不认识的选项：data-directory")},
        {{QStringLiteral("--data-dir"), data.path(), QStringLiteral("课表.xls")},
         QStringLiteral("多余的参数：课表.xls")},
    };
    for (const Refusal& refusal : refusals) {
        const Outcome run = Start(Executable(), refusal.arguments, true);
        EXPECT_EQ(run.exitCode, 2) << refusal.arguments.join(u' ').toStdString();
        // Qt may say something of its own first (a missing runtime directory).
        const QString refused
            = QStringLiteral("%1：%2\n用 %1 --help 查看可用的选项。\n").arg(Command(), refusal.problem);
        EXPECT_TRUE(run.err.endsWith(refused)) << run.err.toStdString();
    }
    // Nothing was started on a data folder.
    EXPECT_TRUE(QDir(data.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramCommandLineTest,
                         ::testing::Values(ProgramCase {"lumora", LUMORA_PROGRAM, "LUMORA_HOME"},
                                           ProgramCase {"tavlo", TAVLO_PROGRAM, "TAVLO_HOME"}),
                         [](const ::testing::TestParamInfo<ProgramCase>& program) {
                             return std::string(program.param.command);
                         });

} // namespace
