#include "DataRestore.h"

#include "BackupArchive.h"
#include "BackupWriter.h"
#include "DbConnection.h"
#include "RestoreJournal.h"
#include "SemesterRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace DataRestore {

namespace {

const QString kTermDatabase = QStringLiteral("database/term.mdb");
// Room the file system keeps beyond the restored files: the engine's journals, the settings.
constexpr qint64 kSpareBytes = 16 * 1024 * 1024;

bool Exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString Megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

// The current semester list, copied while the engine holds it, so the copy is whole.
bool CopyHeld(const QString& path, const QString& key, const QString& copy, QString& error)
{
    DbConnection held;
    if (!held.OpenDatabaseFile(path, key, !key.isEmpty())) {
        error = QStringLiteral("无法读取学期列表：%1").arg(held.LastErrorText());
        return false;
    }
    // Silent: a folder that could not be made makes the copy below fail, and that is reported.
    QDir().mkpath(QFileInfo(copy).path());
    QFile source(path);
    if (!source.copy(copy)) {
        error = QStringLiteral("无法复制学期列表：%1").arg(source.errorString());
        return false;
    }
    return true;
}

// The semester's list rows as they will be: the current list with the semester's rows from the
// archive, built in the restored folder to be swapped in with the semester's folder.
bool PrepareSemesterList(BackupArchive& archive, const Request& request, const RestoreJournal& journal, QString& error)
{
    const QString fromArchive = journal.WorkFolder() + QStringLiteral("/archive");
    if (!QDir().mkpath(fromArchive)
        || !archive.Extract(fromArchive, BackupArchive::Under(kTermDatabase), nullptr, error))
        return false;
    const QString archived = QDir(fromArchive).filePath(kTermDatabase);
    const QString staged = QDir(journal.RestoredFolder()).filePath(kTermDatabase);
    const QString current = QDir(request.current.root).filePath(kTermDatabase);
    if (Exists(current)) {
        return CopyHeld(current, request.current.databases.value(QDir::cleanPath(current)), staged, error)
            && SemesterRows::Replace(staged, archived, request.semester, error);
    }
    // Silent: a folder that could not be made makes the copy below fail, and that is reported.
    QDir().mkpath(QFileInfo(staged).path());
    if (!QFile::copy(archived, staged)) {
        error = QStringLiteral("无法复制学期列表");
        return false;
    }
    return SemesterRows::KeepOnly(staged, request.semester, error);
}

} // namespace

Outcome Restore(const Request& request, const BackupProgress& progress, QString& error)
{
    const QString root = QDir::cleanPath(QDir(request.current.root).absolutePath());
    BackupArchive archive(request.archive);
    if (!archive.Open(request.programVersion, error))
        return Outcome::NothingChanged;
    const bool wholeFolder = request.semester.isEmpty();
    if (!wholeFolder && !archive.Manifest().Semesters().contains(request.semester)) {
        error = QStringLiteral("这个备份里没有学期“%1”").arg(request.semester);
        return Outcome::NothingChanged;
    }
    RestoreJournal journal(root);
    RestoreJournal::State state = RestoreJournal::State::None;
    if (!journal.Read(state, error))
        return Outcome::NothingChanged;
    if (state != RestoreJournal::State::None) {
        error = QStringLiteral("上一次从备份恢复还没有收尾，请重新启动 Lumora 后再试");
        return Outcome::NothingChanged;
    }

    // What of the archive comes back: what a backup of this folder would take now. The backup
    // folders are never replaced, even by an archive made before they were chosen.
    const BackupArchive::Selection selection = wholeFolder
        ? BackupArchive::Selection([&](const QString& path) { return !request.current.IsExcluded(root + u'/' + path); })
        : BackupArchive::Under(QStringLiteral("ePack/") + request.semester);
    const qint64 needed = archive.SizeOf(selection) + kSpareBytes;
    const qint64 available = QStorageInfo(root).bytesAvailable();
    if (available >= 0 && needed > available) {
        error = QStringLiteral("磁盘空间不够：恢复需要约 %1 MB，数据文件夹所在的磁盘只剩 %2 MB")
                    .arg(Megabytes(needed), Megabytes(available));
        return Outcome::NothingChanged;
    }

    BackupWriter keeper(request.current);
    if (!keeper.Write(request.keptArchive, request.programVersion, request.now, progress, error)) {
        if (keeper.Cancelled())
            return Outcome::Cancelled;
        error = QStringLiteral("没能先把现有数据保存为备份：%1").arg(error);
        return Outcome::NothingChanged;
    }

    const auto abandon = [&](const QString& reason) {
        error = reason;
        // What was built is removed; should that fail, the next start removes it (without a journal
        // it knows the data was never touched).
        QDir(journal.WorkFolder()).removeRecursively();
        return Outcome::NothingChanged;
    };
    if (!QDir().mkpath(journal.RestoredFolder()))
        return abandon(QStringLiteral("无法在数据文件夹里建立“%1”").arg(journal.RestoredFolder()));
    QString problem;
    if (!archive.Extract(journal.RestoredFolder(), selection, progress, problem)) {
        const Outcome outcome = abandon(problem);
        return archive.Cancelled() ? Outcome::Cancelled : outcome;
    }

    std::vector<RestoreJournal::Item>& items = journal.Items();
    QStringList paths;
    if (wholeFolder) {
        paths = request.current.TopLevelData();
        const QStringList restored
            = QDir(journal.RestoredFolder())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : restored) {
            if (!paths.contains(name))
                paths << name;
        }
    } else {
        paths << QStringLiteral("ePack/") + request.semester;
        if (std::any_of(archive.Manifest().files.cbegin(), archive.Manifest().files.cend(),
                        [](const BackupManifest::File& file) { return file.path == kTermDatabase; })) {
            if (!PrepareSemesterList(archive, request, journal, problem))
                return abandon(problem);
            paths << kTermDatabase;
        }
    }
    for (const QString& path : paths) {
        RestoreJournal::Item item {path, Exists(QDir(root).filePath(path)),
                                   Exists(QDir(journal.RestoredFolder()).filePath(path))};
        if (item.current || item.restored)
            items.push_back(item);
    }

    if (!journal.Write(RestoreJournal::State::Swapping, problem))
        return abandon(problem);
    if (!journal.Swap(progress, problem) || !journal.Write(RestoreJournal::State::Committed, problem)) {
        QString undoProblem;
        if (!journal.RollBack(undoProblem)) {
            error = QStringLiteral("%1；而且没能把数据完全还原（%2）。请不要改动数据文件夹，重新启动 Lumora，"
                                   "它会再把数据还原成恢复之前的样子")
                        .arg(problem, undoProblem);
            return Outcome::LeftForNextStart;
        }
        error = problem;
        return Outcome::NothingChanged;
    }
    // The restored data is in place. What it replaced is removed now; should that fail, the next
    // start finishes it (the journal says the restore is committed).
    QString cleanUpProblem;
    (void)journal.CleanUp(progress, cleanUpProblem);
    return Outcome::Restored;
}

} // namespace DataRestore
