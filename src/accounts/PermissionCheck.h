#pragma once

#include <QString>

class Prompter;
class QWidget;
struct UserContext;

// The columns of a group's permission table: 权限 (the action), then one TEXT column per
// protected kind, holding "允许" or "禁止".
QString PermissionTableColumns();

// May the user's group perform the action on the kind? Answers "允许" or "禁止"; before
// answering "禁止" it has shown the refusal itself. Reads the group's table in the current
// semester's permission.mdb: the value in the kind's column of the last row whose 权限 is the
// action decides; anything but "禁止" (an empty or missing row, column, table or file
// included) allows.
QString CheckPermission(const QString& kind, const QString& action, const UserContext& user, Prompter& prompter,
                        QWidget* parent);
