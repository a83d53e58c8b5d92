#pragma once

#include "DatabaseEdits.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "FileServices.h"
#include "ProgramState.h"
#include "StoredRows.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

// Reading and writing user.mdb and permission.mdb behind the windows' backs, for the account tests.
namespace AccountFiles {

// The rows a query gives, every field as text; empty when the file or the statement failed.
inline QList<QStringList> Rows(const QString& path, const QString& password, const QString& statement)
{
    return StoredRows(path, password, statement);
}

// Runs a statement that gives no rows; answers the engine's complaint, empty when it succeeded.
inline QString Run(const QString& path, const QString& password, const QString& statement,
                   const QVariantList& values = {})
{
    return RunStatement(path, password, statement, values);
}

// 用户组, 用户名, 密码, 最后登录时间 of every account, in table order.
inline QList<QStringList> Accounts(const ProgramState& state)
{
    return Rows(state.paths.userDatabase, state.settings.databasePassword,
                QStringLiteral("select 用户组, 用户名, 密码, 最后登录时间 from 用户列表"));
}

inline QStringList PermissionTables(const ProgramState& state)
{
    QStringList tables;
    FileServices::ListTables(state.user.semester.permissionDatabase, QString(), false, tables);
    return tables;
}

inline QList<QStringList> PermissionRows(const ProgramState& state, const QString& group)
{
    return Rows(state.user.semester.permissionDatabase, QString(), QStringLiteral("select * from [%1]").arg(group));
}

// The field names of a group's permission table, in field order.
inline QStringList PermissionColumns(const ProgramState& state, const QString& group)
{
    QStringList names;
    DbConnection connection;
    DbRecordset records;
    if (connection.OpenDatabaseFile(state.user.semester.permissionDatabase, QString(), false)) {
        records.Bind(connection);
        if (records.Open(QStringLiteral("[%1]").arg(group), OpenAs::Table)) {
            for (int field = 0; field < records.FieldCount(); ++field)
                names << records.FieldName(field);
        }
    }
    records.Close();
    connection.Close();
    return names;
}

} // namespace AccountFiles
