#include "BackupWriter.h"

#include "BackupArchive.h"
#include "BackupManifest.h"
#include "DbConnection.h"
#include "DiskSync.h"
#include "Utf8Locale.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr qint64 kBlock = 256 * 1024;
const QString kCancelled = QStringLiteral("备份已取消");

// Files whose bytes are compressed already: deflating them again costs time and saves nothing.
const QStringList kCompressedSuffixes = {
    QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("gif"),
    QStringLiteral("webp"), QStringLiteral("zip"),  QStringLiteral("rar"),  QStringLiteral("7z"),
    QStringLiteral("gz"),   QStringLiteral("bz2"),  QStringLiteral("xz"),   QStringLiteral("mp3"),
    QStringLiteral("m4a"),  QStringLiteral("aac"),  QStringLiteral("ogg"),  QStringLiteral("mp4"),
    QStringLiteral("m4v"),  QStringLiteral("mov"),  QStringLiteral("avi"),  QStringLiteral("mkv"),
    QStringLiteral("wmv"),  QStringLiteral("flv"),  QStringLiteral("docx"), QStringLiteral("xlsx"),
    QStringLiteral("pptx"), QStringLiteral("odt"),  QStringLiteral("ods"),  QStringLiteral("odp"),
};

// What the engine leaves beside a database file it holds; a copy taken through the engine is whole
// without them, and an old rollback journal restored beside it would be played back over it.
const QStringList kEngineSideSuffixes = {
    QStringLiteral("-journal"),
    QStringLiteral("-wal"),
    QStringLiteral("-shm"),
};

struct SourceFile
{
    QString relative;
    QString absolute;
};

struct Listing
{
    QStringList folders;
    std::vector<SourceFile> files;
};

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool ListFolder(const BackupSource& source, const QString& absolute, const QString& relative,
                std::set<QString>& visited, Listing& listing, QString& error)
{
    const QDir folder(absolute);
    if (!folder.isReadable()) {
        error = QStringLiteral("无法读取文件夹“%1”").arg(QDir::toNativeSeparators(absolute));
        return false;
    }
    const QFileInfoList entries
        = folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (source.IsExcluded(path))
            continue;
        const QString name = relative.isEmpty() ? entry.fileName() : relative + u'/' + entry.fileName();
        if (entry.isDir()) {
            // A link to a folder is taken as the folder, once: a link back into a folder already
            // taken, or into an excluded one, would take it again and again.
            const QString canonical = entry.canonicalFilePath();
            if (canonical.isEmpty() || source.IsExcluded(canonical) || !visited.insert(canonical).second)
                continue;
            listing.folders << name;
            if (!ListFolder(source, path, name, visited, listing, error))
                return false;
        } else if (entry.isFile()) {
            listing.files.push_back({name, path});
        }
        // Left out: a link that leads nowhere, pipes, sockets and devices. They hold no data of the
        // teacher's, and reading a pipe would wait for ever.
    }
    return true;
}

struct WriterFree
{
    void operator()(archive* writer) const { archive_write_free(writer); }
};
using Writer = std::unique_ptr<archive, WriterFree>;

struct EntryFree
{
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};
using Entry = std::unique_ptr<archive_entry, EntryFree>;

QString ArchiveError(archive* writer)
{
    const char* text = archive_error_string(writer);
    return QStringLiteral("写入备份文件时出错（%1）").arg(text ? QString::fromLocal8Bit(text) : SystemError());
}

// A database file held for the time it is copied.
struct HeldDatabase
{
    DbConnection connection;
    std::unique_ptr<QLockFile> sideLock;
    bool byEngine = false;
};

// Holds the file through the engine; a file the engine does not open (an earlier version's file
// not converted, a damaged one, one keyed otherwise than the setting says) is copied as it is under
// its side lock alone, which keeps the program's own connections off it. Answers false when someone
// holds it.
bool Hold(const QString& path, const QString& key, HeldDatabase& held, QString& error)
{
    if (held.connection.OpenDatabaseFile(path, key, !key.isEmpty())) {
        held.byEngine = true;
        return true;
    }
    held.sideLock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    if (held.sideLock->tryLock(0))
        return true;
    error = QStringLiteral("数据库文件“%1”正在使用中，无法备份：%2")
                .arg(QDir::toNativeSeparators(path), held.connection.LastErrorText());
    return false;
}

class ArchiveFile
{
public:
    ~ArchiveFile()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    bool Create(const QString& path, QString& error)
    {
        m_descriptor
            = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (m_descriptor < 0) {
            error = QStringLiteral("无法建立备份文件“%1”：%2").arg(QDir::toNativeSeparators(path), SystemError());
            return false;
        }
        // An existing file keeps its mode when truncated: it is the owner's alone all the same.
        ::fchmod(m_descriptor, S_IRUSR | S_IWUSR);
        return true;
    }

