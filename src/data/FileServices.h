#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File-level services: directories, new empty database files and the list of a file's tables.
namespace FileServices {

// The image of an empty database of our own (no key, no tables, marked with our application
// id), written out unchanged for every new database file.
QByteArray BlankDatabase();

bool IsDirectory(const QString& path);

// Creates every missing directory of the path, outermost first. Answers no, leaving what it
// created, at the first one it cannot create; also when a file stands where a directory should.
// The root is never created.
bool CreateDirectoryPath(const QString& path);

// Writes BlankDatabase() to the path, replacing any file there. Answers no when the file could
// not be written; the reason is in error when given.
bool CreateBlankDatabase(const QString& path, QString* error = nullptr);

// Copies the file's bytes to target through a hidden file beside it (".<name>.part"), synced to
// the disk and then renamed over target: target is then the complete copy, and before that it is
// as it was. A partial file left by an interrupted copy is overwritten by the next one. With
// ownerOnly, the copy is readable by its owner only from its first byte. Answers no with the
// reason in error when given.
bool CopyFileReplacing(const QString& source, const QString& target, QString* error = nullptr, bool ownerOnly = false);

// Makes the file readable and writable by its owner only (0600), as a file holding passwords or
// keys must be. A missing file is no failure. Answers no with the reason in error when given.
bool RestrictToOwner(const QString& path, QString* error = nullptr);

// The names of the file's tables in catalog (creation) order, leaving out names that begin with
// "MSys" and the engine's own tables. The file is opened as the catalog opens it: the password
// is used only when withPassword is set. A file that cannot be opened gives an empty list, and
// the answer no with the reason in error when given. Call only while no connection holds the
// file.
bool ListTables(const QString& path, const QString& password, bool withPassword, QStringList& tables,
                QString* error = nullptr);

} // namespace FileServices
