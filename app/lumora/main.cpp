// Lumora: the start of the program. Everything it keeps for the run lives in one ProgramState
// owned here.

#include "BackupCommands.h"
#include "DataFolderChoice.h"
#include "DataSource.h"
#include "InstanceLock.h"
#include "LegacyConversionStep.h"
#include "LoginStep.h"
#include "MainWindow.h"
#include "ModalRunner.h"
#include "ProgramStart.h"
#include "ProgramState.h"
#include "QtModalRunner.h"
#include "QtPrompter.h"
#include "ReportFailure.h"
#include "ServerConnection.h"
#include "ServerDataSource.h"
#include "Skin.h"
#include "Storage.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

namespace {

// For measuring the start: shows the first dialog, paints it and answers as if it were closed,
// so the program ends as soon as the login dialog is on the screen.
class ShowOnceRunner : public ModalRunner
{
public:
    int Run(QDialog& dialog) override
    {
        dialog.show();
        dialog.repaint();
        return QDialog::Rejected;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    // Named before the application object exists: --help names the user's data directory.
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    QStringList commandLine;
    for (int i = 0; i < argc; ++i)
        commandLine << QString::fromLocal8Bit(argv[i]);
    const ProgramStart::ProgramAbout about {
        QStringLiteral("lumora"),
        QStringLiteral(LUMORA_VERSION),
        QStringLiteral("班主任工作管理：学生信息和班级日常记录、备课笔记、课表、账号与权限。"),
        QStringLiteral("LUMORA_HOME"),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
        {QStringLiteral("exit-at-login")},
    };
    if (ProgramStart::AnswerInformationOptions(commandLine, about))
        return 0;
    const bool installed = ProgramStart::RunsInstalled();
    if (!ProgramStart::CheckDisplay("Lumora", installed ? "lumora" : "scripts/run.sh"))
        return 2;
    QApplication app(argc, argv);
    if (!ProgramStart::CheckOptions(QApplication::arguments(), about))
        return 2;
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    ProgramStart::SetDesktopIdentity(QStringLiteral("org.lumora.Lumora"));
    // Without Qt's translations (a hand-built Qt) its dialogs speak English; they work the same.
    ProgramStart::InstallQtTranslations(app);
    ApplySkin(app, QStringLiteral("魅惑黑红"));
    QtPrompter prompter;

    // The executable's directory is a data directory only for a portable copy, never where the
    // package installs it; an empty answer leaves the choice to the installed program's own step.
    QString root = ResolveDataDirectory(QApplication::arguments(), "LUMORA_HOME",
                                        installed ? QString() : QApplication::applicationDirPath(), QString());
    if (root.isEmpty()) {
        const DataFolderChoice choice(QStringLiteral("Lumora"), about.userDataDirectory,
                                      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                          + QStringLiteral("/data-folder.ini"),
                                      [](const QString& folder) {
                                          const StoragePaths paths = StoragePaths::Under(folder);
                                          return QStringList {paths.termDatabase, paths.userDatabase};
                                      });
        const std::optional<QString> chosen = choice.Resolve(prompter);
        // Nothing chosen: the person answered that the chosen folder is to be plugged in first.
        if (!chosen)
            return 1;
        root = *chosen;
    }
    if (!ProgramStart::PrepareDataDirectory(prompter, QStringLiteral("Lumora"), root))
        return 1;
    QtModalRunner dialogRunner;
    ShowOnceRunner startMeasureRunner;
    const bool measuringStart = QApplication::arguments().contains(QStringLiteral("--exit-at-login"));
    ModalRunner& runner = measuringStart ? static_cast<ModalRunner&>(startMeasureRunner) : dialogRunner;

    const StoragePaths paths = StoragePaths::Under(root);
    InstanceLock instance(paths.instanceLock);
    if (!ProgramStart::ClaimDataDirectory(instance, prompter, QStringLiteral("Lumora"), root))
        return 1;
    // Before anything reads the data: a restore from a backup cut short is finished or undone.
    if (!BackupCommands::FinishInterruptedRestore(prompter, root))
        return 1;

    const Settings settings = Settings::Load(paths.settingsIni);
    // Before anything opens them: the database files of the earlier Windows version become ours.
    ConvertLegacyFilesAtStart(prompter, root, Storage::DatabaseFiles(paths, settings));
    ProgramState state(paths, settings);
    // A login on the school server: its stores work on the login's connection.
    state.SetServerDataFactory(
        [&state](std::unique_ptr<ServerConnection> connection) -> Result<std::unique_ptr<DataSource>> {
            return std::unique_ptr<DataSource>(
                std::make_unique<ServerDataSource>(std::move(connection), state.settings.server));
        });
    // Problems preparing the folder are told before the login, and the program goes on: the
    // files that could be made serve, and each window says again what it cannot read.
    if (const QStringList unprepared = Storage::PrepareStorage(state, QDate::currentDate()); !unprepared.isEmpty())
        ReportFailure(prompter, nullptr, QStringLiteral("数据文件夹没有准备好，下列文件或目录无法建立。"),
                      unprepared.join(u'\n'));
    if (const QStringList loose = Storage::RestrictSecretFiles(paths); !loose.isEmpty()) {
        prompter.ShowMessage(nullptr, QStringLiteral("出错啦"),
                             QStringLiteral("下列文件含有密码，却没能设为只有本用户可以读写：\n") + loose.join(u'\n'),
                             MessageIcon::Warning);
    }
    BackupCommands backups(state, prompter, runner);
    if (!measuringStart)
        backups.BackUpIfDue(nullptr);
    // The login comes first, on its own: the main window is built only for someone logged in, so
    // that the first window takes input as soon as it can. Closing it without a login ends the
    // program, and nothing of the data can have changed.
    if (!LoginStep::Run(state, prompter, runner, nullptr))
        return 0;
    MainWindow window(state, prompter, runner);
    // Maximised; where no window manager maximises it, it still covers the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    const bool running = window.EnterFirstSemester();
    const int code = running ? app.exec() : 0;
    if (window.RestartRequested()) {
        // The restored data is read afresh by a new run, with the same arguments, once this one has
        // let go of the data folder.
        instance.Unlock();
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), commandLine.mid(1))) {
            prompter.ShowMessage(
                nullptr, QStringLiteral("出错啦"),
                QStringLiteral("Lumora 没有重新启动。\n原因：无法启动“%1”。数据已经恢复，请再启动一次 Lumora。")
                    .arg(QCoreApplication::applicationFilePath()),
                MessageIcon::Warning);
        }
        return code;
    }
    if (!measuringStart)
        backups.BackUpAtExit(nullptr);
    return code;
}
