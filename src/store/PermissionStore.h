#pragma once

#include "PermissionAnswer.h"
#include "PermissionMatrix.h"
#include "Result.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rights of the user groups in one semester: one permission table per group. A group whose
// name cannot be a table's (empty, or holding "]") has no table.
class PermissionStore
{
public:
    virtual ~PermissionStore() = default;

    // The group's table; a group without one is refused with the reason.
    virtual Result<PermissionMatrix> Matrix(const QString& group) = 0;
    // Replaces every row of the group's table (one text per column, in column order), all or
    // nothing: a table left empty would read as everything allowed.
    virtual Outcome WriteMatrix(const QString& group, const QList<QStringList>& rows) = 0;
    // The check itself: the value in the kind's column of the last row whose 权限 is the action
    // decides, and anything but "禁止" allows. Where the file was read, a missing table, column or
    // row allows; a file that cannot be opened or read answers Unreadable. Only the protected
    // kinds are looked up: every other item is allowed without the file.
    virtual PermissionAnswer Check(const QString& group, const QString& kind, const QString& action) = 0;
};
