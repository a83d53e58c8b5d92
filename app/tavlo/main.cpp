// Tavlo: the stand-alone weekly-timetable editor. Its data directory R is the --data-dir option,
// else TAVLO_HOME, else the executable's directory when writable, else the user's data directory.

#include "LegacyConversionStep.h"
#include "PageState.h"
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

#include <cstdio>

namespace {

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char* argv[])
{
    if (!HasDisplay()) {
        std::fputs("Tavlo 是桌面程序，需要图形显示，但没有找到（DISPLAY 和 WAYLAND_DISPLAY 都没有设置）。\n"
                   "Tavlo needs a graphical display and found none (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                   "请在桌面环境的终端里运行；没有桌面时可以用虚拟显示：xvfb-run scripts/run-tavlo.sh\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavlo"));
    QApplication::setApplicationVersion(QStringLiteral("1.6"));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));

    const QString root
        = ResolveDataDirectory(QApplication::arguments(), "TAVLO_HOME", QApplication::applicationDirPath(),
                               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QDir().mkpath(root);
    QtPrompter prompter;
    QtModalRunner runner;

    // One Tavlo per data directory: each rewrites whole tables, so two would undo each other's edits.
    QLockFile instance(root + QStringLiteral("/tavlo.lock"));
    if (!instance.tryLock(0)) {
        prompter.ShowMessage(nullptr, QStringLiteral("系统提示"),
                             QStringLiteral("Tavlo 已经在使用这个数据目录：\n%1\n\n请切换到已经打开的窗口。")
                                 .arg(QDir::toNativeSeparators(root)),
                             MessageIcon::Warning);
        return 1;
    }

    // Before the timetables open: a timetable file of the earlier Windows version becomes ours.
    ConvertLegacyFilesAtStart(prompter, root, {{TavloStorage::DatabasePath(root), QString()}});

    CellHit hit;
    TavloMainWindow window(root, TavloStorage::LoadAuthorContact(root), hit, prompter, runner);
    window.show();
    return app.exec();
}