    int Descriptor() const { return m_descriptor; }

    bool SyncAndClose(QString& error)
    {
        const bool synced = DiskSync::File(m_descriptor);
        const bool closed = ::close(m_descriptor) == 0;
        m_descriptor = -1;
        if (!synced || !closed) {
            error = QStringLiteral("备份文件没能完整写到磁盘上：%1").arg(SystemError());
            return false;
        }
        return true;
    }

private:
    int m_descriptor = -1;
};

class ArchiveBuilder
{
public:
    ArchiveBuilder(const BackupProgress& progress, qint64 total)
        : m_progress(progress)
        , m_total(total)
        , m_buffer(kBlock)
    {
    }

    bool Open(int descriptor, QString& error)
    {
        m_writer.reset(archive_write_new());
        // Names in UTF-8, marked so in each entry, whatever the locale the program runs in.
        if (archive_write_set_format_zip(m_writer.get()) != ARCHIVE_OK
            || archive_write_set_options(m_writer.get(), "zip:hdrcharset=UTF-8") != ARCHIVE_OK
            || archive_write_open_fd(m_writer.get(), descriptor) != ARCHIVE_OK) {
            error = ArchiveError(m_writer.get());
            return false;
        }
        return true;
    }

    bool AddFolder(const QString& name, QString& error)
    {
        Entry entry(archive_entry_new());
        archive_entry_set_pathname_utf8(entry.get(), (name + u'/').toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        archive_entry_set_perm(entry.get(), 0755);
        if (archive_write_header(m_writer.get(), entry.get()) != ARCHIVE_OK) {
            error = ArchiveError(m_writer.get());
            return false;
        }
        return true;
    }

    // Copies the file into the archive under name; answers its size and SHA-256.
    bool AddFile(const QString& name, const QString& path, BackupManifest::File& described, QString& error)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("无法读取“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString());
            return false;
        }
        const QFileInfo info(path);
        const qint64 size = file.size();
        const bool compressed = kCompressedSuffixes.contains(info.suffix().toLower());
        const int chosen = compressed ? archive_write_zip_set_compression_store(m_writer.get())
                                      : archive_write_zip_set_compression_deflate(m_writer.get());
        Entry entry(archive_entry_new());
        archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), size);
        // Only the owner's bits and the others' read bit matter here: a secret file stays its
        // owner's alone when restored.
        archive_entry_set_perm(entry.get(), info.permissions().testFlag(QFile::ReadOther) ? 0644 : 0600);
        archive_entry_set_mtime(entry.get(), info.lastModified().toSecsSinceEpoch(), 0);
        if (chosen != ARCHIVE_OK || archive_write_header(m_writer.get(), entry.get()) != ARCHIVE_OK) {
            error = ArchiveError(m_writer.get());
            return false;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 copied = 0;
        while (true) {
            const qint64 read = file.read(m_buffer.data(), kBlock);
            if (read < 0) {
                error = QStringLiteral("无法读取“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString());
                return false;
            }
            if (read == 0)
                break;
            if (copied + read > size)
                break;
            hash.addData(QByteArrayView(m_buffer.data(), read));
            if (archive_write_data(m_writer.get(), m_buffer.data(), static_cast<size_t>(read)) != read) {
                error = ArchiveError(m_writer.get());
                return false;
            }
            copied += read;
            m_done += read;
            if (m_progress && !m_progress(BackupStep::Copying, m_done, m_total)) {
                error = kCancelled;
                return false;
            }
        }
        if (copied != size || !file.atEnd()) {
            error = QStringLiteral("“%1”在备份时发生了变化，请再备份一次").arg(QDir::toNativeSeparators(path));
            return false;
        }
        if (archive_write_finish_entry(m_writer.get()) != ARCHIVE_OK) {
            error = ArchiveError(m_writer.get());
            return false;
        }
        described.size = size;
        described.sha256 = hash.result().toHex();
        return true;
    }

    bool AddManifest(const QByteArray& json, QString& error)
    {
        archive_write_zip_set_compression_deflate(m_writer.get());
        Entry entry(archive_entry_new());
        archive_entry_set_pathname_utf8(entry.get(), BackupManifest::kEntryName);
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), json.size());
        archive_entry_set_perm(entry.get(), 0644);
        if (archive_write_header(m_writer.get(), entry.get()) != ARCHIVE_OK
            || archive_write_data(m_writer.get(), json.constData(), static_cast<size_t>(json.size())) != json.size()) {
            error = ArchiveError(m_writer.get());
            return false;
        }
        return true;
    }

    bool Close(QString& error)
    {
        // Writes the central directory; without it the archive is no archive.
        if (archive_write_close(m_writer.get()) != ARCHIVE_OK) {
            error = ArchiveError(m_writer.get());
            return false;
        }
        return true;
    }

