/*
 * Reads backup archives in zip format with libarchive. Open scans every entry header, checks that
 * each path stays inside the data folder, reads the manifest, and compares the manifest's folder
 * and file lists, with sizes, against the entries actually present; only after that does the
 * archive count as open. Verify and Extract share ReadFiles, which reopens the file, streams each
 * selected file, and compares its length and SHA-256 digest with the manifest, writing it under a
 * target folder only when one is given. Every pass opens the file again and frees the reader when
 * it returns.
 */
#include "BackupArchive.h"

#include "DiskSync.h"
#include "Utf8Locale.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// 256 KiB, used both as the reader's block size and as the buffer for entry data.
constexpr qint64 kBlock = 256 * 1024;

// Frees the libarchive reader whenever a Reader goes out of scope, so every early return releases
// it.
struct ReaderFree
{
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString ReaderError(archive* reader)
{
    const char* text = archive_error_string(reader);
    // A reader with no error text gives an empty string, which Damaged turns into its message
    // without details.
    return text ? QString::fromLocal8Bit(text) : QString();
}

QString Damaged(const QString& detail)
{
    return detail.isEmpty() ? QStringLiteral("备份文件已损坏，或者不是 Lumora 的备份")
                            : QStringLiteral("备份文件已损坏，或者不是 Lumora 的备份（%1）").arg(detail);
}

// A header read with a warning is read all the same: the warning says that a name is not in the
// locale's character set, and names are taken in UTF-8 here.
int NextHeader(archive* reader, archive_entry** entry)
{
    const int status = archive_read_next_header(reader, entry);
    // Any other status is passed through unchanged: EOF ends the loops normally, and any failure
    // ends them with a status other than EOF, which callers report as damage.
    return status == ARCHIVE_WARN ? ARCHIVE_OK : status;
}

// An empty Reader means failure, with error set; a missing file gets its own message rather than a
// damaged one.
Reader OpenReader(const QString& path, QString& error)
{
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("找不到备份文件“%1”").arg(Shown(path));
        return {};
    }
    Reader reader(archive_read_new());
    // The seekable reader takes the names from the archive's central directory, the list every
    // zip program reads.
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), kBlock) != ARCHIVE_OK) {
        error = Damaged(ReaderError(reader.get()));
        return {};
    }
    return reader;
}

// What CheckEntry finds an entry to be: the manifest at the archive's top level, or a folder or
// file under the data folder.
enum class EntryKind
{
    Manifest,
    Folder,
    File,
};

struct CheckedEntry
{
    EntryKind kind = EntryKind::File;
    QString relative; // to the data folder; empty for data/ itself
};

QString Unsafe(const QString& what, const QString& name)
{
    return QStringLiteral("备份文件里有%1“%2”，为了安全，不能使用这个备份").arg(what, name);
}

