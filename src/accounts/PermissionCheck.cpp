#include "PermissionCheck.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "FileServices.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "SqlName.h"
#include "UserContext.h"

namespace {

const QString kAllowed = QStringLiteral("允许");
const QString kDenied = QStringLiteral("禁止");

PermissionAnswer Unreadable(const QString& reason)
{
    return {PermissionAnswer::Verdict::Unreadable, reason};
}

// The group's table did not open. Most groups have theirs, so only now is the catalog asked
// whether the table is missing, which allows, or the file failed, which does not.
PermissionAnswer WithoutTheTable(const QString& path, const QString& group, const QString& failure)
{
    QStringList tables;
    QString error;
    if (!FileServices::ListTables(path, QString(), false, tables, &error))
        return Unreadable(error);
    if (tables.contains(group, Qt::CaseInsensitive))
        return Unreadable(failure);
    return {};
}

} // namespace

QString PermissionTableColumns()
{
    return QStringLiteral(
        "权限 TEXT,学生信息 TEXT,学期信息 TEXT,考勤管理 TEXT,值日卫生 TEXT,值班记录 TEXT,班会记录 TEXT,"
        "班干管理 TEXT,宿舍管理 TEXT,奖惩记录 TEXT,收支明细 TEXT,谈话记录 TEXT,作业记录 TEXT,批改记录 TEXT");
}

QStringList ProtectedKinds()
{
    QStringList kinds;
    const QStringList definitions = PermissionTableColumns().split(u',');
    for (qsizetype i = 1; i < definitions.size(); ++i)
        kinds << definitions[i].section(u' ', 0, 0);
    return kinds;
}

QStringList PermissionActions()
{
    return {QStringLiteral("查看"), QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
            QStringLiteral("导入"), QStringLiteral("导出"), QStringLiteral("打印")};
}

QList<QStringList> AllAllowedPermissionRows()
{
    const qsizetype kindCount = ProtectedKinds().size();
    QList<QStringList> rows;
    for (const QString& action : PermissionActions()) {
        QStringList row {action};
        for (qsizetype i = 0; i < kindCount; ++i)
            row << kAllowed;
        rows << row;
    }
    return rows;
}

PermissionAnswer ReadPermission(const QString& kind, const QString& action, const UserContext& user)
{
    const QString& path = user.semester.permissionDatabase;
    if (!ProtectedKinds().contains(kind) || path.isEmpty())
        return {};

    DbConnection connection;
    if (!connection.OpenDatabaseFile(path, QString(), false))
        return Unreadable(connection.LastErrorText());
    // A group whose name cannot be a table's (empty, or holding "]") has no table of ours.
    const Result<SqlName> group = SqlName::Checked(user.group);
    if (!group)
        return {};
    DbRecordset records;
    records.Bind(connection);
    if (!records.Open(group->Bracketed(), 2)) {
        const QString failure = connection.LastErrorText();
        connection.Close();
        return WithoutTheTable(path, user.group, failure);
    }
    const bool hasColumns = !records.FieldMissing(QStringLiteral("权限")) && !records.FieldMissing(kind);
    records.Close();
    if (!hasColumns)
        return {};

    records.Bind(connection);
    const bool opened = records.Open(
        QStringLiteral("select %1 from %2 where 权限 = ?").arg(SqlName::Known(kind).Bracketed(), group->Bracketed()),
        QVariantList {action});
    if (!opened || !connection.LastErrorText().isEmpty())
        return Unreadable(connection.LastErrorText());
    QString value;
    for (int n = records.RecordCount(); n > 0; --n) {
        value = records.GetText(0);
        records.MoveNext();
    }
    records.Close();
    connection.Close();
    if (value == kDenied)
        return {PermissionAnswer::Verdict::Denied, {}};
    return {};
}

QString CheckPermission(const QString& kind, const QString& action, const UserContext& user, Prompter& prompter,
                        QWidget* parent)
{
    const PermissionAnswer answer = ReadPermission(kind, action, user);
    switch (answer.verdict) {
    case PermissionAnswer::Verdict::Allowed:
        return kAllowed;
    case PermissionAnswer::Verdict::Denied:
        prompter.ShowMessage(parent, QStringLiteral("系统提示"), QStringLiteral("权限不够，请联系管理员调整权限！"),
                             MessageIcon::Warning);
        break;
    case PermissionAnswer::Verdict::Unreadable:
        ReportFailure(prompter, parent, QStringLiteral("无法读取权限文件，这项操作没有进行。"),
                      QStringLiteral("原因：%1").arg(answer.reason));
        break;
    }
    return kDenied;
}
