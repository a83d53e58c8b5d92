/*
 * Creates the data folder's database files. CreateDatabaseFile runs a list of statements, each
 * with its bound values, in order on a new file, and the Create functions give each file's tables
 * and first rows. A file that already exists is left as it is.
 */
#include "DataFolderTables.h"

#include "BuildDatabaseFile.h"
#include "DateText.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "PermissionTable.h"
#include "RecordKinds.h"
#include "TimetableStore.h"

#include <QFile>

namespace DataFolderTables {

Outcome CreateDatabaseFile(const QString& path, const std::vector<Statement>& statements, const QString& password)
{
    // An existing file counts as success without any check of its tables.
    if (QFile::exists(path))
        return {};
    return BuildDatabaseFile(path, password, [&](DbConnection& connection) -> Outcome {
        DbRecordset records;
        records.Bind(connection);
        // One recordset is bound to the connection and reused for every statement.
        for (const Statement& statement : statements) {
            // A statement that gives no rows leaves the recordset closed; its failure is told by
            // the connection's last error.
            (void)records.Open(statement.first, statement.second);
            // The first statement that leaves an error text stops the build; an empty text means
            // it ran.
            if (const QString reason = connection.LastErrorText(); !reason.isEmpty())
                return Failure {reason};
        }
        return {};
    });
}

Statement SemesterTable()
{
    // The semester table takes its columns from the semester list kind.
    return {SemesterListKind().CreateStatement(), {}};
}

Statement AccountTable()
{
    return {QStringLiteral("create table 用户列表 (用户组 TEXT,用户名 TEXT,密码 TEXT,最后登录时间 TEXT)"), {}};
}

// The password is stored exactly as passed in and every value is bound.
Statement AccountRow(const QString& group, const QString& name, const QString& storedPassword, const QString& lastLogin)
{
    return {QStringLiteral("insert into 用户列表 values (?, ?, ?, ?)"), {group, name, storedPassword, lastLogin}};
}

Outcome CreateTermDatabase(const QString& path)
{
    return CreateDatabaseFile(path, {SemesterTable()}, QString());
}

Outcome CreateUserDatabase(const QString& path, const QString& password, const QString& storedAdministratorPassword,
                           const QDate& today)
{
    // The user file is protected by password and starts with one 管理员 account named ADMIN, whose
    // last login is today written as a list date.
    return CreateDatabaseFile(path,
                              {AccountTable(),
                               AccountRow(QStringLiteral("管理员"), QStringLiteral("ADMIN"),
                                          storedAdministratorPassword, DateText::ListDateText(today))},
                              password);
}

Outcome CreateRecordDatabase(const QString& path)
{
    std::vector<Statement> tables;
    // One table per record kind, in RecordKinds order.
    for (const RecordKind& kind : RecordKinds())
        tables.push_back({kind.CreateStatement(), {}});
    return CreateDatabaseFile(path, tables, QString());
}

Outcome CreateTimetableDatabase(const QString& path)
{
    // The personal and class timetables, plus one parameter table named 参数设定.
    return CreateDatabaseFile(path,
                              {{TimetableStore::CreateStatement(QStringLiteral("个人课表")), {}},
                               {TimetableStore::CreateStatement(QStringLiteral("班级课表")), {}},
                               {TimetableStore::CreateParameterStatement(QStringLiteral("参数设定")), {}}},
                              QString());
}

Outcome CreatePermissionDatabase(const QString& path)
{
    return CreateDatabaseFile(
        path, {{QStringLiteral("create table 管理员 (") + PermissionTable::ColumnDefinitions() + u')', {}}}, QString());
}

// The same two timetables, each with its own parameter table named by appending 参数.
Outcome CreateTavloDatabase(const QString& path)
{
    std::vector<Statement> tables;
    for (const QString& table : {QStringLiteral("个人课表"), QStringLiteral("班级课表")})
        tables.push_back({TimetableStore::CreateStatement(table), {}});
    for (const QString& table : {QStringLiteral("个人课表"), QStringLiteral("班级课表")})
        tables.push_back({TimetableStore::CreateParameterStatement(table + QStringLiteral("参数")), {}});
    return CreateDatabaseFile(path, tables, QString());
}

} // namespace DataFolderTables
