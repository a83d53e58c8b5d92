/*
 * Reads and writes the backup choices in the [backup] group of an INI file, opening the file
 * afresh on each call. A missing automatic key reads as true. A missing folder reads as empty,
 * which FolderFor turns into backup/ under the data folder.
 */
#include "BackupSettings.h"

#include <QDir>
#include <QSettings>

namespace {

const QString kAutomaticKey = QStringLiteral("backup/automatic");
const QString kFolderKey = QStringLiteral("backup/folder");

} // namespace

BackupSettings BackupSettings::Load(const QString& settingsIni)
{
    const QSettings file(settingsIni, QSettings::IniFormat);
    BackupSettings settings;
    settings.automatic = file.value(kAutomaticKey, true).toBool();
    settings.folder = file.value(kFolderKey).toString();
    return settings;
}

bool BackupSettings::Save(const QString& settingsIni) const
{
    // The writer replaces the file with one of the same mode: settings.ini stays its owner's alone.
    QSettings file(settingsIni, QSettings::IniFormat);
    file.setValue(kAutomaticKey, automatic);
    file.setValue(kFolderKey, folder);
    // Flushing here lets status() report a write failure to the caller.
    file.sync();
    return file.status() == QSettings::NoError;
}

QString BackupSettings::FolderFor(const QString& root) const
{
    return folder.isEmpty() ? DefaultFolder(root) : QDir::cleanPath(folder);
}

QString BackupSettings::DefaultFolder(const QString& root)
{
    return QDir::cleanPath(QDir(root).filePath(QStringLiteral("backup")));
}
