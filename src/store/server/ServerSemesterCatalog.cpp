/*
 * Reads the school's semesters from lumora.semesters on the server and adds new ones. Each public
 * method holds the link for its whole run and does all its work on that one held connection. Add
 * checks the name with the same existence query that Exists uses, then inserts the semester and
 * its class in a single statement, so the check and the insert share one connection. Every server
 * refusal is returned as a Failure that carries the connection's last error text.
 */
#include "ServerSemesterCatalog.h"

#include "ServerConnection.h"
#include "ServerLink.h"

namespace {

// Answers whether a semester already has this name. The caller must already hold the link, which
// lets Add check the name and insert on the same connection.
Result<bool> Holds(ServerConnection& connection, const QString& name)
{
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT EXISTS (SELECT 1 FROM lumora.semesters WHERE 学期名称 = $1)"),
                            {name}, &rows))
        return Failure {QStringLiteral("学期无法读取：%1").arg(connection.LastErrorText())};
    // An EXISTS query always yields exactly one row, so cell (0, 0) is there whenever the
    // statement ran.
    return rows.Value(0, 0).toBool();
}

} // namespace

ServerSemesterCatalog::ServerSemesterCatalog(ServerLink& link)
    : m_link(link)
{
}

Result<QList<Semester>> ServerSemesterCatalog::Semesters()
{
    // The held link lives until this function returns, and the connection reference is only used
    // while it is held.
    const HeldLink held = m_link.Hold();
    ServerConnection& connection = held.Connection();
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT 班级, 学期名称, 班主任, 开始日期, 结束日期, 周数 "
                                           "FROM lumora.semesters ORDER BY id"),
                            {}, &rows))
        return Failure {QStringLiteral("学期无法读取：%1").arg(connection.LastErrorText())};
    QList<Semester> semesters;
    // Columns map to Semester fields by position in the SELECT's order, so reordering the SELECT
    // reorders the fields. Rows come in id order, which is the order the semesters were added.
    for (int i = 0; i < rows.RowCount(); ++i) {
        semesters << Semester {rows.Value(i, 0).toInt(),  rows.Value(i, 1).toString(), rows.Value(i, 2).toString(),
                               rows.Value(i, 3).toDate(), rows.Value(i, 4).toDate(),   rows.Value(i, 5).toInt()};
    }
    return semesters;
}

Result<bool> ServerSemesterCatalog::Exists(const QString& name)
{
    const HeldLink held = m_link.Hold();
    return Holds(held.Connection(), name);
}

Outcome ServerSemesterCatalog::Add(const Semester& semester)
{
    const HeldLink held = m_link.Hold();
    ServerConnection& connection = held.Connection();
    // A failed read is passed on with its own message; only a successful true means the name is
    // taken.
    const Result<bool> taken = Holds(connection, semester.name);
    if (!taken)
        return Failure {taken.Error()};
    if (*taken)
        return Failure {QStringLiteral("学期“%1”已经有了").arg(semester.name)};
    // A semester added by someone else meanwhile is refused by the name's uniqueness. The
    // semester's class comes with it, in the same statement: records name a class of their semester.
    if (!connection.Execute(
            QStringLiteral("WITH added AS (INSERT INTO lumora.semesters "
                           "(班级, 学期名称, 班主任, 开始日期, 结束日期, 周数) "
                           "VALUES ($1, $2, $3, $4, $5, $6) RETURNING id, 班级) "
                           "INSERT INTO lumora.classes (semester_id, class_number) "
                           "SELECT id, 班级 FROM added WHERE 班级 IS NOT NULL"),
            {semester.classNumber, semester.name, semester.teacher, semester.start, semester.end, semester.weeks}))
        return Failure {QStringLiteral("学期“%1”没有加上：%2").arg(semester.name, connection.LastErrorText())};
    // An empty Outcome means the semester and its class were both written.
    return {};
}
