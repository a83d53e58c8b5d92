/*
 * Decides which paths under the data folder a backup leaves out. The writer tests every entry it
 * lists with IsExcluded, and TopLevelData applies the same test to the data folder's direct
 * entries.
 */
#include "BackupSource.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Compares whole names: with folder /d/backup, /d/backup/x is inside but /d/backups is not.
bool IsInside(const QString& path, const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    return path == clean || path.startsWith(clean + u'/');
}

} // namespace

bool BackupSource::IsExcluded(const QString& path) const
{
    const QString clean = QDir::cleanPath(path);
    if (IsInside(clean, QDir(root).filePath(WorkFolderName())))
        return true;
    for (const QString& folder : excludedFolders) {
        if (!folder.isEmpty() && IsInside(clean, folder))
            return true;
    }
    for (const QString& file : excludedFiles) {
        if (clean == QDir::cleanPath(file))
            return true;
    }
    if (clean.endsWith(QStringLiteral(".lock"))) {
        // For /d/a.db.lock, the lock is skipped when /d/a.db is a known database or exists on
        // disk.
        const QString locked = clean.chopped(5);
        if (databases.contains(locked) || QFileInfo::exists(locked))
            return true;
    }
    return false;
}

QStringList BackupSource::TopLevelData() const
{
    QStringList names;
    const QDir folder(root);
    const QStringList entries
        = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : entries) {
        if (!IsExcluded(folder.filePath(name)))
            names << name;
    }
    return names;
}
