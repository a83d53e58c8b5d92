#include "LegacyConversion.h"

#include "BuildDatabaseFile.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "FileServices.h"
#include "JetFile.h"
#include "SqlName.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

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

// Keeps the file's bytes at backupPath: there already, or copied now. Another file already there
// is never overwritten; the copy then goes beside it, numbered. The backup of a file that is keyed
// once converted (user.mdb, whose earlier form keeps passwords in plain text) is its owner's alone.
bool KeepBackup(const QString& source, const QString& backupPath, bool ownerOnly, QString& error)
{
    const QFileInfo wanted(backupPath);
    QString candidate = backupPath;
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        if (SameBytes(source, candidate))
            return !ownerOnly || FileServices::RestrictToOwner(candidate, &error);
        candidate
            = QStringLiteral("%1/%2 (%3).%4").arg(wanted.path(), wanted.completeBaseName()).arg(n).arg(wanted.suffix());
    }
    if (!QDir().mkpath(wanted.path())) {
        error = QStringLiteral("无法建立备份目录“%1”").arg(QDir::toNativeSeparators(wanted.path()));
        return false;
    }
    QString reason;
    if (FileServices::CopyFileReplacing(source, candidate, &reason, ownerOnly))
        return true;
    error = QStringLiteral("无法写入备份“%1”：%2").arg(QDir::toNativeSeparators(candidate), reason);
    return false;
}

QString CreateStatement(const JetFile::Table& table)
{
    QStringList definitions;
    for (const JetFile::Column& column : table.columns)
        definitions << SqlName::Known(column.name).InStatement() + u' ' + column.type;
    return QStringLiteral("create table %1 (%2)")
        .arg(SqlName::Known(table.name).InStatement(), definitions.join(u", "));
}

// Names go into statements as checked names: not empty and without "]", which Access refuses too.
bool CheckNames(const std::vector<JetFile::Table>& tables, QString& error)
{
    for (const JetFile::Table& table : tables) {
        if (const Result<SqlName> name = SqlName::Checked(table.name); !name) {
            error = QStringLiteral("表") + name.Error();
            return false;
        }
        for (const JetFile::Column& column : table.columns) {
            if (const Result<SqlName> name = SqlName::Checked(column.name); !name) {
                error = QStringLiteral("“%1”表的字段%2").arg(table.name, name.Error());
                return false;
            }
        }
    }
    return true;
}

// How far the copying of a table is: the table, and rows done of rows in it.
using Report = std::function<void(const QString& table, qint64 rowsDone, qint64 rowsInTable)>;

// Creates the table in the open database and copies every row into it, in stored order. Answers
// false with the reason. Rows the table's definition counts otherwise are named in notes.
bool CopyTable(JetFile& jet, const JetFile::Table& table, DbConnection& connection, const Report& report,
               qint64& copied, QStringList& notes, QString& error)
{
    if (!connection.Execute(CreateStatement(table))) {
        error = QStringLiteral("无法建立“%1”表：%2").arg(table.name, connection.LastErrorText());
        return false;
    }
    report(table.name, 0, table.rowCount);
    const QStringList placeholders(static_cast<qsizetype>(table.columns.size()), QStringLiteral("?"));
    const QString insert = QStringLiteral("insert into %1 values (%2)")
                               .arg(SqlName::Known(table.name).InStatement(), placeholders.join(u','));
    DbRecordset inserter;
    inserter.Bind(connection);
    QString readError;
    const bool read = jet.ReadRows(
        table,
        [&](const QVariantList& values) {
            // A statement that gives no rows leaves the record set closed; its outcome is the error text.
            static_cast<void>(inserter.Open(insert, values));
            if (const QString refused = connection.LastErrorText(); !refused.isEmpty()) {
                error = QStringLiteral("“%1”表的第 %2 条记录没能写入：%3").arg(table.name).arg(copied + 1).arg(refused);
                return false;
            }
            // The definition's count may be short of the rows there are.
            if (++copied % kReportEvery == 0)
                report(table.name, copied, std::max(copied, table.rowCount));
            return true;
        },
        readError);
    if (!read) {
        if (error.isEmpty())
            error = readError;
        return false;
    }
    if (copied != table.rowCount) {
        notes << QStringLiteral("“%1”表的定义记有 %2 条记录，实际读出并转换了 %3 条")
                     .arg(table.name)
                     .arg(table.rowCount)
                     .arg(copied);
    }
    report(table.name, copied, copied);
    return true;
}

