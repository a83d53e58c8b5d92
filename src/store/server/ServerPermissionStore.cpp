/*
 * Keeps each group's permission matrix for one semester in lumora.permissions, one row per group,
 * action and protected kind. Every operation takes the link for the semester by name, which gives
 * its server id and holds the lock for the whole call. Matrix rebuilds the grid shown in the
 * windows from the stored rows. WriteMatrix replaces a group's rows inside a transaction, and
 * Check answers one action for one kind.
 */
#include "ServerPermissionStore.h"

#include "PermissionTable.h"
#include "ServerConnection.h"
#include "ServerLink.h"
#include "ServerTransaction.h"
#include "SqlName.h"

namespace {

// This is the only stored value that Check treats as a refusal. Any other text, or no row at all,
// falls through to the default answer.
const QString kDenied = QStringLiteral("禁止");

// The same names as the desktop files allow a group: one that could not be a table's has none.
Outcome CheckedGroup(const QString& group)
{
    // A group rejected by SqlName::Checked gets "用户组" put in front of SqlName's reason.
    if (const Result<SqlName> name = SqlName::Checked(group); !name)
        return Failure {QStringLiteral("用户组") + name.Error()};
    return {};
}

// Reports whether the group has any stored row in this semester. A failed query is returned as a
// Failure, not as false.
Result<bool> HasTable(ServerConnection& connection, qint64 semesterId, const QString& group)
{
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT EXISTS (SELECT 1 FROM lumora.permissions "
                                           "WHERE semester_id = $1 AND group_name = $2)"),
                            {semesterId, group}, &rows))
        return Failure {QStringLiteral("权限无法读取：%1").arg(connection.LastErrorText())};
    return rows.Value(0, 0).toBool();
}

} // namespace

ServerPermissionStore::ServerPermissionStore(ServerLink& link, QString semester)
    : m_link(link)
    , m_semester(std::move(semester))
{
}

Result<PermissionMatrix> ServerPermissionStore::Matrix(const QString& group)
{
    // The name is checked before the link is taken, so a bad name never waits for the lock or
    // reaches the server.
    if (const Outcome checked = CheckedGroup(group); !checked)
        return Failure {checked.Error()};
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT action, kind, value FROM lumora.permissions "
                                           "WHERE semester_id = $1 AND group_name = $2"),
                            {semesterId, group}, &rows))
        return Failure {QStringLiteral("“%1”的权限表无法读取：%2").arg(group, connection.LastErrorText())};
    // A group with no rows is an error here, not an empty matrix.
    if (rows.RowCount() == 0)
        return Failure {QStringLiteral("“%1”在这个学期没有权限表").arg(group)};
    PermissionMatrix matrix;
    const QStringList kinds = PermissionTable::ProtectedKinds();
    // Column 0 is the action, followed by one column per protected kind in ProtectedKinds' order.
    matrix.columns = QStringList {QStringLiteral("权限")} + kinds;
    // The actions in the matrix's own order, then any other stored one by name.
    QStringList actions = PermissionTable::Actions();
    QStringList others;
    for (int i = 0; i < rows.RowCount(); ++i) {
        const QString action = rows.Value(i, 0).toString();
        if (!actions.contains(action) && !others.contains(action))
            others << action;
    }
    // For example, stored unknown actions "z" and "b" follow the known ones as "b", then "z".
    others.sort();
    actions += others;
    for (const QString& action : actions) {
        QStringList row {action};
        bool stored = false;
        for (const QString& kind : kinds) {
            // A kind with no stored row for this action shows as 允许.
            QString value = QStringLiteral("允许");
            for (int i = 0; i < rows.RowCount(); ++i) {
                if (rows.Value(i, 0).toString() == action && rows.Value(i, 1).toString() == kind) {
                    value = rows.Value(i, 2).toString();
                    // With several matching rows, the last one read wins. stored records that the
                    // action has at least one row.
                    stored = true;
                }
            }
            row << value;
        }
        // An action from PermissionTable::Actions with no stored row for any kind is left out of
        // the matrix.
        if (stored)
            matrix.rows << row;
    }
    return matrix;
}