// What an entry is, refused when it could write anywhere but under the folder it is unpacked into.
bool CheckEntry(archive_entry* entry, CheckedEntry& checked, QString& error)
{
    // Checked in order: a name must exist; links and special files are refused; absolute paths
    // such as /x, \x or C:x are refused; then each part split on '/' is checked. The manifest must
    // be a regular file whose whole name is its entry name; everything else must begin with the
    // data folder, whose name is removed: kDataFolder/notes/a.mdb becomes File notes/a.mdb.
    const char* utf8 = archive_entry_pathname_utf8(entry);
    if (!utf8 || !*utf8) {
        error = Damaged(QStringLiteral("有无法识别的文件名"));
        return false;
    }
    const QString name = QString::fromUtf8(utf8);
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFLNK || archive_entry_symlink(entry) || archive_entry_hardlink(entry)) {
        error = Unsafe(QStringLiteral("链接"), name);
        return false;
    }
    if (type != AE_IFREG && type != AE_IFDIR) {
        error = Unsafe(QStringLiteral("设备文件或其他特殊文件"), name);
        return false;
    }
    if (name.startsWith(u'/') || name.startsWith(u'\\') || (name.size() >= 2 && name[1] == u':')) {
        error = Unsafe(QStringLiteral("绝对路径"), name);
        return false;
    }
    QStringList parts = name.split(u'/');
    // Only a folder drops the empty part left by a trailing slash, so kDataFolder/sub/ becomes
    // sub; a file whose name ends in '/' keeps that empty part and is refused below.
    if (type == AE_IFDIR && parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    for (const QString& part : parts) {
        // A backslash is a separator to the programs of another system, so "..\" is a way out too.
        if (part == u".." || part.split(u'\\').contains(QStringLiteral(".."))) {
            error = Unsafe(QStringLiteral("指向数据文件夹之外的路径"), name);
            return false;
        }
        const bool control = std::any_of(part.cbegin(), part.cend(), [](QChar c) { return c.unicode() < 0x20; });
        // An empty part (from a//b), '.', any backslash or a control character below 0x20 makes
        // the whole name unacceptable.
        if (part.isEmpty() || part == u"." || part.contains(u'\\') || control) {
            error = Unsafe(QStringLiteral("不合规的路径"), name);
            return false;
        }
    }
    if (type == AE_IFREG && parts.size() == 1 && parts.first() == QLatin1String(BackupManifest::kEntryName)) {
        checked.kind = EntryKind::Manifest;
        return true;
    }
    if (parts.first() != QLatin1String(BackupManifest::kDataFolder)) {
        error = Unsafe(QStringLiteral("不属于数据文件夹的文件"), name);
        return false;
    }
    parts.removeFirst();
    checked.relative = parts.join(u'/');
    checked.kind = type == AE_IFDIR ? EntryKind::Folder : EntryKind::File;
    // A regular file named just the data folder would have no relative path.
    if (checked.kind == EntryKind::File && checked.relative.isEmpty()) {
        error = Unsafe(QStringLiteral("不合规的路径"), name);
        return false;
    }
    return true;
}

} // namespace

BackupArchive::BackupArchive(QString path)
    : m_path(std::move(path))
{
}

BackupArchive::Selection BackupArchive::Everything()
{
    return [](const QString&) { return true; };
}

BackupArchive::Selection BackupArchive::Under(const QString& path)
{
    // Matches the path itself and anything below it, but not a sibling with the same beginning:
    // Under("a") takes a and a/x, not ab.
    return [path](const QString& relative) { return relative == path || relative.startsWith(path + u'/'); };
}

