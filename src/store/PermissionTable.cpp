#include "PermissionTable.h"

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
    return {QStringLiteral("查看"), QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
            QStringLiteral("导入"), QStringLiteral("导出"), QStringLiteral("打印")};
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
