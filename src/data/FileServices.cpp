/*
 * Handles file-level work that sits below the database layer. It reads the blank database image
 * built into the program, creates chains of directories, and writes or copies files so that the
 * target is replaced by a single rename. It also narrows file permissions and lists a file's
 * tables through a DatabaseSession and raw SQLite statements. The functions share no state, and
 * any of them may be called first. Each one that can fail answers false and, when given an error
 * pointer, puts the reason there.
 */
#include "FileServices.h"

#include "ConnectionString.h"
#include "DatabaseSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Defined before the SQLCipher header is included, so that the header's codec and key declarations
// are visible.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Resources of a static library are registered by hand: nothing else would pull them in.
static void InitDataResources()
{
    // The function-local static runs Q_INIT_RESOURCE once per process, however often BlankDatabase
    // is called, and its initialization is thread-safe.
    static const bool once = [] {
        Q_INIT_RESOURCE(data);
        return true;
    }();
    Q_UNUSED(once)
}

namespace FileServices {

QByteArray BlankDatabase()
{
    InitDataResources();
    QFile resource(QStringLiteral(":/data/BlankDatabase.sqlite"));
    // A resource that cannot be opened gives an empty array, and CreateBlankDatabase treats that
    // as a failure.
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}

bool IsDirectory(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool CreateDirectoryPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The trailing slash makes the loop also visit the full path: "a/b/c" becomes "a/b/c/", and
    // the loop checks "a", "a/b" and "a/b/c" in turn. A leading "/" gives an empty first prefix,
    // which is skipped.
    QString walk = QDir::fromNativeSeparators(path);
    if (!walk.endsWith(u'/'))
        walk += u'/';
    for (qsizetype slash = walk.indexOf(u'/'); slash >= 0; slash = walk.indexOf(u'/', slash + 1)) {
        const QString prefix = walk.left(slash);
        if (prefix.isEmpty())
            continue; // the root
#ifdef Q_OS_WIN
        if (prefix.endsWith(u':'))
            continue; // a bare drive
#endif
        const QFileInfo info(prefix);
        if (info.isDir())
            continue;
        if (info.exists())
            return false; // a file stands where the directory should be
        // mkdir can fail because another process made the directory in between, so a directory
        // that exists afterwards still counts as success.
        if (!QDir().mkdir(prefix) && !QFileInfo(prefix).isDir())
            return false;
    }
    return true;
}

bool CreateBlankDatabase(const QString& path, QString* error)
{
    const QByteArray image = BlankDatabase();
    QSaveFile file(path);
    // Without a direct-write fallback, QSaveFile never writes into the target itself, so the path
    // ends up as either the whole image or its old contents.
    file.setDirectWriteFallback(false);
    if (image.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法建立数据库文件“%1”：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool CopyFileReplacing(const QString& source, const QString& target, QString* error, bool ownerOnly)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return fail(input.errorString());
    const QFileInfo targetInfo(target);
    // For target "/d/x.db" the partial file is "/d/.x.db.part", in the same directory, so the
    // later rename does not cross file systems.
    QFile partial(targetInfo.path() + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".part"));
    if (!partial.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(partial.errorString());
    // Permissions are narrowed before any byte is written, so the copied contents are never
    // readable by others.
    if (ownerOnly && !partial.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        const QString reason = partial.errorString();
        partial.remove();
        return fail(reason);
    }
    while (!input.atEnd()) {
        // Blocks of 1 MiB keep memory bounded. An empty read counts as a failure only when the
        // device reports an error.
        const QByteArray block = input.read(1 << 20);
        if (block.isEmpty() && input.error() != QFileDevice::NoError) {
            partial.remove();
            return fail(input.errorString());
        }
        if (partial.write(block) != block.size()) {
            const QString reason = partial.errorString();
            partial.remove();
            return fail(reason);
        }
    }
    // flush hands Qt's buffer to the system, and fsync puts it on the disk before the rename makes
    // the copy visible as target.
    if (!partial.flush() || ::fsync(partial.handle()) != 0) {
        const QString reason = partial.errorString();
        partial.remove();
        return fail(reason);
    }
    partial.close();
    // A rename over the old file replaces it in one step.
    if (std::rename(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        // The reason is taken from errno before remove runs, because remove could overwrite errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        partial.remove();
        return fail(reason);
    }
    return true;
}

bool RestrictToOwner(const QString& path, QString* error)
{
    QFile file(path);
    // A missing file counts as success; only a failed permission change on an existing file
    // answers false.
    if (!file.exists() || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return true;
    if (error)
        *error = QStringLiteral("无法把“%1”设为只有本用户可以读写：%2").arg(path, file.errorString());
    return false;
}

bool ListTables(const QString& path, const QString& password, bool withPassword, QStringList& tables, QString* error)
{
    // Cleared first, so every failure path leaves an empty list.
    tables.clear();
    const QString connectionString = ConnectionString::ForCatalog(path, password, withPassword);
    // An empty connection string means ForCatalog did not accept the path.
    if (connectionString.isEmpty()) {
        if (error)
            *error = QStringLiteral("“%1”不是数据库文件的扩展名（应为 mdb 或 accdb）").arg(path);
        return false;
    }
    DatabaseSession session;
    if (!session.Open(connectionString)) {
        if (error)
            *error = session.LastError();
        return false;
    }
    sqlite3_stmt* statement
        = session.Prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"), {});
    if (!statement) {
        if (error)
            *error = session.LastError();
        return false;
    }
    // Stepping stops at the first result that is not a row.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The byte count gives the length, and the prefixes are compared on the UTF-8 bytes before
        // the name is decoded.
        const QByteArray name(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                              sqlite3_column_bytes(statement, 0));
        if (name.startsWith("MSys") || name.startsWith("sqlite_"))
            continue;
        tables << QString::fromUtf8(name);
    }
    sqlite3_finalize(statement);
    return true;
}

} // namespace FileServices
