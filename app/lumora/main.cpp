// Lumora: the start of the program. Everything it keeps for the run lives in one ProgramState
// owned here.

#include "LegacyConversionStep.h"
#include "MainWindow.h"
#include "ModalRunner.h"
#include "ProgramStart.h"
#include "ProgramState.h"
#include "QtModalRunner.h"
#include "QtPrompter.h"
#include "Skin.h"
#include "Storage.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QLockFile>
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
    if (!ProgramStart::CheckDisplay("Lumora", "scripts/run.sh"))
        return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    // Without Qt's translations (a hand-built Qt) its dialogs speak English; they work the same.
    ProgramStart::InstallQtTranslations(app);

    const QString root
        = ResolveDataDirectory(QApplication::arguments(), "LUMORA_HOME", QApplication::applicationDirPath(),
                               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QDir().mkpath(root);
    ApplySkin(app, QStringLiteral("魅惑黑红"));
    QtPrompter prompter;
    QtModalRunner dialogRunner;
    ShowOnceRunner startMeasureRunner;
    const bool measuringStart = QApplication::arguments().contains(QStringLiteral("--exit-at-login"));
    ModalRunner& runner = measuringStart ? static_cast<ModalRunner&>(startMeasureRunner) : dialogRunner;

    QLockFile instance(root + QStringLiteral("/lumora.lock"));
    if (!ProgramStart::ClaimDataDirectory(instance, prompter, QStringLiteral("Lumora"), root))
        return 1;

    const StoragePaths paths = StoragePaths::Under(root);
    const Settings settings = Settings::Load(paths.settingsIni);
    // Before anything opens them: the database files of the earlier Windows version become ours.
    ConvertLegacyFilesAtStart(prompter, root, Storage::DatabaseFiles(paths, settings));
    ProgramState state(paths, settings);
    MainWindow window(state, prompter, runner);
    Storage::PrepareStorage(state, QDate::currentDate());
    // Maximised; where no window manager maximises it, it still covers the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    if (!window.RunStartDialogs())
        return 0;
    return app.exec();
}
