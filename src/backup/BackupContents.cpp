/*
 * Summarises an opened archive so it can be shown before restoring. The date, version and totals
 * come straight from the manifest. The record counts come from extracting only each semester's
 * record database into a temporary folder and counting there, so each count is taken from a copy
 * Extract has checked against the manifest. That folder is removed when scratch goes out of scope.
 */
#include "BackupContents.h"

#include "BackupArchive.h"
#include "RecordCounts.h"
#include "RecordKinds.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Gives the path relative to the data folder, the same form the manifest and Extract's selection
// use.
QString RecordDatabase(const QString& semester)
{
    return QStringLiteral("ePack/%1/database/default.mdb").arg(semester);
}

} // namespace

bool BackupContents::Read(BackupArchive& archive, BackupContents& contents, QString& error)
{
    const BackupManifest& manifest = archive.Manifest();
    contents = BackupContents();
    contents.created = manifest.created;
    contents.programVersion = manifest.programVersion;
    contents.fileCount = static_cast<int>(manifest.files.size());
    for (const BackupManifest::File& file : manifest.files)
        contents.byteCount += file.size;

    const QStringList semesters = manifest.Semesters();
    QStringList databases;
    for (const QString& semester : semesters)
        databases << RecordDatabase(semester);
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        error = QStringLiteral("无法建立临时文件夹：%1").arg(scratch.errorString());
        return false;
    }
    if (!archive.Extract(
            scratch.path(), [&](const QString& path) { return databases.contains(path); }, nullptr, error))
        return false;
    for (const QString& semester : semesters) {
        const QString copy = QDir(scratch.path()).filePath(RecordDatabase(semester));
        // A semester whose database is not in the archive (for example one with only folders) has
        // no copy, and gets -1 for every record kind.
        contents.semesters.push_back(
            {semester, QFileInfo::exists(copy) ? RecordCounts(copy) : std::vector<int>(RecordKinds().size(), -1)});
    }
    return true;
}
