#include "PermissionCheck.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "Prompter.h"
#include "UserContext.h"

QString PermissionTableColumns()
{
    return QStringLiteral(
        "权限 TEXT,学生信息 TEXT,学期信息 TEXT,考勤管理 TEXT,值日卫生 TEXT,值班记录 TEXT,班会记录 TEXT,"
        "班干管理 TEXT,宿舍管理 TEXT,奖惩记录 TEXT,收支明细 TEXT,谈话记录 TEXT,作业记录 TEXT,批改记录 TEXT");
}

QString CheckPermission(const QString& kind, const QString& action, const UserContext& user, Prompter& prompter,
                        QWidget* parent)
{
    QString value;
    // A bracketed name ends at the first "]": a name holding one is no table or column of ours
    // and reads as missing, which allows.
    if (!kind.contains(u']') && !user.group.contains(u']')) {
        DbConnection connection;
        DbRecordset records;
        connection.OpenDatabaseFile(user.semester.permissionDatabase, QString(), false);
        records.Bind(connection);
        records.Open(QStringLiteral("select [%1] from [%2] where 权限 = ?").arg(kind, user.group),
                     QVariantList {action});
        for (int n = records.RecordCount(); n > 0; --n) {
            value = records.GetText(0);
            records.MoveNext();
        }
    }
    if (value != u"禁止")
        return QStringLiteral("允许");
    prompter.ShowMessage(parent, QStringLiteral("系统提示"), QStringLiteral("权限不够，请联系管理员调整权限！"),
                         MessageIcon::Warning);
    return QStringLiteral("禁止");
}
