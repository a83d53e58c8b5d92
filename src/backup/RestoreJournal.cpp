/*
 * Moves a restore's prepared items into the data folder and back out again, with journal.json in
 * the work folder recording each step so a restore cut short can be finished or undone on the next
 * start. Read infers the state from what is on disk. Write saves the items and a state atomically.
 * Swap moves each item in. RollBack and CleanUp settle the restore one way or the other, and
 * FinishInterrupted picks between them by state. The intended order is Write(Swapping), Swap,
 * Write(Committed), then CleanUp, with RollBack used when a step before the commit fails.
 */
#include "RestoreJournal.h"

#include "BackupSource.h"
#include "DiskSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// lstat's answer: a link that leads nowhere is there all the same.
bool Exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The destination's parent folders are made first, because a nested item such as ePack/<semester>
// may have no parent yet under replaced/ or restored/. std::rename moves files and folders alike,
// and errno supplies the reason shown on failure.
bool Rename(const QString& from, const QString& to, QString& error)
{
    if (!QDir().mkpath(QFileInfo(to).path())) {
        error = QStringLiteral("无法建立文件夹“%1”").arg(Shown(QFileInfo(to).path()));
        return false;
    }
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        error = QStringLiteral("无法把“%1”移到“%2”：%3")
                    .arg(Shown(from), Shown(to), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool RemoveFolder(const QString& path, QString& error)
{
    // A missing folder counts as removed, so a clean-up cut off and run again still succeeds.
    if (!Exists(path))
        return true;
    if (!QDir(path).removeRecursively()) {
        error = QStringLiteral("无法删除“%1”").arg(Shown(path));
        return false;
    }
    return true;
}

// Only these two states are ever written. None and Preparing are inferred from a missing work
// folder or a missing journal.
const QString kSwapping = QStringLiteral("swapping");
const QString kCommitted = QStringLiteral("committed");

} // namespace

RestoreJournal::RestoreJournal(QString root)
    : m_root(std::move(root))
{
}

QString RestoreJournal::WorkFolder() const
{
    return QDir(m_root).filePath(BackupSource::WorkFolderName());
}

QString RestoreJournal::RestoredFolder() const
{
    return WorkFolder() + QStringLiteral("/restored");
}

QString RestoreJournal::ReplacedFolder() const
{
    return WorkFolder() + QStringLiteral("/replaced");
}

QString RestoreJournal::JournalPath() const
{
    return WorkFolder() + QStringLiteral("/journal.json");
}

bool RestoreJournal::Read(State& state, QString& error)
{
    // Cleared first, so items never carry over from an earlier read.
    m_items.clear();
    if (!Exists(WorkFolder())) {
        state = State::None;
        return true;
    }
    QFile file(JournalPath());
    if (!file.exists()) {
        state = State::Preparing;
        return true;
    }
    const QString unreadable = QStringLiteral("恢复记录“%1”无法读取").arg(Shown(JournalPath()));
    if (!file.open(QIODevice::ReadOnly)) {
        error = unreadable;
        return false;
    }
    // Unparseable JSON gives an empty object, so its state text is empty and it is refused below
    // as unreadable.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QString text = root.value(QStringLiteral("state")).toString();
    if (text != kSwapping && text != kCommitted) {
        error = unreadable;
        return false;
    }
    state = text == kSwapping ? State::Swapping : State::Committed;
    for (const QJsonValue& value : root.value(QStringLiteral("items")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString path = item.value(QStringLiteral("path")).toString();
        // An empty path or one with a .. component is refused, so no item names the root itself or
        // steps out through a parent.
        if (path.isEmpty() || path.split(u'/').contains(QStringLiteral(".."))) {
            error = unreadable;
            return false;
        }
        m_items.push_back(
            {path, item.value(QStringLiteral("current")).toBool(), item.value(QStringLiteral("restored")).toBool()});
    }
    return true;
}

bool RestoreJournal::Write(State state, QString& error)
{
    QJsonArray items;
    for (const Item& item : m_items) {
        items.append(QJsonObject {
            {QStringLiteral("path"), item.path},
            {QStringLiteral("current"), item.current},
            {QStringLiteral("restored"), item.restored},
        });
    }
    const QJsonObject root {
        {QStringLiteral("state"), state == State::Committed ? kCommitted : kSwapping},
        {QStringLiteral("items"), items},
    };
    // The journal is written whole to journal.json.new, flushed and fsynced, renamed over
    // journal.json, and then the work folder is synced. A crash therefore leaves either the
    // previous journal or the new one complete, never a partial file. Any state other than
    // Committed is written as swapping.
    const QString next = JournalPath() + QStringLiteral(".new");
    QFile file(next);
    const QByteArray bytes = QJsonDocument(root).toJson();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()
        || !DiskSync::File(file.handle())) {
        error = QStringLiteral("无法写入恢复记录“%1”：%2").arg(Shown(next), file.errorString());
        return false;
    }
    file.close();
    if (!Rename(next, JournalPath(), error))
        return false;
    if (!DiskSync::Folder(WorkFolder())) {
        error = QStringLiteral("恢复记录没能写到磁盘上");
        return false;
    }
    return true;
}

// Each item keeps its relative path in all three places. For example, with ePack/A both current
// and restored, root/ePack/A moves to replaced/ePack/A and then restored/ePack/A moves to
// root/ePack/A. The first failed rename stops the loop, leaving the earlier items swapped for
// RollBack to undo.
bool RestoreJournal::Swap(const BackupProgress& progress, QString& error)
{
    const QDir root(m_root);
    const QDir replaced(ReplacedFolder());
    const QDir restored(RestoredFolder());
    const qint64 total = static_cast<qint64>(m_items.size());
    if (progress)
        progress(BackupStep::Swapping, 0, total);
    for (qint64 i = 0; i < total; ++i) {
        const Item& item = m_items[static_cast<size_t>(i)];
        if (item.current && !Rename(root.filePath(item.path), replaced.filePath(item.path), error))
            return false;
        if (item.restored && !Rename(restored.filePath(item.path), root.filePath(item.path), error))
            return false;
        if (progress)
            progress(BackupStep::Swapping, i + 1, total);
    }
    // Every rename on the disk before the journal says they are done.
    for (const QString& folder : {m_root, ReplacedFolder(), RestoredFolder()})
        DiskSync::Folder(folder);
    // Parents of nested items, such as root/ePack for ePack/A, hold the renamed entries too. The
    // root itself was synced just above.
    for (const Item& item : m_items) {
        const QString parent = QFileInfo(root.filePath(item.path)).path();
        if (parent != QDir::cleanPath(m_root))
            DiskSync::Folder(parent);
    }
    return true;
}

bool RestoreJournal::RollBack(QString& error)
{
    const QDir root(m_root);
    const QDir replaced(ReplacedFolder());
    const QDir restored(RestoredFolder());
    // Items are undone in reverse order, judged by what is on disk rather than by the flags alone,
    // so an item whose swap was cut off between its two renames is also put back. If an item had a
    // current entry that was never moved to replaced/, it is left where it is.
    for (auto item = m_items.crbegin(); item != m_items.crend(); ++item) {
        const QString now = root.filePath(item->path);
        const QString before = replaced.filePath(item->path);
        if (Exists(before)) {
            // The current item was moved away; whatever stands in its place is the restored one.
            if (Exists(now) && !Rename(now, restored.filePath(item->path), error))
                return false;
            if (!Rename(before, now, error))
                return false;
        } else if (!item->current && Exists(now)) {
            // Nothing stood here before: it is the restored one.
            if (!Rename(now, restored.filePath(item->path), error))
                return false;
        }
    }
    DiskSync::Folder(m_root);
    // The journal goes first: once the items are back, a start cut off here finds only a work
    // folder to remove.
    if (Exists(JournalPath()) && !QFile::remove(JournalPath())) {
        error = QStringLiteral("无法删除“%1”").arg(Shown(JournalPath()));
        return false;
    }
    DiskSync::Folder(WorkFolder());
    return RemoveFolder(WorkFolder(), error);
}

bool RestoreJournal::CleanUp(const BackupProgress& progress, QString& error)
{
    // Progress counts three stages as 0, 1 and 2 out of 2. Every step tolerates what an earlier,
    // interrupted run already removed.
    if (progress)
        progress(BackupStep::CleaningUp, 0, 2);
    // The replaced data goes first, because after the commit it is no longer needed.
    if (!RemoveFolder(ReplacedFolder(), error))
        return false;
    if (progress)
        progress(BackupStep::CleaningUp, 1, 2);
    if (!RemoveFolder(RestoredFolder(), error))
        return false;
    DiskSync::Folder(WorkFolder());
    // The journal is removed only after both folders are gone. If the removal is cut off before
    // this point, the journal still says committed, and the next start repeats the clean-up.
    if (Exists(JournalPath()) && !QFile::remove(JournalPath())) {
        error = QStringLiteral("无法删除“%1”").arg(Shown(JournalPath()));
        return false;
    }
    if (!RemoveFolder(WorkFolder(), error))
        return false;
    if (progress)
        progress(BackupStep::CleaningUp, 2, 2);
    return true;
}

// Called at start before any data is read. It returns false only when the journal is unreadable or
// a step fails, and recovery tells the caller whether anything was undone or finished.
bool RestoreJournal::FinishInterrupted(const QString& root, Recovery& recovery, QString& error)
{
    recovery = Recovery::Nothing;
    RestoreJournal journal(root);
    State state = State::None;
    if (!journal.Read(state, error))
        return false;
    switch (state) {
    case State::None:
        return true;
    case State::Preparing: {
        // Cut off before the journal: the data was never touched. Restored files half built are
        // what there is to remove; a work folder without them is the end of a finished clean-up.
        const bool begun = !QDir(journal.RestoredFolder())
                                .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        // The whole work folder is removed in either case.
        if (!RemoveFolder(journal.WorkFolder(), error))
            return false;
        recovery = begun ? Recovery::Undone : Recovery::Nothing;
        return true;
    }
    case State::Swapping:
        if (!journal.RollBack(error))
            return false;
        recovery = Recovery::Undone;
        return true;
    case State::Committed:
        if (!journal.CleanUp(nullptr, error))
            return false;
        recovery = Recovery::Finished;
        return true;
    }
    // Reached only if the state holds a value outside the enumerators. It is treated like None.
    return true;
}
