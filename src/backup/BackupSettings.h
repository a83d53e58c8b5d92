#pragma once

#include <QString>

// The teacher's choices about automatic backups, kept in settings.ini ([backup]): whether they are
// made at all, and in which folder (for example on a USB stick). Changed while the program runs, so
// read from the file when wanted rather than once at start.
struct BackupSettings
{
    bool automatic = true;
    QString folder; // empty: backup/ in the data folder

    static BackupSettings Load(const QString& settingsIni);
    // Answers false when the file could not be written.
    bool Save(const QString& settingsIni) const;

    // The folder the backups go to, for the data folder root.
    QString FolderFor(const QString& root) const;
    static QString DefaultFolder(const QString& root);
};
