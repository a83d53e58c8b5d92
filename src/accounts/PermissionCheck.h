#pragma once

#include "PermissionAnswer.h"
#include "PermissionTable.h"

#include <QString>

class Prompter;
class QWidget;
struct UserContext;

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
