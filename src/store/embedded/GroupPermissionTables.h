#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The files a group's permission table is copied between: the accounts (user.mdb and its key),
// the semesters (term.mdb), the permission.mdb of the semester being prepared, and where any other
// semester keeps its own.
struct GroupTableFiles
{
    QString userDatabase;
    QString databasePassword;
    QString termDatabase;
    QString permissionDatabase;
    // The permission.mdb of the semester of that name; empty for a name that can be no semester's
    // directory (a row written by another program may name one outside ePack).
    std::function<QString(const QString& semesterName)> permissionDatabaseOf;
};

// The permission tables of the user groups, one per group in each semester's permission.mdb. A
// group's rights follow it into every semester: a semester that lacks the table of a group with
// accounts gets it as the group has it in the most recent other semester.
namespace GroupPermissionTables {

// Gives every user group that has an account in user.mdb and no table in the semester's
// permission.mdb its table, holding the rows of the group's table in the most recent other
// semester that has one (semesters of term.mdb by their 开始日期, the later row first among equal
// dates), or rowsWhenNoSource where no semester has one. Tables already there are left as they
// are. The new tables are written in one transaction: all of them or none. A semester whose
// permission file exists but cannot be read stops the copy, since it might hold the group's most
// recent rights. Answers false with the reason in error, and then nothing was written.
bool GiveGroupsTheirTables(const GroupTableFiles& files, const QList<QStringList>& rowsWhenNoSource, QString& error);

} // namespace GroupPermissionTables
