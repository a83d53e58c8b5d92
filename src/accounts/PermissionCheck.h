#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Prompter;
class QWidget;
struct UserContext;

// The columns of a group's permission table: 权限 (the action), then one TEXT column per
// protected kind, holding "允许" or "禁止".
QString PermissionTableColumns();
// The kinds a permission table protects: its columns after 权限, in table order.
QStringList ProtectedKinds();
// The actions of a permission table, one row each, in the order the permission matrix shows them.
QStringList PermissionActions();
// The rows of a table that allows everything: each action, then "允许" for every protected kind.
QList<QStringList> AllAllowedPermissionRows();

// What the current semester's permission file says about one action on one kind.
struct PermissionAnswer
{
    enum class Verdict
    {
        Allowed,
        Denied,
        // The file could not be read: nothing it might forbid can be allowed.
        Unreadable,
    };

    Verdict verdict = Verdict::Allowed;
    QString reason; // why the file could not be read
};

// Reads the group's table in the current semester's permission.mdb: the value in the kind's
// column of the last row whose 权限 is the action decides, and anything but "禁止" allows. Where
// the file was read, a missing table, column or row allows. A file that cannot be opened or read
// answers Unreadable. Only the protected kinds are ever looked up: every other item (the
// timetable, lesson notes, the navigation groups) is allowed without the file, and so is
// everything before a semester has been entered, when no permission file applies yet.
PermissionAnswer ReadPermission(const QString& kind, const QString& action, const UserContext& user);

// May the user's group perform the action on the kind? Answers "允许" or "禁止"; before
// answering "禁止" it has shown the refusal itself: the lack of rights, or the permission file
// that could not be read and why. Every path to a protected action asks here.
QString CheckPermission(const QString& kind, const QString& action, const UserContext& user, Prompter& prompter,
                        QWidget* parent);
