/*
 * Converts the manifest to and from the JSON stored in the archive, and derives the semester list
 * and a version comparison from it. FromJson refuses text written by another program and text with
 * missing header fields. For a later format it stops after the header, so the archive can still be
 * recognised as newer. Otherwise it rejects any empty, duplicate or malformed entry.
 */
#include "BackupManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>

#include <set>

namespace {

const QString kDamaged = QStringLiteral("备份的清单不完整或已损坏");

// Accepts exactly 64 lower-case hex digits, the length of a hex SHA-256. Upper-case digits are
// refused, which matches the lower-case form the writer produces.
bool IsHexDigest(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

} // namespace

QByteArray BackupManifest::ToJson() const
{
    QJsonArray folderList;
    for (const QString& folder : folders)
        folderList.append(folder);
    QJsonArray fileList;
    for (const File& file : files) {
        fileList.append(QJsonObject {
            {QStringLiteral("path"), file.path},
            {QStringLiteral("size"), file.size},
            {QStringLiteral("sha256"), QString::fromLatin1(file.sha256)},
        });
    }
    const QJsonObject root {
        {QStringLiteral("format"), format},
        {QStringLiteral("program"), program},
        {QStringLiteral("version"), programVersion},
        // With the offset, so that the time reads the same wherever the archive is opened.
        {QStringLiteral("created"), created.toOffsetFromUtc(created.offsetFromUtc()).toString(Qt::ISODate)},
        {QStringLiteral("folders"), folderList},
        {QStringLiteral("files"), fileList},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool BackupManifest::FromJson(const QByteArray& json, BackupManifest& manifest, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Text that does not parse, and JSON whose top level is an array or a plain value, are both
    // reported as damaged.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = kDamaged;
        return false;
    }
    const QJsonObject root = document.object();
    manifest = BackupManifest();
    manifest.program = root.value(QStringLiteral("program")).toString();
    // This is checked before the other header fields, so a foreign JSON file is reported as not a
    // backup rather than as damaged.
    if (manifest.program != QLatin1String(kProgram)) {
        error = QStringLiteral("这不是 Lumora 的备份文件");
        return false;
    }
    // A missing or non-integer format reads as 0 and fails the format < 1 test below.
    manifest.format = root.value(QStringLiteral("format")).toInt(0);
    manifest.programVersion = root.value(QStringLiteral("version")).toString();
    manifest.created = QDateTime::fromString(root.value(QStringLiteral("created")).toString(), Qt::ISODate);
    if (manifest.format < 1 || manifest.programVersion.isEmpty() || !manifest.created.isValid()) {
        error = kDamaged;
        return false;
    }
    // A later layout is not read further: its lists may mean something else.
    if (manifest.format > kFormat)
        return true;

    // Folders and files share one set, so a path listed twice, whether in one list or across both,
    // counts as damage.
    std::set<QString> seen;
    for (const QJsonValue& value : root.value(QStringLiteral("folders")).toArray()) {
        const QString folder = value.toString();
        if (folder.isEmpty() || !seen.insert(folder).second) {
            error = kDamaged;
            return false;
        }
        manifest.folders << folder;
    }
    for (const QJsonValue& value : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject entry = value.toObject();
        File file;
        file.path = entry.value(QStringLiteral("path")).toString();
        // A missing or non-numeric size reads as -1 and fails size < 0. The cast back to double
        // rejects fractions: 12.5 becomes 12, and 12 != 12.5.
        const double size = entry.value(QStringLiteral("size")).toDouble(-1);
        file.size = static_cast<qint64>(size);
        const QString digest = entry.value(QStringLiteral("sha256")).toString();
        if (file.path.isEmpty() || size < 0 || static_cast<double>(file.size) != size || !IsHexDigest(digest)
            || !seen.insert(file.path).second) {
            error = kDamaged;
            return false;
        }
        file.sha256 = digest.toLatin1();
        manifest.files.push_back(std::move(file));
    }
    return true;
}

QStringList BackupManifest::Semesters() const
{
    const QString prefix = QStringLiteral("ePack/");
    QStringList semesters;
    const auto note = [&](const QString& path) {
        if (!path.startsWith(prefix))
            return;
        // For example, "ePack/S1/database/default.mdb" gives "S1", while "ePack/" alone gives an
        // empty name and is skipped.
        const QString name = path.mid(prefix.size()).section(u'/', 0, 0);
        if (!name.isEmpty() && !semesters.contains(name))
            semesters << name;
    };
    for (const QString& folder : folders)
        note(folder);
    for (const File& file : files) {
        // A file directly in ePack is no semester.
        if (file.path.count(u'/') >= 2)
            note(file.path);
    }
    // The sort is by text, and each name appears once, whether it was seen in a folder, a file or
    // both.
    semesters.sort();
    return semesters;
}

bool BackupManifest::IsNewerThan(const QString& readingVersion) const
{
    // A later format counts as newer whatever its version text says.
    if (format > kFormat)
        return true;
    // Versions are compared numerically, segment by segment: "1.10" is newer than "1.9", and an
    // equal version is not newer.
    return QVersionNumber::compare(QVersionNumber::fromString(programVersion),
                                   QVersionNumber::fromString(readingVersion))
        > 0;
}
