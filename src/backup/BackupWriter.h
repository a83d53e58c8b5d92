#pragma once

#include "BackupProgress.h"
#include "BackupSource.h"

#include <QDateTime>
#include <QString>

// Writes a backup of the data folder: one .zip archive (through libarchive) holding every folder
// and file of the data folder under data/, and manifest.json (BackupManifest) with each file's size
// and SHA-256. Files are read in blocks, so memory does not grow with the data. Each database file
// the engine keeps is copied while the engine holds it exclusively: a transaction cut short is
// rolled back first and nothing can write meanwhile.
//
// The archive is written to a hidden file beside its place, read back whole and compared with its
// manifest, and only then renamed onto archivePath (replacing an archive there). A failure or a
// cancel leaves archivePath as it was and nothing beside it. The archive is readable by its owner
// only: it holds settings.ini with the key of user.mdb.
class BackupWriter
{
public:
    explicit BackupWriter(BackupSource source);

    bool Write(const QString& archivePath, const QString& programVersion, const QDateTime& created,
               const BackupProgress& progress, QString& error);

    // Whether the last Write stopped because the progress answered false.
    bool Cancelled() const { return m_cancelled; }
    // Of the last archive written.
    int FileCount() const { return m_fileCount; }
    qint64 ByteCount() const { return m_byteCount; }

    // The file an archive is written to before it takes its name.
    static QString UnfinishedPath(const QString& archivePath);

private:
    BackupSource m_source;
    int m_fileCount = 0;
    qint64 m_byteCount = 0;
    bool m_cancelled = false;
};
