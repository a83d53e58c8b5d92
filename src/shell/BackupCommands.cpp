/*
 * Carries out the backup commands: a backup on demand, a restore from an archive, the backup
 * settings, the automatic backups at exit or when due, and finishing a restore that was cut off
 * before Lumora starts. Each command reads the backup folder from settings.ini afresh, builds the
 * set of data to take with Source, and runs its long step under a progress window whose label
 * follows the step reached. Messages go through the Prompter and dialogs through the ModalRunner.
 * The progress window is closed, by leaving its scope, before any result is told. A cancel in the
 * progress window ends a command without a message.
 */
#include "BackupCommands.h"

#include "AutomaticBackups.h"
#include "BackupArchive.h"
#include "BackupContents.h"
#include "BackupSettings.h"
#include "BackupSettingsDialog.h"
#include "BackupWriter.h"
#include "DataRestore.h"
#include "ModalRunner.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "RestoreDialog.h"
#include "RestoreJournal.h"
#include "Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

const QString kSystemTip = QStringLiteral("系统提示");
const QStringList kArchiveFilters = {QStringLiteral("备份文件（*.zip）")};

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString SizeText(qint64 bytes)
{
    // Divides by 1,048,576 and keeps one decimal: 1,572,864 bytes show as 1.5 MB.
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024 * 1024), 0, 'f', 1);
}

// The progress window's label follows the step; its bar, the step's own done of total.
BackupProgress ShowingProgress(ProgressMonitor& monitor, const QString& copyingLabel)
{
    // Shared so that every copy of the returned function agrees on which step's label is showing.
    // -1 matches no step, so the first call sets the label.
    auto shown = std::make_shared<int>(-1);
    return [&monitor, copyingLabel, shown](BackupStep step, qint64 done, qint64 total) {
        if (*shown != static_cast<int>(step)) {
            *shown = static_cast<int>(step);
            switch (step) {
            case BackupStep::Copying:
                monitor.SetLabel(copyingLabel);
                break;
            case BackupStep::Verifying:
                monitor.SetLabel(QStringLiteral("正在检查备份是否完好…"));
                break;
            case BackupStep::Extracting:
                monitor.SetLabel(QStringLiteral("正在检查并取出备份中的数据…"));
                break;
            case BackupStep::Swapping:
                monitor.SetLabel(QStringLiteral("正在换入恢复的数据…"));
                break;
            case BackupStep::CleaningUp:
                monitor.SetLabel(QStringLiteral("正在清理…"));
                break;
            }
        }
        // Returns the monitor's answer, which callers read as whether to go on: false ends the
        // work as cancelled.
        return monitor.Advance(done, total);
    };
}

} // namespace

BackupCommands::BackupCommands(ProgramState& state, Prompter& prompter, ModalRunner& runner)
    : m_state(state)
    , m_prompter(prompter)
    , m_runner(runner)
    , m_now([] { return QDateTime::currentDateTime(); })
{
}

BackupSource BackupCommands::Source() const
{
    BackupSource source;
    source.root = m_state.paths.root;
    for (const LegacyConversion::DatabaseFile& file : Storage::DatabaseFiles(m_state.paths, m_state.settings))
        source.databases.insert(QDir::cleanPath(file.path), file.password);
    // Both the default and the chosen backup folder are left out, so earlier archives there are
    // not taken in. The chosen folder is added only when it differs from the default.
    source.excludedFolders << BackupSettings::DefaultFolder(m_state.paths.root);
    const QString chosen = BackupFolder();
    if (!source.excludedFolders.contains(chosen))
        source.excludedFolders << chosen;
    // The running program's own lock file is left out.
    source.excludedFiles << QDir::cleanPath(m_state.paths.instanceLock);
    return source;
}

QString BackupCommands::BackupFolder() const
{
    // Loaded anew on every call, so a folder changed in the settings dialog counts at once.
    return BackupSettings::Load(m_state.paths.settingsIni).FolderFor(m_state.paths.root);
}

void BackupCommands::ReportFailure(QWidget* parent, const QString& notDone, const QString& reason)
{
    // The backup's messages name the reason on a line of its own, after "原因：".
    ::ReportFailure(m_prompter, parent, notDone + u'。', QStringLiteral("原因：") + reason);
}

