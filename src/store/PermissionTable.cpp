/*
 * Derives the shape of a group's permission table from the tables of kinds and actions.
 * ProtectedKinds reads its names back from the ColumnDefinitions text, so the two agree.
 * AllAllowedRows builds one all-allowed row per action in the order Actions gives.
 */
#include "PermissionTable.h"

#include "RecordActions.h"
#include "RecordKinds.h"

#include <algorithm>
#include <vector>

namespace PermissionTable {

QString ColumnDefinitions()
{
    // The order the stored tables have: the action, the register, the semester list, then the
    // class records in the order of the table of kinds.
    QStringList definitions {QStringLiteral("权限 TEXT")};
    for (const RecordKind& kind : RecordKinds()) {
        definitions << kind.name + QStringLiteral(" TEXT");
        // The semester column goes right after the first kind's column: kinds A and B give 权限, A,
        // 学期信息, B.
        if (&kind == &RecordKinds().front())
            definitions << QStringLiteral("学期信息 TEXT");
    }
    return definitions.join(u',');
}

QStringList ProtectedKinds()
{
    QStringList kinds;
    const QStringList definitions = ColumnDefinitions().split(u',');
    // Starts at 1 to skip 权限; section keeps the name before " TEXT".
    for (qsizetype i = 1; i < definitions.size(); ++i)
        kinds << definitions[i].section(u' ', 0, 0);
    return kinds;
}

QStringList Actions()
{
    std::vector<const RecordAction*> rows;
    for (const RecordAction& action : RecordActions()) {
        // Actions with a negative matrixRow have no row in the table.
        if (action.matrixRow >= 0)
            rows.push_back(&action);
    }
    std::sort(rows.begin(), rows.end(),
              [](const RecordAction* a, const RecordAction* b) { return a->matrixRow < b->matrixRow; });
    QStringList names;
    for (const RecordAction* action : rows)
        names << action->permission;
    return names;
}

QList<QStringList> AllAllowedRows()
{
    const qsizetype kindCount = ProtectedKinds().size();
    QList<QStringList> rows;
    for (const QString& action : Actions()) {
        QStringList row {action};
        // One "允许" per protected kind follows the action: with 3 kinds each row holds 4 texts.
        for (qsizetype i = 0; i < kindCount; ++i)
            row << QStringLiteral("允许");
        rows << row;
    }
    return rows;
}

} // namespace PermissionTable