bool BackupArchive::Open(const QString& readingVersion, QString& error)
{
    // Reset first so that a failed Open leaves nothing usable for ReadFiles.
    m_open = false;
    m_fileIndex.clear();
    const Utf8Locale names;
    Reader reader = OpenReader(m_path, error);
    if (!reader)
        return false;

    // An unsafe entry is named only once the manifest is read: an archive of a newer program is
    // refused for its version, which says what to do.
    QString unsafe;
    bool damaged = false;
    std::set<QString> folders;
    std::map<QString, qint64> files;
    QByteArray manifestText;
    bool haveManifest = false;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    // Unsafe entries are skipped but scanning goes on, so the manifest can still be found; only
    // the first problem is kept.
    while ((status = NextHeader(reader.get(), &entry)) == ARCHIVE_OK) {
        CheckedEntry checked;
        QString problem;
        if (!CheckEntry(entry, checked, problem)) {
            if (unsafe.isEmpty())
                unsafe = problem;
            continue;
        }
        switch (checked.kind) {
        case EntryKind::Manifest: {
            const qint64 size = archive_entry_size(entry);
            // A second manifest, or one whose declared size exceeds the limit, is not read; it
            // only marks the archive damaged.
            if (haveManifest || size > BackupManifest::kMaximumSize) {
                damaged = true;
                break;
            }
            haveManifest = true;
            QByteArray block(static_cast<qsizetype>(kBlock), Qt::Uninitialized);
            la_ssize_t read = 0;
            while ((read = archive_read_data(reader.get(), block.data(), static_cast<size_t>(block.size()))) > 0) {
                manifestText.append(block.constData(), read);
                // Checked during reading as well, in case the declared size understated the data.
                if (manifestText.size() > BackupManifest::kMaximumSize)
                    break;
            }
            if (read < 0 || manifestText.size() > BackupManifest::kMaximumSize) {
                error = Damaged(ReaderError(reader.get()));
                return false;
            }
            break;
        }
        case EntryKind::Folder:
            // The data folder itself has an empty path and is not compared; a folder listed twice
            // marks damage.
            if (!checked.relative.isEmpty() && !folders.insert(checked.relative).second)
                damaged = true;
            break;
        case EntryKind::File:
            // A file without a known size, or a path seen twice, marks damage; the recorded size
            // is compared with the manifest below.
            if (!archive_entry_size_is_set(entry) || !files.emplace(checked.relative, archive_entry_size(entry)).second)
                damaged = true;
            break;
        }
    }
    if (status != ARCHIVE_EOF) {
        error = Damaged(ReaderError(reader.get()));
        return false;
    }
    if (!haveManifest) {
        // When no manifest was found but an entry was refused, the refusal is reported, since the
        // manifest itself may have been the refused entry.
        error = unsafe.isEmpty() ? Damaged(QStringLiteral("没有备份清单")) : unsafe;
        return false;
    }
    if (!BackupManifest::FromJson(manifestText, m_manifest, error))
        return false;
    if (m_manifest.IsNewerThan(readingVersion)) {
        error = QStringLiteral("这个备份由较新版本（%1）的 Lumora 制作，这个版本（%2）不能使用它；"
                               "请先把 Lumora 升级到 %1 或更新的版本")
                    .arg(m_manifest.programVersion, readingVersion);
        return false;
    }
    if (!unsafe.isEmpty()) {
        error = unsafe;
        return false;
    }
    // The manifest and the archive must agree in both directions: every listed folder and file
    // (with its size) must be present, and nothing beyond that.
    const std::set<QString> listedFolders(m_manifest.folders.cbegin(), m_manifest.folders.cend());
    std::map<QString, qint64> listedFiles;
    for (const BackupManifest::File& file : m_manifest.files)
        listedFiles.emplace(file.path, file.size);
    if (damaged || listedFolders != folders || listedFiles != files) {
        error = Damaged(QStringLiteral("文件与备份清单不符"));
        return false;
    }
    // Each path maps to its position in manifest.files, which is how ReadFiles finds the size and
    // digest for an entry.
    for (qsizetype i = 0; i < static_cast<qsizetype>(m_manifest.files.size()); ++i)
        m_fileIndex.insert(m_manifest.files[static_cast<size_t>(i)].path, i);
    m_open = true;
    return true;
}

// The total byte count that progress reports against, taken from manifest sizes rather than from
// the archive.
qint64 BackupArchive::SizeOf(const Selection& selection) const
{
    qint64 total = 0;
    for (const BackupManifest::File& file : m_manifest.files) {
        if (selection(file.path))
            total += file.size;
    }
    return total;
}

bool BackupArchive::Verify(const BackupProgress& progress, QString& error)
{
    // An empty target means nothing gets written: every file is only read and hashed.
    return ReadFiles(QString(), Everything(), BackupStep::Verifying, progress, error);
}

bool BackupArchive::Extract(const QString& target, const Selection& selection, const BackupProgress& progress,
                            QString& error)
{
    return ReadFiles(target, selection, BackupStep::Extracting, progress, error);
}

