#pragma once

#include <QString>

// What the lesson notes do to files, each kept inside the textbook directory: a path is acted on
// only when it lies strictly below the root (not the root itself, not empty, not reached through
// ".." or a link that leads out). Nothing here asks or tells the person anything.
namespace TextbookDirectories {

// Whether the path lies strictly below root, both as written and as the file system resolves the
// part of it that exists.
bool IsInside(const QString& root, const QString& path);

// Deletes the directory with everything in it. A link is removed, never followed. Answers no,
// deleting nothing, for a path that is not inside root; yes when nothing is left at the path.
bool RemoveInside(const QString& root, const QString& path, QString* error = nullptr);

// Makes the directory (and the missing ones above it) inside root; yes when it is there. The
// reason for a no (a name longer than the file system allows, a file of that name) is in error.
bool MakeInside(const QString& root, const QString& path, QString* error = nullptr);

// Renames the directory from one path to the other; both must be inside root. A missing source
// or an existing target leaves everything as it was and answers no, the reason in error.
bool MoveInside(const QString& root, const QString& from, const QString& to, QString* error = nullptr);

// Copies the file into the directory under its own name, replacing a file of that name there.
// The old file goes only once the new copy is complete. A file copied onto itself is left as it
// is. The directory must be inside root; it is created when missing. The reason for a no is in
// error when given.
bool ImportFile(const QString& root, const QString& source, const QString& directory, QString* error = nullptr);

} // namespace TextbookDirectories