Outcome ServerPermissionStore::WriteMatrix(const QString& group, const QList<QStringList>& rows)
{
    if (const Outcome checked = CheckedGroup(group); !checked)
        return checked;
    const QStringList kinds = PermissionTable::ProtectedKinds();
    for (const QStringList& row : rows) {
        // Each row must be the action plus one value per kind. The check runs before the link is
        // taken, so a malformed row is refused without touching the server.
        if (row.size() != kinds.size() + 1) {
            return Failure {QStringLiteral("“%1”的权限表有 %2 列，而一行给出了 %3 个值")
                                .arg(group, QString::number(kinds.size() + 1), QString::number(row.size()))};
        }
    }
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    // held is declared before transaction, so the transaction is destroyed before the lock is
    // released.
    ServerTransaction transaction(connection);
    if (!transaction.IsActive())
        return Failure {connection.LastErrorText()};
    const Result<bool> hasTable = HasTable(connection, semesterId, group);
    if (!hasTable)
        return Failure {hasTable.Error()};
    // A group with no rows yet may still be written if some account belongs to it. Otherwise the
    // write is refused before anything is deleted.
    if (!*hasTable) {
        ServerRows accounts;
        if (!connection.Execute(QStringLiteral("SELECT EXISTS (SELECT 1 FROM lumora.accounts WHERE 用户组 = $1)"),
                                {group}, &accounts))
            return Failure {connection.LastErrorText()};
        if (!accounts.Value(0, 0).toBool())
            return Failure {QStringLiteral("没有用户组“%1”的账号，也没有它的权限表").arg(group)};
    }
    // All of the group's rows for this semester go first, so actions absent from the new rows do
    // not survive.
    if (!connection.Execute(QStringLiteral("DELETE FROM lumora.permissions WHERE semester_id = $1 AND group_name = $2"),
                            {semesterId, group}))
        return Failure {QStringLiteral("“%1”的权限表没有写入：%2").arg(group, connection.LastErrorText())};
    // The last row of an action decides, as the check reads the desktop tables.
    for (const QStringList& row : rows) {
        for (qsizetype k = 0; k < kinds.size(); ++k) {
            // row.front() is the action and column k+1 is the value for kinds[k]. For example,
            // with kinds A and B, the row {"act","禁止","允许"} stores (act, A, 禁止) and (act, B, 允许).
            if (!connection.Execute(QStringLiteral("INSERT INTO lumora.permissions "
                                                   "(semester_id, group_name, action, kind, value) "
                                                   "VALUES ($1, $2, $3, $4, $5) ON CONFLICT "
                                                   "(semester_id, group_name, action, kind) DO UPDATE SET value = $5"),
                                    {semesterId, group, row.front(), kinds[k], row[k + 1]}))
                return Failure {QStringLiteral("“%1”的权限表没有写入：%2").arg(group, connection.LastErrorText())};
        }
    }
    // Nothing is committed until every insert has succeeded; each earlier return leaves the
    // transaction uncommitted.
    if (!transaction.Commit())
        return Failure {QStringLiteral("“%1”的权限表没有写入：%2").arg(group, connection.LastErrorText())};
    return {};
}

PermissionAnswer ServerPermissionStore::Check(const QString& group, const QString& kind, const QString& action)
{
    // An unprotected kind, or a store with no semester name, gets the default answer without a
    // query or the lock.
    if (!PermissionTable::ProtectedKinds().contains(kind) || m_semester.isEmpty())
        return {};
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    // A semester that cannot be found is reported as Unreadable with its reason, not as a refusal.
    if (!held)
        return {PermissionAnswer::Verdict::Unreadable, held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT value FROM lumora.permissions WHERE semester_id = $1 "
                                           "AND group_name = $2 AND kind = $3 AND action = $4"),
                            {semesterId, group, kind, action}, &rows))
        return {PermissionAnswer::Verdict::Unreadable, connection.LastErrorText()};
    // Only the first row is looked at. A value of 禁止 denies, and anything else gets the default
    // answer.
    if (rows.RowCount() > 0 && rows.Value(0, 0).toString() == kDenied)
        return {PermissionAnswer::Verdict::Denied, {}};
    return {};
}
