/*
 * Reads, rewrites and checks a group's rights table in a semester's permission file, where each
 * group has a table named after it, holding a 权限 column that names the action and a column per
 * kind. Matrix copies a table whole, as column names and text rows. WriteMatrix empties and
 * refills the table in one transaction, with the columns in the order Matrix gave them. Check
 * looks up a single cell, where only the text 禁止 denies. Each call opens its own session, and when
 * Check's table will not open, WithoutTheTable lists the file's tables to tell a missing table,
 * which allows, from a failing file, which does not.
 */
#include "EmbeddedPermissionStore.h"

#include "DbRecordset.h"
#include "DbSession.h"
#include "FileServices.h"
#include "PermissionTable.h"
#include "SqlName.h"

namespace {

// The only cell value that denies: any other text, an empty cell or no row for the action allows.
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
    // A catalog that cannot be listed leaves the question open, so the check reports that it could
    // not be made.
    if (!FileServices::ListTables(path, QString(), false, tables, &error))
        return Unreadable(error);
    // The lookup ignores letter case, so a table ADMIN counts for the group admin; the table is
    // there, so the earlier failure came from the file and is passed on.
    if (tables.contains(group, Qt::CaseInsensitive))
        return Unreadable(failure);
    // No table for the group: nothing in the file restricts it, and the default answer allows.
    return {};
}

} // namespace

EmbeddedPermissionStore::EmbeddedPermissionStore(QString databasePath)
    : m_databasePath(std::move(databasePath))
{
}

Result<PermissionMatrix> EmbeddedPermissionStore::Matrix(const QString& group)
{
    // The group name is written into the statement as a table name, so a name that cannot be one
    // is refused before the file is opened.
    const Result<SqlName> name = SqlName::Checked(group);
    if (!name)
        return Failure {QStringLiteral("用户组") + name.Error()};
    DbSession session(m_databasePath);
    if (!session.IsOpen())
        return Failure {QStringLiteral("权限数据库无法打开：%1").arg(session.Opened().Error())};
    DbRecordset records;
    if (const Outcome queried = session.Query(records, QStringLiteral("select * from ") + name->InStatement());
        !queried)
        return Failure {QStringLiteral("“%1”的权限表无法读取：%2").arg(group, queried.Error())};
    PermissionMatrix matrix;
    // The header comes from the result set itself, so a table with no rows still yields its
    // columns.
    const int fieldCount = records.FieldCount();
    for (int field = 0; field < fieldCount; ++field)
        matrix.columns << records.FieldName(field);
    while (!records.AtEof()) {
        QStringList row;
        for (int field = 0; field < fieldCount; ++field)
            row << records.GetText(field);
        matrix.rows << row;
        // A failed move ends the read with a failure rather than a partial matrix.
        if (!records.MoveNext())
            return Failure {
                QStringLiteral("“%1”的权限表无法读取：%2").arg(group, records.Connection().LastErrorText())};
    }
    return matrix;
}

Outcome EmbeddedPermissionStore::WriteMatrix(const QString& group, const QList<QStringList>& rows)
{
    const Result<SqlName> name = SqlName::Checked(group);
    if (!name)
        return Failure {QStringLiteral("用户组") + name.Error()};
    DbSession session(m_databasePath);
    if (!session.IsOpen())
        return Failure {QStringLiteral("权限数据库无法打开：%1").arg(session.Opened().Error())};
    // Reading the width, emptying the table and inserting every row run in one transaction, so a
    // failure returned from inside is meant to leave the old rows in place.
    return session.InTransaction([&]() -> Outcome {
        int columnCount = 0;
        {
            DbRecordset records;
            if (Outcome opened = session.Query(records, QStringLiteral("select * from ") + name->InStatement());
                !opened)
                return opened;
            columnCount = records.FieldCount();
        }
        if (Outcome emptied = session.Run(QStringLiteral("delete from ") + name->InStatement()); !emptied)
            return emptied;
        // Example: a table of three columns gives "insert into T values (?,?,?)", so the values
        // bind in the table's own column order.
        const QString insert = QStringLiteral("insert into %1 values (%2)")
                                   .arg(name->InStatement(), QStringList(columnCount, QStringLiteral("?")).join(u','));
        for (const QStringList& row : rows) {
            // A row of the wrong width stops the whole write, even after earlier rows went in.
            if (row.size() != columnCount) {
                return Failure {QStringLiteral("“%1”的权限表有 %2 列，而一行给出了 %3 个值")
                                    .arg(group, QString::number(columnCount), QString::number(row.size()))};
            }
            // Every value is bound as text, as Matrix read it.
            if (Outcome inserted = session.Run(insert, QVariantList(row.cbegin(), row.cend())); !inserted)
                return inserted;
        }
        return {};
    });
}

PermissionAnswer EmbeddedPermissionStore::Check(const QString& group, const QString& kind, const QString& action)
{
    // Kinds outside the protected list, and a semester with no permission file, are allowed
    // without opening anything.
    if (!PermissionTable::ProtectedKinds().contains(kind) || m_databasePath.isEmpty())
        return {};
    // The open failure is carried out of the block, and is reported only if the table turns out to
    // exist.
    QString failure;
    {
        DbSession session(m_databasePath);
        if (!session.IsOpen())
            return Unreadable(session.Opened().Error());
        // A group whose name cannot be a table's has no table of ours.
        const Result<SqlName> table = SqlName::Checked(group);
        if (!table)
            return {};
        DbRecordset records;
        if (const Outcome opened = session.Query(records, QStringLiteral("select * from ") + table->InStatement());
            opened) {
            // A table lacking the 权限 column or this kind's column holds no rule for the kind, and
            // the check allows.
            const bool hasColumns = !records.FieldMissing(QStringLiteral("权限")) && !records.FieldMissing(kind);
            // The recordset is closed before it is reused for the second query.
            records.Close();
            if (!hasColumns)
                return {};
            // kind goes through SqlName::Known rather than Checked once the ProtectedKinds test
            // above has limited it to the listed kinds; the action is bound, not written into the
            // text.
            const Outcome queried = session.Query(records,
                                                  QStringLiteral("select %1 from %2 where 权限 = ?")
                                                      .arg(SqlName::Known(kind).InStatement(), table->InStatement()),
                                                  {action});
            if (!queried)
                return Unreadable(queried.Error());
            QString value;
            // With several rows for one action, the last one read decides; with none, value stays
            // empty and the action is allowed.
            while (!records.AtEof()) {
                value = records.GetText(0);
                if (!records.MoveNext())
                    return Unreadable(records.Connection().LastErrorText());
            }
            return value == kDenied ? PermissionAnswer {PermissionAnswer::Verdict::Denied, {}} : PermissionAnswer {};
        } else {
            // The table did not open, which may mean it is missing rather than unreadable.
            failure = opened.Error();
        }
    }
    // The catalog opens the file itself: the session above has closed it.
    return WithoutTheTable(m_databasePath, group, failure);
}
