#include "PermissionTable.h"

#include "RecordActions.h"

#include <algorithm>
#include <vector>

namespace PermissionTable {

QString ColumnDefinitions()
{
    return QStringLiteral(
        "权限 TEXT,学生信息 TEXT,学期信息 TEXT,考勤管理 TEXT,值日卫生 TEXT,值班记录 TEXT,班会记录 TEXT,"
        "班干管理 TEXT,宿舍管理 TEXT,奖惩记录 TEXT,收支明细 TEXT,谈话记录 TEXT,作业记录 TEXT,批改记录 TEXT");
}

QStringList ProtectedKinds()
{
    QStringList kinds;
    const QStringList definitions = ColumnDefinitions().split(u',');
    for (qsizetype i = 1; i < definitions.size(); ++i)
        kinds << definitions[i].section(u' ', 0, 0);
    return kinds;
}

QStringList Actions()
{
    std::vector<const RecordAction*> rows;
    for (const RecordAction& action : RecordActions()) {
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
        for (qsizetype i = 0; i < kindCount; ++i)
            row << QStringLiteral("允许");
        rows << row;
    }
    return rows;
}

} // namespace PermissionTable
