#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What a backup takes: the data folder, less what is no data of the teacher's.
struct BackupSource
{
    QString root; // the data folder
    // The database files the engine keeps (absolute paths), each with its key ("" for none): each is
    // copied while the engine's exclusive lock on it is held, so never half-written.
    QHash<QString, QString> databases;
    // Folders never taken (absolute paths): the backup folders, whose archives would otherwise
    // each hold all those before them.
    QStringList excludedFolders;
    // Files never taken (absolute paths): the running program's lock.
    QStringList excludedFiles;

    // The folder inside the data folder where a restore builds the restored data and keeps what it
    // replaced until it is done; never data itself.
    static QString WorkFolderName() { return QStringLiteral(".lumora-restore"); }

    // Whether the path (absolute) is excluded: one of the excluded files or folders, inside an
    // excluded folder, the restore's work folder, or the side lock of a file beside it ("x.lock"
    // next to "x", held while the engine has x open).
    bool IsExcluded(const QString& path) const;
    // The data folder's entries directly in it that a restore replaces: all but the excluded ones.
    QStringList TopLevelData() const;
};
