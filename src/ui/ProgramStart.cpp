#include "ProgramStart.h"

#include "InstanceLock.h"
#include "Prompter.h"
#include "ReportFailure.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace ProgramStart {

namespace {

struct Options
{
    QCommandLineOption dataDirectory {QStringLiteral("data-dir"), QString(), QStringLiteral("目录")};
    QCommandLineOption help {{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version {{QStringLiteral("v"), QStringLiteral("version")}};
};

// Parses without an application object. A single dash starts a long option, as Qt's own -platform
// does: "-reverse" must not read as -r -e -v.
bool Parse(QCommandLineParser& parser, const Options& options, const QStringList& arguments, const ProgramAbout& about)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(options.dataDirectory);
    parser.addOption(options.help);
    parser.addOption(options.version);
    for (const QString& flag : about.hiddenFlags)
        parser.addOption(QCommandLineOption(flag));
    return parser.parse(arguments);
}

QString HelpText(const ProgramAbout& about)
{
    const QString userData = QDir::toNativeSeparators(about.userDataDirectory);
    return QStringLiteral("用法：%1 [选项]\n"
                          "%2\n"
                          "\n"
                          "选项：\n"
                          "  --data-dir <目录>  数据保存在这个目录里。不给出时用环境变量 %3 所指的目录；\n"
                          "                     没有这个变量时，用程序所在的目录（可以写入的便携副本）；\n"
                          "                     从软件包安装时，用 %4（第一次启动时可以\n"
                          "                     改选早期 Windows 版本的程序目录，其中的数据会转换后继续使用）。\n"
                          "  -h, --help         显示这段帮助后退出。\n"
                          "  -v, --version      显示版本号后退出。\n")
        .arg(about.command, about.summary, about.homeVariable, userData);
}

void Print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

bool AnswerInformationOptions(const QStringList& arguments, const ProgramAbout& about)
{
    // An option the program does not know is told only once the application object has taken its
    // own; --help and --version are answered whatever else stands beside them.
    QCommandLineParser parser;
    const Options options;
    Parse(parser, options, arguments, about);
    if (parser.isSet(options.help)) {
        Print(stdout, HelpText(about));
        return true;
    }
    if (parser.isSet(options.version)) {
        Print(stdout, QStringLiteral("%1 %2\n").arg(about.command, about.version));
        return true;
    }
    return false;
}

bool CheckOptions(const QStringList& arguments, const ProgramAbout& about)
{
    QCommandLineParser parser;
    const Options options;
    QString problem;
    if (!Parse(parser, options, arguments, about)) {
        const QStringList unknown = parser.unknownOptionNames();
        problem = unknown.isEmpty() ? parser.errorText()
                                    : QStringLiteral("不认识的选项：%1").arg(unknown.join(QStringLiteral("、")));
    } else if (!parser.positionalArguments().isEmpty()) {
        problem = QStringLiteral("多余的参数：%1").arg(parser.positionalArguments().join(u' '));
    }
    if (problem.isEmpty())
        return true;
    Print(stderr, QStringLiteral("%1：%2\n用 %1 --help 查看可用的选项。\n").arg(about.command, problem));
    return false;
}

bool CheckDisplay(const char* program, const char* runCommand)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    std::fprintf(stderr,
                 "%s 是桌面程序，需要图形显示，但没有找到（DISPLAY 和 WAYLAND_DISPLAY 都没有设置）。\n"
                 "%s needs a graphical display and found none (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                 "请在桌面环境的终端里运行；没有桌面时可以用虚拟显示：xvfb-run %s\n",
                 program, program, runCommand);
    return false;
}

bool RunsInstalled()
{
    // The kernel's own record of the executable: right however the program was started, and
    // readable before the application object exists.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString installed = QFileInfo(QStringLiteral(LUMORA_INSTALL_BINDIR)).canonicalFilePath();
    return !executable.isEmpty() && !installed.isEmpty() && QFileInfo(executable).path() == installed;
}

void SetDesktopIdentity(const QString& desktopId)
{
    QGuiApplication::setDesktopFileName(desktopId);
    // Reading the first image loads every image format plugin, which costs the start more than
    // the first window itself: the icon follows as soon as that window is up, and the windows
    // already shown take it then.
    QTimer::singleShot(0, qApp, [desktopId] {
        // The program's resource holds the icon rendered once per size, in a folder named after it.
        const QDir sizes(QStringLiteral(":/icons/") + desktopId);
        QIcon icon;
        for (const QString& file : sizes.entryList(QDir::Files))
            icon.addFile(sizes.filePath(file));
        QApplication::setWindowIcon(icon);
    });
}

bool PrepareDataDirectory(Prompter& prompter, const QString& program, const QString& root)
{
    QString why;
    if (!QDir().mkpath(root)) {
        why = QStringLiteral("无法建立这个文件夹（上一级文件夹不能写入，或者同名的文件已经存在）");
    } else {
        // Only a file actually made tells: permissions, a read-only mount and a full disk all
        // show here, and the first real write would be a teacher's record.
        QTemporaryFile probe(QDir(root).filePath(QStringLiteral(".write-check-XXXXXX")));
        if (!probe.open())
            why = QStringLiteral("不能在这个文件夹里建立文件（%1）").arg(probe.errorString());
    }
    if (why.isEmpty())
        return true;
    ReportFailure(prompter, nullptr,
                  QStringLiteral("%1 无法使用数据目录“%2”，没有启动。").arg(program, QDir::toNativeSeparators(root)),
                  QStringLiteral("原因：") + why);
    return false;
}

bool ClaimDataDirectory(InstanceLock& lock, Prompter& prompter, const QString& program, const QString& root)
{
    switch (lock.TryLock()) {
    case InstanceLock::Outcome::Locked:
        return true;
    case InstanceLock::Outcome::HeldElsewhere:
        prompter.ShowMessage(nullptr, QStringLiteral("系统提示"),
                             QStringLiteral("%1 已经在使用这个数据目录：\n%2\n\n请切换到已经打开的窗口。")
                                 .arg(program, QDir::toNativeSeparators(root)),
                             MessageIcon::Warning);
        return false;
    case InstanceLock::Outcome::Failed:
        break;
    }
    ReportFailure(prompter, nullptr, QStringLiteral("%1 没有启动").arg(program),
                  QStringLiteral("数据目录“%1”里无法建立锁文件：%2").arg(QDir::toNativeSeparators(root), lock.Error()));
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