void BackupCommands::BackUpNow(QWidget* parent)
{
    const QString folder = BackupFolder();
    // Silent: a folder that could not be made is found missing below and said so there.
    if (folder == BackupSettings::DefaultFolder(m_state.paths.root))
        QDir().mkpath(folder);
    // When the folder is missing, the save dialog starts at the home directory instead.
    const QString start = QFileInfo(folder).isDir() ? folder : QDir::homePath();
    const QString suggested
        = QDir(start).filePath(QStringLiteral("Lumora备份-%1.zip").arg(m_now().toString(QStringLiteral("yyyy-MM-dd"))));
    std::optional<QString> chosen
        = m_prompter.AskSaveFile(parent, QStringLiteral("备份全部数据"), suggested, kArchiveFilters);
    if (!chosen)
        return;
    QString archive = QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath());
    // Example: "data" becomes "data.zip", while "Data.ZIP" is kept as it is.
    if (!archive.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        archive += QStringLiteral(".zip");
    const BackupSource source = Source();
    const QString root = QDir::cleanPath(m_state.paths.root);
    // An archive among the data would be taken into the next backups, and replaced by a restore.
    if (archive.startsWith(root + u'/') && !source.IsExcluded(archive)) {
        m_prompter.ShowMessage(
            parent, kSystemTip,
            QStringLiteral("请把备份保存在数据文件夹以外（例如U盘上），或者数据文件夹里的 backup 文件夹中。"),
            MessageIcon::Warning);
        return;
    }

    BackupWriter writer(source);
    QString error;
    bool written = false;
    {
        // This block closes the progress window before any message below is shown.
        const std::unique_ptr<ProgressMonitor> monitor
            = m_prompter.BeginProgress(parent, QStringLiteral("备份全部数据"), QStringLiteral("正在备份全部数据…"));
        written = writer.Write(archive, QCoreApplication::applicationVersion(), m_now(),
                               ShowingProgress(*monitor, QStringLiteral("正在备份全部数据…")), error);
    }
    // A cancel is checked first and gives no message, whatever Write answered.
    if (writer.Cancelled())
        return;
    if (!written) {
        ReportFailure(parent, QStringLiteral("数据没有备份"), error);
        return;
    }
    m_prompter.ShowMessage(parent, kSystemTip,
                           QStringLiteral("全部数据已备份到：\n%1\n\n共 %2 个文件，%3。")
                               .arg(Shown(archive))
                               .arg(writer.FileCount())
                               .arg(SizeText(writer.ByteCount())),
                           MessageIcon::Information);
}