private:
    Writer m_writer;
    const BackupProgress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    std::vector<char> m_buffer;
};

} // namespace

BackupWriter::BackupWriter(BackupSource source)
    : m_source(std::move(source))
{
    m_source.root = QDir::cleanPath(QDir(m_source.root).absolutePath());
    QHash<QString, QString> databases;
    for (auto it = m_source.databases.cbegin(); it != m_source.databases.cend(); ++it)
        databases.insert(QDir::cleanPath(it.key()), it.value());
    m_source.databases = databases;
}

QString BackupWriter::UnfinishedPath(const QString& archivePath)
{
    const QFileInfo info(archivePath);
    return info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".unfinished"));
}

bool BackupWriter::Write(const QString& archivePath, const QString& programVersion, const QDateTime& created,
                         const BackupProgress& progress, QString& error)
{
    m_fileCount = 0;
    m_byteCount = 0;
    m_cancelled = false;
    const QString target = QDir::cleanPath(QFileInfo(archivePath).absoluteFilePath());
    const QString unfinished = UnfinishedPath(target);
    // An archive written into the data folder must not take itself in.
    BackupSource source = m_source;
    source.excludedFiles << target << unfinished;

    if (!QFileInfo(m_source.root).isDir()) {
        error = QStringLiteral("找不到数据文件夹“%1”").arg(QDir::toNativeSeparators(m_source.root));
        return false;
    }
    Listing listing;
    std::set<QString> visited = {QFileInfo(m_source.root).canonicalFilePath()};
    if (!ListFolder(source, m_source.root, QString(), visited, listing, error))
        return false;
    qint64 total = 0;
    for (const SourceFile& file : listing.files)
        total += QFileInfo(file.absolute).size();

    ArchiveFile output;
    if (!output.Create(unfinished, error))
        return false;
    const auto fail = [&] {
        // Silent: the failure itself is reported; the unfinished name is never taken for a backup.
        QFile::remove(unfinished);
        m_cancelled = error == kCancelled;
        return false;
    };

    BackupManifest manifest;
    manifest.programVersion = programVersion;
    manifest.created = created;
    manifest.folders = listing.folders;
    {
        const Utf8Locale names;
        ArchiveBuilder builder(progress, total);
        if (!builder.Open(output.Descriptor(), error))
            return fail();
        const QString data = QString::fromLatin1(BackupManifest::kDataFolder) + u'/';
        for (const QString& folder : listing.folders) {
            if (!builder.AddFolder(data + folder, error))
                return fail();
        }
        std::set<QString> heldByEngine;
        for (const SourceFile& file : listing.files) {
            const bool engineSide
                = std::any_of(kEngineSideSuffixes.cbegin(), kEngineSideSuffixes.cend(), [&](const QString& suffix) {
                      return file.absolute.endsWith(suffix) && heldByEngine.count(file.absolute.chopped(suffix.size()));
                  });
            if (engineSide)
                continue;
            HeldDatabase held;
            const auto database = m_source.databases.constFind(file.absolute);
            if (database != m_source.databases.cend()) {
                if (!Hold(file.absolute, database.value(), held, error))
                    return fail();
                if (held.byEngine)
                    heldByEngine.insert(file.absolute);
            }
            BackupManifest::File described;
            described.path = file.relative;
            if (!builder.AddFile(data + file.relative, file.absolute, described, error))
                return fail();
            m_byteCount += described.size;
            manifest.files.push_back(std::move(described));
        }
        if (!builder.AddManifest(manifest.ToJson(), error) || !builder.Close(error))
            return fail();
    }
    if (!output.SyncAndClose(error))
        return fail();

    BackupArchive written(unfinished);
    QString problem;
    if (!written.Open(programVersion, problem) || !written.Verify(progress, problem)) {
        error = written.Cancelled() ? kCancelled : QStringLiteral("备份写完后读回检查没有通过：%1").arg(problem);
        return fail();
    }
    if (::rename(QFile::encodeName(unfinished).constData(), QFile::encodeName(target).constData()) != 0) {
        error = QStringLiteral("无法把备份文件命名为“%1”：%2").arg(QDir::toNativeSeparators(target), SystemError());
        return fail();
    }
    // The archive is complete under its name; a folder entry that does not reach the disk at once only
    // delays when a power cut could no longer take it.
    DiskSync::Folder(QFileInfo(target).absolutePath());
    m_fileCount = static_cast<int>(manifest.files.size());
    return true;
}