// Converts the Access file in place: a new database file of our own, keyed with the file's
// password when it has one, holding every user table with its columns and every row in stored
// order, takes the file's name once complete. All or nothing: answers false with the reason, and
// then the file is as it was. What the person should know of a converted file is in notes.
bool ConvertFile(const DatabaseFile& file, const Report& report, int& tables, qint64& rows, QStringList& notes,
                 QString& error)
{
    JetFile jet;
    std::vector<JetFile::Table> definitions;
    if (!jet.Open(file.path, error) || !jet.ReadTables(definitions, error) || !CheckNames(definitions, error))
        return false;
    const auto copyTables = [&](DbConnection& connection) -> Outcome {
        for (const JetFile::Table& table : definitions) {
            qint64 copied = 0;
            QString reason;
            if (!CopyTable(jet, table, connection, report, copied, notes, reason))
                return Failure {reason};
            ++tables;
            rows += copied;
        }
        return {};
    };
    const Outcome built = BuildDatabaseFile(file.path, file.password, copyTables);
    error = built.Error();
    return built.Ok();
}

// What a converting child process tells its parent, one line per message, texts percent-encoded:
// "P table done total" while it works, then "N note" for each note and "T tables rows" when the
// file is converted, or "E error" when it is not.
QByteArray Encoded(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}

