#pragma once

#include "Result.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <utility>
#include <vector>

// The database files of a data folder as they are first made, each with its tables (and the
// seeded administrator in user.mdb). Every file is made by one builder: it appears only complete,
// and a file that exists already is never altered.
namespace DataFolderTables {

// A statement with the values bound to its "?".
using Statement = std::pair<QString, QVariantList>;

// Creates a database file with its tables (and rows) unless it exists. The statements run on a
// file beside the target; only a file on which every statement succeeded takes the target's
// name. password, when not empty, keys the finished file.
Outcome CreateDatabaseFile(const QString& path, const std::vector<Statement>& statements, const QString& password);

// The create statements of term.mdb's 学期信息 and user.mdb's 用户列表.
Statement SemesterTable();
Statement AccountTable();
// The row of an account in 用户列表, its password in the stored form.
Statement AccountRow(const QString& group, const QString& name, const QString& storedPassword,
                     const QString& lastLogin);

Outcome CreateTermDatabase(const QString& path);
// user.mdb keyed with password, holding the administrator ADMIN of the group 管理员 with the
// stored form of the initial password, last logged in today.
Outcome CreateUserDatabase(const QString& path, const QString& password, const QString& storedAdministratorPassword,
                           const QDate& today);

// A semester's files: default.mdb with the twelve record tables, timetable.mdb with the two
// timetables and 参数设定, permission.mdb with the administrators' table 管理员.
Outcome CreateRecordDatabase(const QString& path);
Outcome CreateTimetableDatabase(const QString& path);
Outcome CreatePermissionDatabase(const QString& path);

// Tavlo's tavlo.mdb: the timetables 个人课表 and 班级课表 and the parameter table of each, named
// after it with "参数".
Outcome CreateTavloDatabase(const QString& path);

} // namespace DataFolderTables
