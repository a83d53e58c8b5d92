// Tavlo: the stand-alone weekly-timetable editor. Its data directory R is the --data-dir option,
// else TAVLO_HOME, else the executable's directory when writable, else the user's data directory.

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
#include <QLockFile>
#include <QStandardPaths>

int main(int argc, char* argv[])
{
    if (!ProgramStart::CheckDisplay("Tavlo", "scripts/run-tavlo.sh"))
        return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavlo"));
    QApplication::setApplicationVersion(QStringLiteral("1.6"));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    // Without Qt's translations (a hand-built Qt) its dialogs speak English; they work the same.
    ProgramStart::InstallQtTranslations(app);

    const QString root
        = ResolveDataDirectory(QApplication::arguments(), "TAVLO_HOME", QApplication::applicationDirPath(),
                               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QDir().mkpath(root);
    QtPrompter prompter;
    QtModalRunner runner;

    QLockFile instance(root + QStringLiteral("/tavlo.lock"));
    if (!ProgramStart::ClaimDataDirectory(instance, prompter, QStringLiteral("Tavlo"), root))
        return 1;

    // Before the timetables open: a timetable file of the earlier Windows version becomes ours.
    ConvertLegacyFilesAtStart(prompter, root, {{TavloStorage::DatabasePath(root), QString()}});

    CellHit hit;
    TavloMainWindow window(root, TavloStorage::LoadAuthorContact(root), hit, prompter, runner);
    window.show();
    return app.exec();
}
