#include "GroupPermissionTables.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "DbSession.h"
#include "FileServices.h"
#include "PermissionTable.h"
#include "SqlName.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace GroupPermissionTables {

namespace {

// Table names compare as the engine compares them: Latin letters without regard to case.
bool SameTable(const QString& one, const QString& other)
{
    return one.compare(other, Qt::CaseInsensitive) == 0;
}

QString FindTable(const QStringList& tables, const QString& group)
{
    for (const QString& table : tables) {
        if (SameTable(table, group))
            return table;
    }
    return {};
}

// The groups of the accounts, each once, in the order of their first account.
bool GroupsWithAccounts(const GroupTableFiles& files, QStringList& groups, QString& error)
{
    DbConnection connection;
    if (!connection.OpenDatabaseFile(files.userDatabase, files.databasePassword, true)) {
        error = QStringLiteral("无法读取用户数据库：%1").arg(connection.LastErrorText());
        return false;
    }
    DbRecordset records;
    records.Bind(connection);
    if (!records.Open(QStringLiteral("select 用户组 from 用户列表"))) {
        error = QStringLiteral("无法读取用户数据库：%1").arg(connection.LastErrorText());
        return false;
    }
    while (!records.AtEof()) {
        const QString group = records.GetText(0);
        if (FindTable(groups, group).isEmpty())
            groups << group;
        if (!records.MoveNext()) {
            error = QStringLiteral("无法读取用户数据库：%1").arg(records.Connection().LastErrorText());
            return false;
        }
    }
    return true;
}

// The permission files of the semesters of term.mdb other than the one being prepared, most recent
// first.
bool OtherSemestersMostRecentFirst(const GroupTableFiles& files, QStringList& permissionFiles, QString& error)
{
    DbConnection connection;
    DbRecordset records;
    if (!connection.OpenDatabaseFile(files.termDatabase, QString(), false)) {
        error = QStringLiteral("无法读取学期数据库：%1").arg(connection.LastErrorText());
        return false;
    }
    records.Bind(connection);
    if (!records.Open(QStringLiteral("select 学期名称, 开始日期 from 学期信息"))) {
        error = QStringLiteral("无法读取学期数据库：%1").arg(connection.LastErrorText());
        return false;
    }
    struct Semester
    {
        QDate start;
        QString permissionFile;
    };
    std::vector<Semester> semesters;
    const QString current = QDir::cleanPath(files.permissionDatabase);
    while (!records.AtEof()) {
        const QString path = files.permissionDatabaseOf(records.GetText(0));
        if (!path.isEmpty() && QDir::cleanPath(path) != current)
            semesters.push_back({records.GetDate(1).date(), path});
        if (!records.MoveNext()) {
            error = QStringLiteral("无法读取学期数据库：%1").arg(records.Connection().LastErrorText());
            return false;
        }
    }
    // The later of two rows with the same start counts as the more recent one.
    std::reverse(semesters.begin(), semesters.end());
    std::stable_sort(semesters.begin(), semesters.end(),
                     [](const Semester& a, const Semester& b) { return a.start > b.start; });
    for (const Semester& s : semesters)
        permissionFiles << s.permissionFile;
    return true;
}

// The rows of a table in the columns of a permission table, matched by name; a column the table
// lacks reads as empty, which allows, as the missing column did.
bool ReadRows(DbConnection& connection, const QString& table, QList<QStringList>& rows)
{
    const Result<SqlName> name = SqlName::Checked(table);
    DbRecordset records;
    records.Bind(connection);
    if (!name || !records.Open(name->InStatement(), OpenAs::Table))
        return false;
    const QStringList columns = QStringList {QStringLiteral("权限")} + PermissionTable::ProtectedKinds();
    while (!records.AtEof()) {
        QStringList row;
        for (const QString& column : columns)
            row << (records.FieldMissing(column) ? QString() : records.GetText(column));
        rows << row;
        if (!records.MoveNext())
            return false;
    }
    return true;
}

// For each group, the rows of its table in the most recent of those semesters that has one.
// Groups that no semester has a table for are left out.
bool FindMostRecentRows(const QStringList& groups, const QStringList& permissionFiles,
                        std::map<QString, QList<QStringList>>& found, QString& error)
{
    for (const QString& path : permissionFiles) {
        if (found.size() == static_cast<std::size_t>(groups.size()))
            break;
        if (!QFile::exists(path))
            continue;
        const auto fail = [&](const QString& reason) {
            // The file is <semester>/database/permission.mdb.
            const QString semester = QFileInfo(path).dir().absolutePath().section(u'/', -2, -2);
            error = QStringLiteral("无法读取学期“%1”的权限文件：%2").arg(semester, reason);
            return false;
        };
        QStringList tables;
        QString reason;
        if (!FileServices::ListTables(path, QString(), false, tables, &reason))
            return fail(reason);
        DbConnection connection;
        for (const QString& group : groups) {
            const QString table = FindTable(tables, group);
            if (found.count(group) || table.isEmpty())
                continue;
            if (!connection.IsOpen() && !connection.OpenDatabaseFile(path, QString(), false))
                return fail(connection.LastErrorText());
            QList<QStringList> rows;
            if (!ReadRows(connection, table, rows))
                return fail(connection.LastErrorText());
            found[group] = rows;
        }
    }
    return true;
}

// Creates each group's table holding its rows: all of them or none.
Outcome WriteTables(const QString& path, const QStringList& groups, const std::map<QString, QList<QStringList>>& rows)
{
    DbSession session(path);
    return session.InTransaction([&]() -> Outcome {
        const int columnCount = static_cast<int>(PermissionTable::ProtectedKinds().size()) + 1;
        const QString marks = QStringList(columnCount, QStringLiteral("?")).join(QStringLiteral(", "));
        for (const QString& group : groups) {
            const Result<SqlName> name = SqlName::Checked(group);
            if (!name)
                return Failure {name.Error()};
            if (Outcome created = session.Run(QStringLiteral("create table %1 (%2)")
                                                  .arg(name->InStatement(), PermissionTable::ColumnDefinitions()));
                !created)
                return created;
            for (const QStringList& row : rows.at(group)) {
                QVariantList values;
                for (int column = 0; column < columnCount; ++column)
                    values << row.value(column);
                if (Outcome inserted
                    = session.Run(QStringLiteral("insert into %1 values (%2)").arg(name->InStatement(), marks), values);
                    !inserted)
                    return inserted;
            }
        }
        return {};
    });
}

} // namespace

