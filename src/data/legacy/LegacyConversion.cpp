#include "LegacyConversion.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "JetFile.h"
#include "Statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace LegacyConversion {

namespace {

constexpr qint64 kChunk = 1 << 20;
// Rows between two progress reports.
constexpr qint64 kReportEvery = 256;

bool SameBytes(const QString& one, const QString& other)
{
    QFile a(one), b(other);
    if (a.size() != b.size() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    while (!a.atEnd()) {
        if (a.read(kChunk) != b.read(kChunk))
            return false;
    }
    return true;
}

// Copies the file's bytes to target through a file beside it, on the disk before it is renamed
// into place: target is complete or absent.
bool CopyDurably(const QString& source, const QString& target, QString& error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("无法读取：%1").arg(in.errorString());
        return false;
    }
    const QString partial = target + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("无法写入备份“%1”：%2").arg(QDir::toNativeSeparators(partial), out.errorString());
        return false;
    }
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    ok = ok && in.error() == QFileDevice::NoError && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (ok && std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
        ok = false;
    if (!ok) {
        error = QStringLiteral("无法写入备份“%1”").arg(QDir::toNativeSeparators(target));
        QFile::remove(partial);
    }
    return ok;
}

// Keeps the file's bytes at backupPath: there already, or copied now. Another file already there
// is never overwritten; the copy then goes beside it, numbered.
bool KeepBackup(const QString& source, const QString& backupPath, QString& error)
{
    const QFileInfo wanted(backupPath);
    QString candidate = backupPath;
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        if (SameBytes(source, candidate))
            return true;
        candidate = QStringLiteral("%1/%2 (%3).%4").arg(wanted.path(), wanted.completeBaseName()).arg(n).arg(wanted.suffix());
    }
    if (!QDir().mkpath(wanted.path())) {
        error = QStringLiteral("无法建立备份目录“%1”").arg(QDir::toNativeSeparators(wanted.path()));
        return false;
    }
    return CopyDurably(source, candidate, error);
}

QString CreateStatement(const JetFile::Table& table)
{
    QStringList definitions;
    for (const JetFile::Column& column : table.columns)
        definitions << Bracketed(column.name) + u' ' + column.type;
    return QStringLiteral("create table %1 (%2)").arg(Bracketed(table.name), definitions.join(u", "));
}

// Names go into statements in brackets, which cannot hold a "]"; Access refuses such names too.
bool CheckNames(const std::vector<JetFile::Table>& tables, QString& error)
{
    for (const JetFile::Table& table : tables) {
        if (table.name.contains(u']')) {
            error = QStringLiteral("表名“%1”含有“]”").arg(table.name);
            return false;
        }
        for (const JetFile::Column& column : table.columns) {
            if (column.name.contains(u']')) {
                error = QStringLiteral("“%1”表的字段名“%2”含有“]”").arg(table.name, column.name);
                return false;
            }
        }
    }
    return true;
}

} // namespace

QString BackupDirectory(const QString& root)
{
    return QDir::cleanPath(root) + QStringLiteral("/legacy-backup");
}

QList<DatabaseFile> PendingFiles(const QList<DatabaseFile>& files)
{
    QList<DatabaseFile> pending;
    for (const DatabaseFile& file : files) {
        if (JetFile::IsJetFile(file.path))
            pending << file;
    }
    return pending;
}

bool ConvertFile(const QString& source, const QString& target, const QString& password, const QString& shownName,
                 const Progress& progress, int& tables, qint64& rows, QString& error)
{
    tables = 0;
    rows = 0;
    error.clear();
    JetFile jet;
    std::vector<JetFile::Table> definitions;
    if (!jet.Open(source, error) || !jet.ReadTables(definitions, error) || !CheckNames(definitions, error))
        return false;
    return BuildDatabaseFile(target, password, [&](DbConnection& connection, QString& reason) {
        DbRecordset inserter;
        inserter.Bind(connection);
        for (const JetFile::Table& table : definitions) {
            if (!connection.Execute(CreateStatement(table))) {
                reason = QStringLiteral("无法建立“%1”表：%2").arg(table.name, connection.LastErrorText());
                return false;
            }
            if (!progress(shownName, table.name, 0, table.rowCount))
                return false;
            const QString insert = QStringLiteral("insert into %1 values (%2)")
                                       .arg(Bracketed(table.name),
                                            QStringList(static_cast<qsizetype>(table.columns.size()), QStringLiteral("?"))
                                                .join(u','));
            qint64 done = 0;
            QString readError;
            const bool read = jet.ReadRows(
                table,
                [&](const QVariantList& values) {
                    // A statement that gives no rows leaves the record set closed; its outcome is the error text.
                    inserter.Open(insert, values);
                    if (const QString refused = connection.LastErrorText(); !refused.isEmpty()) {
                        reason = QStringLiteral("“%1”表的第 %2 条记录没能写入：%3").arg(table.name).arg(done + 1).arg(refused);
                        return false;
                    }
                    ++done;
                    return done % kReportEvery != 0 || progress(shownName, table.name, done, table.rowCount);
                },
                readError);
            if (!read) {
                if (reason.isEmpty())
                    reason = readError;
                return false;
            }
            ++tables;
            rows += done;
            if (!progress(shownName, table.name, done, table.rowCount))
                return false;
        }
        return true;
    }, error);
}

Summary ConvertFiles(const QString& root, const QList<DatabaseFile>& files, const Progress& progress)
{
    Summary summary;
    summary.backupDirectory = BackupDirectory(root);
    const QDir rootDirectory(root);
    for (const DatabaseFile& file : files) {
        const QString relative = rootDirectory.relativeFilePath(file.path);
        QString error;
        int tables = 0;
        qint64 rows = 0;
        if (KeepBackup(file.path, summary.backupDirectory + u'/' + relative, error)
            && ConvertFile(file.path, file.path, file.password, relative, progress, tables, rows, error)) {
            ++summary.files;
            summary.tables += tables;
            summary.rows += rows;
            continue;
        }
        if (error.isEmpty()) {
            summary.cancelled = true;
            break;
        }
        summary.failures << QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(relative), error);
    }
    return summary;
}

} // namespace LegacyConversion
