#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// What an archive of the data folder holds, written into it as manifest.json beside the folder
// data/: the program and version that made it, when, and every folder and file of the data folder
// (paths relative to it, "/" between names) with each file's size and SHA-256.
struct BackupManifest
{
    struct File
    {
        QString path;
        qint64 size = 0;
        QByteArray sha256; // lower-case hex
    };

    // A later program that changes the layout counts this up; an older one then refuses the archive.
    static constexpr int kFormat = 1;
    static constexpr const char* kProgram = "Lumora";
    static constexpr const char* kEntryName = "manifest.json";
    static constexpr const char* kDataFolder = "data";
    // Larger than any list of files a data folder has; a bigger manifest is refused unread.
    static constexpr qint64 kMaximumSize = 64 * 1024 * 1024;

    int format = kFormat;
    QString program = QString::fromLatin1(kProgram);
    QString programVersion;
    QDateTime created;
    QStringList folders;
    std::vector<File> files;

    QByteArray ToJson() const;
    // Reads a manifest's text; answers false with the reason when it is not one this program made.
    static bool FromJson(const QByteArray& json, BackupManifest& manifest, QString& error);

    // The semesters: the folders directly under ePack, in order.
    QStringList Semesters() const;
    // Whether the version is newer than that of the program reading it.
    bool IsNewerThan(const QString& readingVersion) const;
};
