#include "ProgramStart.h"

#include "Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QTranslator>

#include <cstdio>

namespace ProgramStart {

bool CheckDisplay(const char* program, const char* runScript)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    std::fprintf(stderr,
                 "%s 是桌面程序，需要图形显示，但没有找到（DISPLAY 和 WAYLAND_DISPLAY 都没有设置）。\n"
                 "%s needs a graphical display and found none (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                 "请在桌面环境的终端里运行；没有桌面时可以用虚拟显示：xvfb-run %s\n",
                 program, program, runScript);
    return false;
}

bool ClaimDataDirectory(QLockFile& lock, Prompter& prompter, const QString& program, const QString& root)
{
    if (lock.tryLock(0))
        return true;
    prompter.ShowMessage(nullptr, QStringLiteral("系统提示"),
                         QStringLiteral("%1 已经在使用这个数据目录：\n%2\n\n请切换到已经打开的窗口。")
                             .arg(program, QDir::toNativeSeparators(root)),
                         MessageIcon::Warning);
    return false;
}

QTranslator* InstallQtTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace ProgramStart
