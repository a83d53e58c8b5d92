/*
 * Manages the automatic backups in one folder, identifying each by its file name alone and reading
 * its time from that name rather than from file dates. Times lists them latest first; IsDue and
 * Run both build on that list. Kept applies the day and month keeping rule to a list of times, and
 * Run writes a new archive first, then deletes the automatic backups Kept drops, along with hidden
 * unfinished files that are a day old.
 */
#include "AutomaticBackups.h"

#include "BackupWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <utility>

namespace {

const QString kPrefix = QStringLiteral("自动备份-");
// Together with kPrefix this gives names such as 自动备份-2026-03-07-183000.zip; the pattern in TimeOf
// must agree with both, or new backups would not be recognised.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd-HHmmss");

// A name that does not match exactly, or whose digits make no valid time (month 13, say), gives
// nothing, so that file is never treated as an automatic backup and never removed.
std::optional<QDateTime> TimeOf(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^自动备份-(\\d{4}-\\d{2}-\\d{2}-\\d{6})\\.zip$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(match.captured(1), kTimeFormat);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

AutomaticBackups::AutomaticBackups(QString folder)
    : m_folder(std::move(folder))
{
}

QString AutomaticBackups::FileNameAt(const QDateTime& time)
{
    return kPrefix + time.toString(kTimeFormat) + QStringLiteral(".zip");
}

std::vector<QDateTime> AutomaticBackups::Times() const
{
    std::vector<QDateTime> times;
    // The wildcard only pre-filters; TimeOf decides which names count.
    const QStringList names = QDir(m_folder).entryList({kPrefix + QStringLiteral("*.zip")}, QDir::Files);
    for (const QString& name : names) {
        if (const std::optional<QDateTime> time = TimeOf(name))
            times.push_back(*time);
    }
    std::sort(times.begin(), times.end(), std::greater<>());
    return times;
}

bool AutomaticBackups::IsDue(const QDateTime& now) const
{
    const std::vector<QDateTime> times = Times();
    // 86400 seconds: with the latest backup at 18:30:00 yesterday, a start at 18:29:59 today is
    // 86399 seconds later and not yet due.
    return times.empty() || times.front().secsTo(now) >= 24 * 60 * 60;
}

// Walks the times latest first, so the first time met on a day is that day's latest. A time is
// kept when its day is new while fewer than 10 days are collected, or its month is new while fewer
// than 6 months are. For 03-07 18:00, 03-07 09:00 and 03-06 12:00, the first is kept as a new day
// and month, the second is dropped, and the third is kept as a new day.
std::vector<QDateTime> AutomaticBackups::Kept(std::vector<QDateTime> times)
{
    std::sort(times.begin(), times.end(), std::greater<>());
    std::set<QDate> days;
    std::set<std::pair<int, int>> months;
    std::vector<QDateTime> kept;
    for (const QDateTime& time : times) {
        const QDate day = time.date();
        const std::pair<int, int> month {day.year(), day.month()};
        bool keep = false;
        if (!days.count(day) && static_cast<int>(days.size()) < kDaysKept) {
            days.insert(day);
            keep = true;
        }
        if (!months.count(month) && static_cast<int>(months.size()) < kMonthsKept) {
            months.insert(month);
            keep = true;
        }
        if (keep)
            kept.push_back(time);
    }
    return kept;
}

bool AutomaticBackups::Run(const BackupSource& source, const QString& programVersion, const QDateTime& now,
                           const BackupProgress& progress, QString& error, QStringList& notRemoved)
{
    notRemoved.clear();
    // Checked before anything is written, so a missing folder fails with a message naming it.
    if (!QFileInfo(m_folder).isDir()) {
        error = QStringLiteral("备份文件夹“%1”不存在（如果它在U盘或移动硬盘上，请先插上）")
                    .arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    BackupWriter writer(source);
    // A backup that fails to be written returns at once, and nothing gets removed.
    if (!writer.Write(QDir(m_folder).filePath(FileNameAt(now)), programVersion, now, progress, error))
        return false;

    // Listed after writing, so the new backup counts; being the latest, it is always kept.
    const std::vector<QDateTime> kept = Kept(Times());
    const QDir folder(m_folder);
    for (const QDateTime& time : Times()) {
        if (std::find(kept.cbegin(), kept.cend(), time) != kept.cend())
            continue;
        const QString path = folder.filePath(FileNameAt(time));
        // A file that cannot be removed does not fail the run; its path is reported instead.
        if (!QFile::remove(path))
            notRemoved << path;
    }
    // An automatic backup cut off half-way (the program killed at exit) leaves its unfinished file;
    // one a day old is no longer being written by anyone.
    const QStringList unfinished
        = folder.entryList({u'.' + kPrefix + QStringLiteral("*.zip.unfinished")}, QDir::Files | QDir::Hidden);
    for (const QString& name : unfinished) {
        const QFileInfo info(folder.filePath(name));
        if (info.lastModified().secsTo(now) >= 24 * 60 * 60 && !QFile::remove(info.filePath()))
            notRemoved << info.filePath();
    }
    // True once the new backup exists, even when some old files remain listed in notRemoved.
    return true;
}