bool BackupCommands::RestoreFromBackup(QWidget* parent)
{
    const QString folder = BackupFolder();
    const std::optional<QString> chosen = m_prompter.AskOpenFile(
        parent, QStringLiteral("从备份恢复"), QFileInfo(folder).isDir() ? folder : QDir::homePath(), kArchiveFilters);
    if (!chosen)
        return false;
    const QString notRestored = QStringLiteral("数据没有恢复，现有的数据保持原样");
    BackupArchive archive(*chosen);
    BackupContents contents;
    QString error;
    if (!archive.Open(QCoreApplication::applicationVersion(), error)
        || !BackupContents::Read(archive, contents, error)) {
        ReportFailure(parent, notRestored, error);
        return false;
    }
    QString semester;
    {
        // The dialog is scoped so it is gone before the restore's progress window opens. An empty
        // ChosenSemester means the whole archive.
        RestoreDialog dialog(contents, *chosen, folder, parent);
        if (m_runner.Run(dialog) != QDialog::Accepted)
            return false;
        semester = dialog.ChosenSemester();
    }
    // Silent: a folder that could not be made is found missing below and said so there.
    if (folder == BackupSettings::DefaultFolder(m_state.paths.root))
        QDir().mkpath(folder);
    // The data now in place is archived to this folder before anything is replaced, so the restore
    // stops here when the folder is missing.
    if (!QFileInfo(folder).isDir()) {
        ReportFailure(
            parent, notRestored,
            QStringLiteral("恢复之前要先把现有数据备份到“%1”，但这个文件夹不存在（如果它在U盘或移动硬盘上，请先插上）")
                .arg(Shown(folder)));
        return false;
    }

    DataRestore::Request request;
    request.archive = *chosen;
    request.semester = semester;
    request.current = Source();
    request.programVersion = QCoreApplication::applicationVersion();
    request.now = m_now();
    // Named down to the second, so two restores on one day keep separate archives.
    request.keptArchive = QDir(folder).filePath(
        QStringLiteral("恢复前备份-%1.zip").arg(request.now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"))));
    DataRestore::Outcome outcome = DataRestore::Outcome::NothingChanged;
    {
        const std::unique_ptr<ProgressMonitor> monitor
            = m_prompter.BeginProgress(parent, QStringLiteral("从备份恢复"), QStringLiteral("正在备份现有的数据…"));
        outcome
            = DataRestore::Restore(request, ShowingProgress(*monitor, QStringLiteral("正在备份现有的数据…")), error);
    }
    switch (outcome) {
    case DataRestore::Outcome::Cancelled:
        return false;
    case DataRestore::Outcome::NothingChanged:
        ReportFailure(parent, notRestored, error);
        return false;
    // Unlike NothingChanged, this message drops the promise that the existing data was left
    // untouched.
    case DataRestore::Outcome::LeftForNextStart:
        ReportFailure(parent, QStringLiteral("数据没有恢复"), error);
        return false;
    case DataRestore::Outcome::Restored:
        break;
    }
    const QString what = semester.isEmpty() ? QStringLiteral("全部数据已从备份恢复。")
                                            : QStringLiteral("学期“%1”已从备份恢复。").arg(semester);
    m_prompter.ShowMessage(parent, kSystemTip,
                           what
                               + QStringLiteral("\n恢复之前的数据保存在：\n%1\n\nLumora 现在重新启动，请重新登录。")
                                     .arg(Shown(request.keptArchive)),
                           MessageIcon::Information);
    // True only after a completed restore, whose message says Lumora restarts.
    return true;
}

void BackupCommands::ChangeSettings(QWidget* parent)
{
    BackupSettingsDialog dialog(m_prompter, m_state.paths.settingsIni, m_state.paths.root, parent);
    m_runner.Run(dialog);
}

void BackupCommands::BackUpAtExit(QWidget* parent)
{
    // At exit the backup runs whenever automatic backups are on, due or not.
    if (BackupSettings::Load(m_state.paths.settingsIni).automatic)
        RunAutomaticBackup(parent);
}

void BackupCommands::BackUpIfDue(QWidget* parent)
{
    // Here it runs only when the automatic backups report one due at the current time.
    if (BackupSettings::Load(m_state.paths.settingsIni).automatic && AutomaticBackups(BackupFolder()).IsDue(m_now()))
        RunAutomaticBackup(parent);
}

void BackupCommands::RunAutomaticBackup(QWidget* parent)
{
    const QString folder = BackupFolder();
    // Silent: a folder that could not be made is found missing below and said so there.
    if (folder == BackupSettings::DefaultFolder(m_state.paths.root))
        QDir().mkpath(folder);
    AutomaticBackups backups(folder);
    QString error;
    QStringList notRemoved;
    bool made = false;
    bool cancelled = false;
    {
        const std::unique_ptr<ProgressMonitor> monitor
            = m_prompter.BeginProgress(parent, QStringLiteral("自动备份"), QStringLiteral("正在自动备份全部数据…"));
        const BackupProgress shown = ShowingProgress(*monitor, QStringLiteral("正在自动备份全部数据…"));
        made = backups.Run(
            Source(), QCoreApplication::applicationVersion(), m_now(),
            [&](BackupStep step, qint64 done, qint64 total) {
                cancelled = !shown(step, done, total);
                return !cancelled;
            },
            error, notRemoved);
    }
    // Cancelled by the person, who knows it was not made.
    if (cancelled)
        return;
    if (!made) {
        ReportFailure(parent, QStringLiteral("自动备份没有完成"), error);
        return;
    }
    // The new backup was made and only old ones failed to go, so this is told as a completed
    // backup together with the list of files.
    if (!notRemoved.isEmpty()) {
        QStringList shown;
        for (const QString& path : notRemoved)
            shown << Shown(path);
        ReportFailure(parent, QStringLiteral("自动备份已完成，但下列旧的自动备份没能删除"),
                      QStringLiteral("无法删除这些文件：\n") + shown.join(u'\n'));
    }
}

// Runs with no window open, so its messages have no parent. A false, given after its message,
// means Lumora is not to start.
bool BackupCommands::FinishInterruptedRestore(Prompter& prompter, const QString& root)
{
    RestoreJournal::Recovery recovery = RestoreJournal::Recovery::Nothing;
    QString error;
    if (!RestoreJournal::FinishInterrupted(root, recovery, error)) {
        ::ReportFailure(prompter, nullptr,
                        QStringLiteral("上次从备份恢复时程序中途退出，现在没能把数据整理好，Lumora 不能启动。"),
                        QStringLiteral("原因：%1\n\n请不要改动数据文件夹“%2”，解决上面的问题后再启动 Lumora。")
                            .arg(error, Shown(root)));
        return false;
    }
    switch (recovery) {
    case RestoreJournal::Recovery::Nothing:
        break;
    // Undone: the data was put back as it was before the restore, which can be tried again.
    case RestoreJournal::Recovery::Undone:
        ::ReportFailure(prompter, nullptr, QStringLiteral("数据没有从备份恢复。"),
                        QStringLiteral("原因：上次恢复时程序中途退出了。数据保持恢复之前的样子，可以再恢复一次。"));
        break;
    // Finished: the restored data was completed and is in place.
    case RestoreJournal::Recovery::Finished:
        prompter.ShowMessage(nullptr, kSystemTip, QStringLiteral("上次从备份恢复的数据已经就位。"),
                             MessageIcon::Information);
        break;
    }
    return true;
}