bool BackupArchive::ReadFiles(const QString& target, const Selection& selection, BackupStep step,
                              const BackupProgress& progress, QString& error)
{
    // Cleared at the start of each run, so it only describes the latest call.
    m_cancelled = false;
    if (!m_open) {
        error = Damaged(QString());
        return false;
    }
    const QDir into(target);
    if (!target.isEmpty()) {
        // Folders from the manifest, so that empty ones come back too.
        for (const QString& folder : m_manifest.folders) {
            if (selection(folder) && !into.mkpath(folder)) {
                error = QStringLiteral("无法建立文件夹“%1”").arg(Shown(into.filePath(folder)));
                return false;
            }
        }
    }
    const Utf8Locale names;
    // A fresh reader each pass; the one used by Open has already been freed.
    Reader reader = OpenReader(m_path, error);
    if (!reader)
        return false;
    const qint64 total = SizeOf(selection);
    qint64 done = 0;
    qsizetype filesRead = 0;
    qsizetype filesWanted = 0;
    for (const BackupManifest::File& file : m_manifest.files)
        filesWanted += selection(file.path) ? 1 : 0;
    std::vector<char> block(kBlock);
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = NextHeader(reader.get(), &entry)) == ARCHIVE_OK) {
        CheckedEntry checked;
        // Here any unsafe entry fails the run at once, since its data would be read.
        if (!CheckEntry(entry, checked, error))
            return false;
        if (checked.kind != EntryKind::File || !selection(checked.relative))
            continue;
        // Every file entry must be in the index Open built; an entry missing from it means the
        // archive does not match its manifest.
        const auto found = m_fileIndex.constFind(checked.relative);
        if (found == m_fileIndex.cend()) {
            error = Damaged(QStringLiteral("文件与备份清单不符"));
            return false;
        }
        const BackupManifest::File& listed = m_manifest.files[static_cast<size_t>(found.value())];
        QFile output;
        if (!target.isEmpty()) {
            const QString path = into.filePath(checked.relative);
            if (!into.mkpath(QFileInfo(path).path())) {
                error = QStringLiteral("无法建立文件夹“%1”").arg(Shown(QFileInfo(path).path()));
                return false;
            }
            output.setFileName(path);
            // 0044 tests the group-read and other-read bits: if either is set, the written file is
            // readable by group and others, and otherwise only by its owner.
            const QFileDevice::Permissions permissions = (archive_entry_perm(entry) & 0044)
                ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther
                : QFile::ReadOwner | QFile::WriteOwner;
            // NewOnly makes opening fail on an existing file, so extraction never overwrites; the
            // target must not already hold the selected files.
            if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions)) {
                error = QStringLiteral("无法写入“%1”：%2").arg(Shown(path), output.errorString());
                return false;
            }
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 size = 0;
        la_ssize_t read = 0;
        while ((read = archive_read_data(reader.get(), block.data(), block.size())) > 0) {
            size += read;
            // A file longer than its manifest says is cut off here, before it fills the disk.
            if (size > listed.size) {
                error = Damaged(QStringLiteral("“%1”比清单所记的长").arg(checked.relative));
                return false;
            }
            // Hashed whether or not the data is written, so Verify and Extract check the same
            // digest.
            hash.addData(QByteArrayView(block.data(), read));
            if (output.isOpen() && output.write(block.data(), read) != read) {
                error = QStringLiteral("无法写入“%1”：%2").arg(Shown(output.fileName()), output.errorString());
                return false;
            }
            done += read;
            // Called after each block with the bytes done and the total; returning false cancels
            // the run and marks it cancelled.
            if (progress && !progress(step, done, total)) {
                m_cancelled = true;
                error = QStringLiteral("已取消");
                return false;
            }
        }
        if (read < 0) {
            error = Damaged(QStringLiteral("读取“%1”时出错：%2").arg(checked.relative, ReaderError(reader.get())));
            return false;
        }
        // A file shorter than listed, or with a different digest, fails even though every block
        // has already been written.
        if (size != listed.size || hash.result().toHex() != listed.sha256) {
            error = Damaged(QStringLiteral("“%1”的内容与备份清单不符").arg(checked.relative));
            return false;
        }
        if (output.isOpen()) {
            // Flushed and synced to disk before closing, so a success means the data is stored.
            if (!output.flush() || !DiskSync::File(output.handle())) {
                error = QStringLiteral("无法写入“%1”：%2").arg(Shown(output.fileName()), output.errorString());
                return false;
            }
            output.close();
        }
        ++filesRead;
    }
    if (status != ARCHIVE_EOF) {
        error = Damaged(ReaderError(reader.get()));
        return false;
    }
    // A selected file that the manifest lists but the archive lacks leaves this count short.
    if (filesRead != filesWanted) {
        error = Damaged(QStringLiteral("文件与备份清单不符"));
        return false;
    }
    // A selection without files still answers on its progress once.
    if (progress && total == 0 && !progress(step, 0, 0)) {
        m_cancelled = true;
        error = QStringLiteral("已取消");
        return false;
    }
    return true;
}
