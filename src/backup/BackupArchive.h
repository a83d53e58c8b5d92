#pragma once

#include "BackupManifest.h"
#include "BackupProgress.h"

#include <QHash>
#include <QString>

#include <functional>

// Reads a backup archive (BackupWriter's .zip) without trusting it: it may be damaged, made by a
// newer program, or made by hand to write outside the folder it is unpacked into.
//
// Open reads the list of entries and the manifest: every entry must be a plain file or folder
// under data/ (no absolute path, no "..", no link, no device or other special file), the manifest
// must be one this version can read, and it must list exactly the archive's files and folders.
// Verify and Extract then read the files, and each must have the size and SHA-256 the manifest
// gives; they check every entry again as they pass it. Nothing is written outside Extract's target.
class BackupArchive
{
public:
    // Which files and folders a pass takes, by their path relative to the data folder.
    using Selection = std::function<bool(const QString& relativePath)>;

    explicit BackupArchive(QString path);

    bool Open(const QString& readingVersion, QString& error);
    // Valid after a successful Open.
    const BackupManifest& Manifest() const { return m_manifest; }

    // Every file read back and compared with the manifest.
    bool Verify(const BackupProgress& progress, QString& error);
    // The selected folders and files written under target (which exists), with their paths
    // relative to the data folder; each file is synced to the disk. On failure what was written
    // stays in target for the caller to remove.
    bool Extract(const QString& target, const Selection& selection, const BackupProgress& progress, QString& error);
    // Whether the last Verify or Extract stopped because the progress answered false.
    bool Cancelled() const { return m_cancelled; }

    // The bytes of the selected files.
    qint64 SizeOf(const Selection& selection) const;

    static Selection Everything();
    // The file or folder at path, and everything in it.
    static Selection Under(const QString& path);

private:
    bool ReadFiles(const QString& target, const Selection& selection, BackupStep step, const BackupProgress& progress,
                   QString& error);

    QString m_path;
    BackupManifest m_manifest;
    QHash<QString, qsizetype> m_fileIndex; // path to its place in m_manifest.files
    bool m_open = false;
    bool m_cancelled = false;
};
