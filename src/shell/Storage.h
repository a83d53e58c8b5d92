#pragma once

#include "LegacyConversion.h"

#include <QDate>
#include <QString>
#include <QStringList>

class ProgramState;
struct Settings;
struct StoragePaths;

// The program's storage under R: directories, set.ini, the template workbook and the shared
// database files; and a semester's directories and database files.
namespace Storage {

// Prepares everything under R once per run, before the login: set.ini (and guide mode from
// it), simple with the template workbook (rewritten every time), ePack, database with term.mdb,
// customer with user.mdb (keyed with the database password, holding the seeded administrator).
// Existing database files are never altered. A new database file appears only complete: it is
// built beside its place and renamed into it, so a failure leaves no half-made file behind.
// Failures are not fatal (the later opens fail); the reasons are answered for the log of a test.
QStringList PrepareStorage(ProgramState& state, const QDate& today);

// settings.ini (the key of user.mdb, the first administrator password), user.mdb (the accounts)
// and the backups of the earlier version's user.mdb are readable and writable by their owner only;
// a looser mode found at start, as files copied from elsewhere often have, is tightened. Answers
// what could not be tightened, and why.
QStringList RestrictSecretFiles(const StoragePaths& paths);

// Creates what is missing of the semester in directory (database/, classmeeting/, default.mdb
// with the twelve record tables, timetable.mdb, permission.mdb with 管理员), gives every user group
// with accounts its permission table there (copied from the group's most recent semester, else
// allowing everything: GroupPermissionTables) and makes it the current semester. Answers what
// could not be done.
QStringList PrepareSemester(ProgramState& state, const QString& directory);

// The database files the program keeps under R, each with the key it is opened with: term.mdb,
// books.mdb, user.mdb (the database password) and the default.mdb, timetable.mdb and
// permission.mdb of every semester directory under ePack. Whether each exists is not asked.
QList<LegacyConversion::DatabaseFile> DatabaseFiles(const StoragePaths& paths, const Settings& settings);

} // namespace Storage