QString Decoded(const QByteArray& field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

void SendLine(int fd, const QList<QByteArray>& fields)
{
    const QByteArray line = fields.join('\t') + '\n';
    for (qsizetype written = 0; written < line.size();) {
        const ssize_t n = ::write(fd, line.constData() + written, static_cast<size_t>(line.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += n;
    }
}

// The child's side: converts the file and says how it went; never returns.
[[noreturn]] void ConvertAsChild(int fd, const DatabaseFile& file)
{
    // libmdb's warnings about a damaged file go nowhere: the reason reaches the person instead.
    if (const int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0)
        ::dup2(quiet, STDERR_FILENO);
    int tables = 0;
    qint64 rows = 0;
    QStringList notes;
    QString error;
    const bool converted = ConvertFile(
        file,
        [fd](const QString& table, qint64 done, qint64 total) {
            SendLine(fd, {"P", Encoded(table), QByteArray::number(done), QByteArray::number(total)});
        },
        tables, rows, notes, error);
    if (converted) {
        for (const QString& note : notes)
            SendLine(fd, {"N", Encoded(note)});
        SendLine(fd, {"T", QByteArray::number(tables), QByteArray::number(rows)});
    } else
        SendLine(fd, {"E", Encoded(error)});
    ::_exit(converted ? 0 : 1);
}

// What the child has said so far: where it is, and at the end whether the file was converted.
struct ChildReport
{
    QString table;
    qint64 done = 0;
    qint64 total = 0;
    std::optional<bool> converted;
    int tables = 0;
    qint64 rows = 0;
    QStringList notes;
    QString error;
};

// Takes the complete lines out of what the child sent.
void ReadMessages(QByteArray& received, ChildReport& report)
{
    for (qsizetype end = received.indexOf('\n'); end >= 0; end = received.indexOf('\n')) {
        const QList<QByteArray> fields = received.left(end).split('\t');
        received.remove(0, end + 1);
        if (fields.value(0) == "P" && fields.size() == 4) {
            report.table = Decoded(fields[1]);
            report.done = fields[2].toLongLong();
            report.total = fields[3].toLongLong();
        } else if (fields.value(0) == "N" && fields.size() == 2) {
            report.notes << Decoded(fields[1]);
        } else if (fields.value(0) == "T" && fields.size() == 3) {
            report.tables = fields[1].toInt();
            report.rows = fields[2].toLongLong();
            report.converted = true;
        } else if (fields.value(0) == "E" && fields.size() == 2) {
            report.error = Decoded(fields[1]);
            report.converted = false;
        }
    }
}

// What became of one file. Neither converted nor cancelled: failed, for the reason in error. A
// file the child finished just as the person cancelled counts as converted, with cancelled set.
struct FileResult
{
    bool converted = false;
    bool cancelled = false;
    int tables = 0;
    qint64 rows = 0;
    QStringList notes;
    QString error;
};

FileResult Failure(const QString& error)
{
    FileResult result;
    result.error = error;
    return result;
}

// Converts the file in a child process while this one shows its progress (also while the child
// is silent, so that the person can cancel a hung reading).
FileResult ConvertInChildProcess(const DatabaseFile& file, const QString& shownName, const Progress& progress,
                                 std::chrono::milliseconds patience)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return Failure(QStringLiteral("无法开始转换（%1）").arg(QString::fromLocal8Bit(std::strerror(errno))));
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The child dies with its parent: a conversion left running could rename its file over
        // the one the next start is building.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(2);
        ConvertAsChild(channel[1], file);
    }
    ::close(channel[1]);
    if (child < 0) {
        ::close(channel[0]);
        return Failure(QStringLiteral("无法开始转换（%1）").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }

    ChildReport report;
    FileResult result;
    bool stopped = false;
    QByteArray received;
    QElapsedTimer silence;
    silence.start();
    for (bool open = true; open && !stopped;) {
        pollfd ready {channel[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0) {
            char chunk[4096];
            const ssize_t n = ::read(channel[0], chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            open = n > 0;
            received.append(chunk, n > 0 ? n : 0);
            silence.restart();
        }
        ReadMessages(received, report);
        if (open && !progress(shownName, report.table, report.done, report.total)) {
            result.cancelled = stopped = true;
        } else if (open && std::chrono::milliseconds(silence.elapsed()) > patience) {
            result.error = QStringLiteral("读取时超过 %1 秒没有进展，文件可能已经损坏").arg(patience.count() / 1000.0);
            stopped = true;
        }
    }
    if (stopped)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // What the child said before it was stopped.
    for (char chunk[4096];;) {
        const ssize_t n = ::read(channel[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        received.append(chunk, n);
    }
    ::close(channel[0]);
    ReadMessages(received, report);

    result.converted = report.converted.value_or(false);
    if (result.converted) {
        result.tables = report.tables;
        result.rows = report.rows;
        result.notes = report.notes;
        return result;
    }
    // What a stopped child was building.
    const QString building = file.path + QStringLiteral(".building.mdb");
    // Silent: the conversion's own outcome is reported; a leftover is removed before the next build.
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral(".lock"), QString()})
        QFile::remove(building + suffix);
    if (result.error.isEmpty())
        result.error = report.error;
    if (result.error.isEmpty()) {
        result.error = WIFSIGNALED(status)
            ? QStringLiteral("读取时出错（信号 %1），文件可能已经损坏").arg(WTERMSIG(status))
            : QStringLiteral("读取时出错，文件可能已经损坏");
    }
    return result;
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

Summary ConvertFiles(const QString& root, const QList<DatabaseFile>& files, const Progress& progress,
                     std::chrono::milliseconds patience)
{
    Summary summary;
    summary.backupDirectory = BackupDirectory(root);
    const QDir rootDirectory(root);
    for (const DatabaseFile& file : files) {
        const QString relative = rootDirectory.relativeFilePath(file.path);
        QString backupError;
        const FileResult result
            = KeepBackup(file.path, summary.backupDirectory + u'/' + relative, !file.password.isEmpty(), backupError)
            ? ConvertInChildProcess(file, relative, progress, patience)
            : Failure(backupError);
        if (result.converted) {
            ++summary.files;
            summary.tables += result.tables;
            summary.rows += result.rows;
            for (const QString& note : result.notes)
                summary.notes << QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(relative), note);
        } else if (!result.cancelled) {
            summary.failures << QStringLiteral("%1：%2").arg(QDir::toNativeSeparators(relative), result.error);
        }
        if (result.cancelled) {
            summary.cancelled = true;
            break;
        }
    }
    return summary;
}

} // namespace LegacyConversion
