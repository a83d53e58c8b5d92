/*
 * Builds a zip with libarchive from hand-made entries and returns whether every step succeeded.
 * Each file or folder under data/ is also listed in a manifest, files with their size and SHA-256
 * hex. The manifest entry is written last, either built from that list or given as raw JSON.
 * Character devices are first written as empty regular files. Once the archive is closed, their
 * central directory records are edited in place. This edit has to come after the close, because
 * the central directory does not exist until then.
 */
#include "CraftedArchive.h"

#include "BackupManifest.h"

#include <QCryptographicHash>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

namespace {

// Reads width bytes at at as little-endian. For example, bytes 34 12 with width 2 build 0x12, then
// 0x1234.
quint32 Little(const QByteArray& bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes[at + i]);
    return value;
}

// Sets the Unix mode kept in the entry's central directory record (the upper half of its external
// attributes) to a character device's.
bool MakeCharacterDevice(const QString& path, const QString& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const QByteArray wanted = name.toUtf8();
    // Steps from one central directory signature to the next, searching past the current one.
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4)) {
        // The name length sits at offset 28 of the record, and the name itself starts at offset
        // 46.
        const int nameLength = static_cast<int>(Little(bytes, at + 28, 2));
        if (bytes.mid(at + 46, nameLength) != wanted)
            continue;
        const quint32 mode = 0020644; // S_IFCHR | 0644
        // 0020644 octal is 0x21A4, so byte 40 gets 0xA4 and byte 41 gets 0x21.
        bytes[at + 40] = static_cast<char>(mode & 0xff);
        bytes[at + 41] = static_cast<char>((mode >> 8) & 0xff);
        file.seek(0);
        // The same number of bytes is written back from the start, so nothing is left over.
        return file.write(bytes) == bytes.size();
    }
    return false;
}

} // namespace

bool WriteCraftedArchive(const QString& path, const std::vector<CraftedEntry>& entries, const QString& version,
                         const QByteArray& manifestJson)
{
    BackupManifest manifest;
    manifest.programVersion = version;
    // A fixed time keeps the generated manifest identical between runs.
    manifest.created = QDateTime(QDate(2025, 9, 1), QTime(8, 0));
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_set_options(writer, "zip:hdrcharset=UTF-8");
    // Once ok is false, later headers and data are skipped by short-circuiting.
    bool ok = archive_write_open_filename(writer, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    const auto add = [&](const QString& name, mode_t type, const QByteArray& bytes, const QString& link) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, type);
        archive_entry_set_perm(entry, 0644);
        if (type == AE_IFLNK)
            archive_entry_set_symlink_utf8(entry, link.toUtf8().constData());
        // Only regular files carry bytes, and every other type is given size zero.
        archive_entry_set_size(entry, type == AE_IFREG ? bytes.size() : 0);
        ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK;
        if (type == AE_IFREG)
            ok = ok && archive_write_data(writer, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
        archive_entry_free(entry);
    };
    for (const CraftedEntry& entry : entries) {
        switch (entry.type) {
        case CraftedEntry::Type::File:
            add(entry.name, AE_IFREG, entry.bytes, {});
            if (entry.name.startsWith(QStringLiteral("data/")))
                manifest.files.push_back({entry.name.mid(5), entry.bytes.size(),
                                          QCryptographicHash::hash(entry.bytes, QCryptographicHash::Sha256).toHex()});
            break;
        case CraftedEntry::Type::Folder:
            add(entry.name, AE_IFDIR, {}, {});
            if (entry.name.startsWith(QStringLiteral("data/")))
                manifest.folders << entry.name.mid(5).chopped(entry.name.endsWith(u'/') ? 1 : 0);
            break;
        case CraftedEntry::Type::SymbolicLink:
            add(entry.name, AE_IFLNK, {}, entry.linkTarget);
            break;
        case CraftedEntry::Type::CharacterDevice:
            // The zip writer makes no special files: written as a file, its mode is changed below.
            add(entry.name, AE_IFREG, {}, {});
            break;
        }
    }
    add(QString::fromLatin1(BackupManifest::kEntryName), AE_IFREG,
        manifestJson.isEmpty() ? manifest.ToJson() : manifestJson, {});
    // The close is evaluated first, so it always runs even after an earlier failure.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    // The file is reopened once per device, and a device whose name has no record makes the result
    // false.
    for (const CraftedEntry& entry : entries) {
        if (entry.type == CraftedEntry::Type::CharacterDevice)
            ok = ok && MakeCharacterDevice(path, entry.name);
    }
    return ok;
}