bool GiveGroupsTheirTables(const GroupTableFiles& files, const QList<QStringList>& rowsWhenNoSource, QString& error)
{
    error.clear();
    QStringList groups;
    if (!GroupsWithAccounts(files, groups, error))
        return false;
    QStringList tables;
    QString reason;
    if (!FileServices::ListTables(files.permissionDatabase, QString(), false, tables, &reason)) {
        error = QStringLiteral("无法读取权限文件：%1").arg(reason);
        return false;
    }
    QStringList missing;
    for (const QString& group : groups) {
        // A bracketed name ends at the first "]": no table can be named so. The permission
        // check finds no table for such a group, as before.
        if (FindTable(tables, group).isEmpty() && SqlName::Checked(group).Ok())
            missing << group;
    }
    if (missing.isEmpty())
        return true;

    QStringList semesters;
    std::map<QString, QList<QStringList>> rows;
    if (!OtherSemestersMostRecentFirst(files, semesters, error) || !FindMostRecentRows(missing, semesters, rows, error))
        return false;
    for (const QString& group : missing) {
        if (!rows.count(group))
            rows[group] = rowsWhenNoSource;
    }
    if (const Outcome written = WriteTables(files.permissionDatabase, missing, rows); !written) {
        error = QStringLiteral("无法写入权限文件：%1").arg(written.Error());
        return false;
    }
    return true;
}

} // namespace GroupPermissionTables
