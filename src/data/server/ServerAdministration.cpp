/*
 * Runs the administration statements for accounts, semesters, classes and their assignments, each
 * as one parameterized statement on a ServerConnection. Each function returns whether it
 * succeeded, and the reason is left as the connection's last error. When an account's password is
 * set, the password itself is not sent. Instead a verifier is computed on the client, salted with
 * the role name that the server reports. Inserts that can match nothing are checked with Changed,
 * so an unknown name becomes an error instead of a silent success.
 */
#include "ServerAdministration.h"

#include "ServerConnection.h"

namespace ServerAdministration {

namespace {

// The role's name comes from the server, which makes it (lumora.role_name): the verifier is
// salted with it.
QString Verifier(ServerConnection& connection, const QString& account, const QString& password)
{
    // A failed query gives an empty verifier. Callers treat an empty verifier as failure and leave
    // the error that Execute set.
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT lumora.role_name($1)"), {account}, &rows))
        return {};
    return connection.PasswordVerifier(rows.Value(0, 0).toString(), password);
}

// Tells a statement that changed nothing from one that did: "no such account" and the like.
bool Changed(ServerConnection& connection, const QString& nothingChanged)
{
    // Only a count of zero counts as "nothing changed"; the text then becomes the connection's
    // client error.
    if (connection.AffectedRows() > 0)
        return true;
    connection.SetLastError(ServerError::Client(nothingChanged));
    return false;
}

} // namespace

bool CreateAccount(ServerConnection& connection, const QString& group, const QString& account, const QString& password,
                   const QString& lastLogin)
{
    const QString verifier = Verifier(connection, account, password);
    // The verifier is computed first, and the statement runs only when one was obtained.
    return !verifier.isEmpty()
        && connection.Execute(QStringLiteral("SELECT lumora.create_account($1, $2, $3, $4)"),
                              {group, account, verifier, lastLogin});
}

bool SetPassword(ServerConnection& connection, const QString& account, const QString& password)
{
    // Same order as CreateAccount: the role-name query and the verifier come before the update.
    const QString verifier = Verifier(connection, account, password);
    return !verifier.isEmpty()
        && connection.Execute(QStringLiteral("SELECT lumora.set_password($1, $2)"), {account, verifier});
}

bool DeleteAccount(ServerConnection& connection, const QString& account)
{
    // Has no Changed check; success is whatever lumora.delete_account reports.
    return connection.Execute(QStringLiteral("SELECT lumora.delete_account($1)"), {account});
}

bool AddSemester(ServerConnection& connection, const QString& semester)
{
    // Adding a semester that already exists succeeds and changes nothing, which is why this one
    // has no Changed check.
    return connection.Execute(
        QStringLiteral("INSERT INTO lumora.semesters (学期名称) VALUES ($1) ON CONFLICT (学期名称) DO NOTHING"),
        {semester});
}

bool AddClass(ServerConnection& connection, const QString& semester, int classNumber, const QString& grade)
{
    // An unknown semester makes the SELECT produce no row, so nothing is inserted and Changed
    // reports it. An existing class has its grade updated instead, and that still counts as one
    // row.
    return connection.Execute(QStringLiteral("INSERT INTO lumora.classes (semester_id, class_number, grade) "
                                             "SELECT id, $2, $3 FROM lumora.semesters WHERE 学期名称 = $1 "
                                             "ON CONFLICT (semester_id, class_number) DO UPDATE SET grade = $3"),
                              {semester, classNumber, grade})
        && Changed(connection, QStringLiteral("没有学期“%1”").arg(semester));
}

bool AssignClass(ServerConnection& connection, const QString& account, const QString& semester, int classNumber)
{
    // Zero rows here can mean an unknown account, a missing class in that semester, or an
    // assignment that already exists, which is why the message names all three.
    return connection.Execute(
               QStringLiteral("INSERT INTO lumora.class_assignments (account_id, semester_id, class_number) "
                              "SELECT a.id, c.semester_id, c.class_number FROM lumora.accounts a, lumora.classes c "
                              "JOIN lumora.semesters s ON s.id = c.semester_id "
                              "WHERE a.用户名 = $1 AND s.学期名称 = $2 AND c.class_number = $3 ON CONFLICT DO NOTHING"),
               {account, semester, classNumber})
        && Changed(connection,
                   QStringLiteral("没有账号“%1”，或学期“%2”没有 %3 班（已分配的不再分配）")
                       .arg(account, semester)
                       .arg(classNumber));
}

bool AssignGrade(ServerConnection& connection, const QString& account, const QString& semester, const QString& grade)
{
    // The grade is taken as given and not checked against the semester's classes; zero rows means
    // an unknown account or semester, or an assignment already made.
    return connection.Execute(QStringLiteral("INSERT INTO lumora.grade_heads (account_id, semester_id, grade) "
                                             "SELECT a.id, s.id, $3 FROM lumora.accounts a, lumora.semesters s "
                                             "WHERE a.用户名 = $1 AND s.学期名称 = $2 ON CONFLICT DO NOTHING"),
                              {account, semester, grade})
        && Changed(connection, QStringLiteral("没有账号“%1”或学期“%2”（已分配的不再分配）").arg(account, semester));
}

} // namespace ServerAdministration
