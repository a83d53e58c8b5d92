#include "CopyDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Copies files and subdirectories recursively into `to`, which must already exist; subdirectories
// are made with mkpath. Hidden entries are included. It stops and returns false at the first
// failed copy, for example when QFile::copy finds a file already at the target.
bool CopyDirectory(const QString& from, const QString& to)
{
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QString target = to + u'/' + entry.fileName();
        const bool copied = entry.isDir() ? QDir().mkpath(target) && CopyDirectory(entry.filePath(), target)
                                          : QFile::copy(entry.filePath(), target);
        if (!copied)
            return false;
    }
    return true;
}
