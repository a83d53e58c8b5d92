#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The shape of a group's permission table: 权限 (the action), then one TEXT column per protected
// kind, holding "允许" or "禁止".
namespace PermissionTable {

QString ColumnDefinitions();
// The kinds a permission table protects: its columns after 权限, in table order.
QStringList ProtectedKinds();
// The actions of a permission table, one row each, in the order the permission matrix shows them.
QStringList Actions();
// The rows of a table that allows everything: each action, then "允许" for every protected kind.
QList<QStringList> AllAllowedRows();

} // namespace PermissionTable
