/*
 * Decides the data folder at start from a choice remembered in an INI file, the user data
 * directory, or a question to the person. Resolve uses a remembered folder that still exists,
 * warns when it has gone, and otherwise takes an existing user data directory. When none of these
 * applies it falls to AskAtFirstStart, which checks the picked folder with Unsuitable and stores
 * it with Remember. Each settings access opens the choice file afresh, so nothing is cached
 * between calls.
 */
#include "DataFolderChoice.h"

#include "Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <utility>

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kChoiceKey = QStringLiteral("dataFolder");

} // namespace

DataFolderChoice::DataFolderChoice(const QString& program, const QString& userDataDirectory, const QString& choiceFile,
                                   std::function<QStringList(const QString& folder)> earlierFiles)
    : m_program(program)
    , m_userDataDirectory(userDataDirectory)
    , m_choiceFile(choiceFile)
    , m_earlierFiles(std::move(earlierFiles))
{
}

std::optional<QString> DataFolderChoice::Resolve(Prompter& prompter) const
{
    const QString chosen = ChosenFolder();
    if (!chosen.isEmpty()) {
        // A remembered path that now names a file counts as gone, like a missing one, and gets the
        // same warning.
        if (QFileInfo(chosen).isDir())
            return chosen;
        // Never a fresh empty folder in its place without asking: the teacher would take the
        // empty lists for lost records.
        const bool chooseAgain = prompter.AskOkCancel(
            nullptr, kTitle,
            QStringLiteral("上次选择的数据目录找不到了：\n%1\n\n"
                           "如果它在没有接上的移动硬盘或网络位置上，请点“取消”，接上后再启动 %2。\n"
                           "点“确定”重新选择数据目录。")
                .arg(QDir::toNativeSeparators(chosen), m_program),
            MessageIcon::Warning);
        // Cancel stops start-up and keeps the remembered choice for when the folder is back; OK
        // goes on to the first-start question, where a later Cancel forgets it.
        if (!chooseAgain)
            return std::nullopt;
    } else if (QFileInfo::exists(m_userDataDirectory)) {
        // The user data directory wins only once it exists; before that a first start is assumed
        // and the question is asked.
        return m_userDataDirectory;
    }
    return AskAtFirstStart(prompter);
}

QString DataFolderChoice::AskAtFirstStart(Prompter& prompter) const
{
    const QString question
        = QStringLiteral("欢迎使用 %1。\n\n"
                         "以前在 Windows 上用过早期版本吗？可以选择它的程序目录（复制到这台电脑上的那个文件夹）"
                         "作为数据目录：其中的数据在启动时转换为新的格式，继续使用，原来的文件另外保存一份。\n\n"
                         "点“确定”选择早期版本的程序目录；点“取消”在这里新建数据目录：\n%2")
              .arg(m_program, QDir::toNativeSeparators(m_userDataDirectory));
    // Each OK reopens the picker; a dismissed picker or an unsuitable folder returns to the
    // question, so only Cancel leaves without a picked folder.
    while (prompter.AskOkCancel(nullptr, kTitle, question, MessageIcon::Question)) {
        const std::optional<QString> folder
            = prompter.AskDirectory(nullptr, QStringLiteral("选择早期版本的程序目录"), QDir::homePath());
        if (!folder)
            continue;
        const QString cleaned = QDir(*folder).absolutePath();
        const QString unsuitable = Unsuitable(cleaned);
        if (!unsuitable.isEmpty()) {
            prompter.ShowMessage(nullptr, kTitle, unsuitable, MessageIcon::Warning);
            continue;
        }
        // A failed write still lets the folder serve this run; the next start finds no choice and
        // asks again.
        const QString notKept = Remember(cleaned);
        if (!notKept.isEmpty()) {
            prompter.ShowMessage(
                nullptr, kTitle,
                QStringLiteral("记不下所选的数据目录：%1\n\n这次照常使用它，下次启动时会再问一次。").arg(notKept),
                MessageIcon::Warning);
        }
        return cleaned;
    }
    // A choice left from a folder that has gone would ask again at every start.
    const QString notForgotten = Remember(QString());
    if (!notForgotten.isEmpty()) {
        prompter.ShowMessage(nullptr, kTitle,
                             QStringLiteral("记不下新的数据目录：%1\n\n下次启动时会再问一次。").arg(notForgotten),
                             MessageIcon::Warning);
    }
    return m_userDataDirectory;
}

QString DataFolderChoice::Unsuitable(const QString& folder) const
{
    // m_earlierFiles gives full paths; the folder qualifies when any one of them is a regular
    // file.
    const QStringList files = m_earlierFiles(folder);
    const bool earlier
        = std::any_of(files.begin(), files.end(), [](const QString& file) { return QFileInfo(file).isFile(); });
    if (!earlier) {
        QStringList names;
        for (const QString& file : files)
            names << QDir::toNativeSeparators(QDir(folder).relativeFilePath(file));
        return QStringLiteral("所选的文件夹不像早期版本的程序目录：\n%1\n\n早期版本的程序目录里有 %2。")
            .arg(QDir::toNativeSeparators(folder), names.join(QStringLiteral("、")));
    }
    // Writability is tested only after the marker test, so a read-only copy of the earlier version
    // gets the advice to copy it elsewhere.
    if (!QFileInfo(folder).isWritable()) {
        return QStringLiteral("不能在所选的文件夹里写入：\n%1\n\n"
                              "转换后的数据和以后的记录都要写在这里。请先把它复制到可以写入的位置（例如主目录），"
                              "再选择复制出来的那个文件夹。")
            .arg(QDir::toNativeSeparators(folder));
    }
    return {};
}

QString DataFolderChoice::ChosenFolder() const
{
    const QSettings choice(m_choiceFile, QSettings::IniFormat);
    return choice.value(kChoiceKey).toString();
}

QString DataFolderChoice::Remember(const QString& folder) const
{
    QSettings choice(m_choiceFile, QSettings::IniFormat);
    if (folder.isEmpty()) {
        // Forgetting a key that was never written returns at once, reporting success without a
        // sync.
        if (!choice.contains(kChoiceKey))
            return {};
        choice.remove(kChoiceKey);
    } else {
        choice.setValue(kChoiceKey, folder);
    }
    // sync writes now, so that status() reports a failed write here instead of it passing unseen
    // at destruction.
    choice.sync();
    if (choice.status() != QSettings::NoError)
        return QStringLiteral("不能写入 %1").arg(QDir::toNativeSeparators(m_choiceFile));
    return {};
}
