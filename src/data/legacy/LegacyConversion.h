#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// Converting the Access files of the earlier Windows version into the program's own database
// files. Those files sit where the program keeps its own, under the same names; each one is
// converted once, and the original bytes are kept under R/legacy-backup.
namespace LegacyConversion {

// A database file the program keeps under R.
struct DatabaseFile
{
    QString path;
    QString password; // the key the converted file gets; empty for none
};

// Where the conversion is: the file (relative to R), the table, and rows done of rows in the
// table. Answers false when the person cancelled.
using Progress = std::function<bool(const QString& file, const QString& table, qint64 rowsDone, qint64 rowsInTable)>;

struct Summary
{
    int files = 0; // converted
    int tables = 0;
    qint64 rows = 0;
    QStringList failures; // "file (relative to R): reason", for each file left as it was
    // "file (relative to R): note", for what the person should know of a converted file: a
    // table whose definition counts other rows than it holds (Access keeps that count loosely).
    QStringList notes;
    bool cancelled = false; // the files not converted yet are converted at the next start
    QString backupDirectory;
};

// The backups: R/legacy-backup.
QString BackupDirectory(const QString& root);

// The files among the given ones that are Access files waiting to be converted.
QList<DatabaseFile> PendingFiles(const QList<DatabaseFile>& files);

// How long the reading of a file may show no progress at all before it is given up as hung.
inline constexpr std::chrono::milliseconds kPatience {30000};

// Converts the given files one after another, each in place: a database file of our own, keyed
// with the file's password when it has one, holding every user table with its columns and every
// row in stored order, is built beside it and takes its name once complete. The original bytes of
// each are first copied under the backup directory (its path relative to R kept); an earlier
// backup with the same bytes is kept as it is, and one with other bytes is never overwritten. A
// file that cannot be converted stays as it was, named in the summary with the reason, and the
// others go on.
//
// Each file is read in a child process: libmdb is not made for damaged files and may crash or
// loop on one, and then only that file is lost for this start. The child is stopped when it
// crashes, when it shows no progress for patience, and at once when the person cancels; it
// never outlives this process.
Summary ConvertFiles(const QString& root, const QList<DatabaseFile>& files, const Progress& progress,
                     std::chrono::milliseconds patience = kPatience);

} // namespace LegacyConversion
