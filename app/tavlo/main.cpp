// Tavlo: the stand-alone weekly-timetable editor. Its data directory R is the --data-dir option,
// else TAVLO_HOME, else the executable's directory when it is a writable portable copy, else the
// user's data directory (or the earlier version's program directory chosen at the first start).

#include "DataFolderChoice.h"
#include "InstanceLock.h"
#include "LegacyConversionStep.h"
#include "PageState.h"
#include "ProgramStart.h"
#include "QtModalRunner.h"
#include "QtPrompter.h"
#include "StoragePaths.h"
#include "TavloMainWindow.h"
#include "TavloStorage.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QStandardPaths>

int main(int argc, char* argv[])
{
    // Named before the application object exists: --help names the user's data directory.
    QApplication::setApplicationName(QStringLiteral("Tavlo"));
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    QStringList commandLine;
    for (int i = 0; i < argc; ++i)
        commandLine << QString::fromLocal8Bit(argv[i]);
    const ProgramStart::ProgramAbout about {
        QStringLiteral("tavlo"),
        QStringLiteral(LUMORA_VERSION),
        QStringLiteral("个人课表与班级课表的编排小工具。"),
        QStringLiteral("TAVLO_HOME"),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
        {},
    };
    if (ProgramStart::AnswerInformationOptions(commandLine, about))
        return 0;
    const bool installed = ProgramStart::RunsInstalled();
    if (!ProgramStart::CheckDisplay("Tavlo", installed ? "tavlo" : "scripts/run-tavlo.sh"))
        return 2;
    QApplication app(argc, argv);
    if (!ProgramStart::CheckOptions(QApplication::arguments(), about))
        return 2;
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    ProgramStart::SetDesktopIdentity(QStringLiteral("org.lumora.Tavlo"));
    // Without Qt's translations (a hand-built Qt) its dialogs speak English; they work the same.
    ProgramStart::InstallQtTranslations(app);
    QtPrompter prompter;

    // As in Lumora: an installed program's directory is never its data directory.
    QString root = ResolveDataDirectory(QApplication::arguments(), "TAVLO_HOME",
                                        installed ? QString() : QApplication::applicationDirPath(), QString());
    if (root.isEmpty()) {
        const DataFolderChoice choice(
            QStringLiteral("Tavlo"), about.userDataDirectory,
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/data-folder.ini"),
            [](const QString& folder) { return QStringList {TavloStorage::DatabasePath(folder)}; });
        const std::optional<QString> chosen = choice.Resolve(prompter);
        // Nothing chosen: the person answered that the chosen folder is to be plugged in first.
        if (!chosen)
            return 1;
        root = *chosen;
    }
    if (!ProgramStart::PrepareDataDirectory(prompter, QStringLiteral("Tavlo"), root))
        return 1;
    QtModalRunner runner;

    InstanceLock instance(root + QStringLiteral("/tavlo.lock"));
    if (!ProgramStart::ClaimDataDirectory(instance, prompter, QStringLiteral("Tavlo"), root))
        return 1;

    // Before the timetables open: a timetable file of the earlier Windows version becomes ours.
    ConvertLegacyFilesAtStart(prompter, root, {{TavloStorage::DatabasePath(root), QString()}});

    TavloMainWindow window(root, TavloStorage::LoadAuthorContact(root), prompter, runner);
    window.show();
    return app.exec();
}
