/*
 * Turns a typed account and password into a logged-in session on the school server, or into a
 * message saying why not. LogIn opens the connection, then checks in turn that the schema version
 * matches this program and that the session's role is a registered account. Only after both checks
 * does the connection leave inside the ServerSession. ConnectionFailure maps libpq's failure text
 * to a message for the teacher. Semesters reads the semester list over a connection it is given.
 */
#include "ServerLogin.h"

#include "ServerAddress.h"
#include "ServerConnection.h"
#include "ServerSchema.h"

#include <QRegularExpression>

namespace {

// What libpq's text (English, the same in every locale) says went wrong before a session began.
QString ConnectionFailure(const ServerAddress& address, const QString& account, const ServerError& error)
{
    // Refused by our own checks of the settings, before anything was sent.
    if (error.serverMessage.isEmpty())
        return error.message;
    // The tests below run in order and the first match picks the message, so a text that fits
    // several gets the earliest one's.
    const QString reason = error.serverMessage;
    // Host and port as "host:port", shown in every server message so the teacher sees which server
    // was tried.
    const QString where = QStringLiteral("%1:%2").arg(address.host).arg(address.port);
    // The server says the same for an unknown account, so that nobody can probe for names.
    if (reason.contains(QLatin1String("password authentication failed")))
        return QStringLiteral("登录失败，请重新检查用户名和密码！\n学校服务器（%1）拒绝了账号“%2”的密码。")
            .arg(where, account);
    // The pattern is static, so it is compiled once and reused. It is case-insensitive, so "ssl"
    // or "Tls" match too.
    static const QRegularExpression tls(QStringLiteral("SSL|TLS|certificate"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (tls.match(reason).hasMatch())
        return QStringLiteral(
                   "与学校服务器（%1）的加密连接（TLS）没有建立，没有登录。\n请检查 settings.ini 的 [server] "
                   "rootCertificate 是否是学校服务器的证书，host 是否是证书上的名字。\n原因：%2")
            .arg(where, reason);
    if (reason.contains(QLatin1String("no pg_hba.conf entry")))
        return QStringLiteral("学校服务器（%1）不允许这台电脑以这种方式登录，请联系学校的技术人员。\n原因：%2")
            .arg(where, reason);
    static const QRegularExpression unreachable(
        QStringLiteral("could not connect|Connection refused|timeout expired|could not translate host name|"
                       "No route to host|Network is unreachable|server closed the connection"));
    if (unreachable.match(reason).hasMatch())
        return QStringLiteral("无法连接学校服务器（%1）：服务器没有响应。请检查网络，以及 settings.ini 的 [server] "
                              "host 和 port。\n原因：%2")
            .arg(where, reason);
    // Any unrecognised text still names the server and passes libpq's reason on unchanged.
    return QStringLiteral("无法登录学校服务器（%1）。\n原因：%2").arg(where, reason);
}

} // namespace

namespace ServerLogin {

Result<ServerSession> LogIn(const ServerAddress& address, const QString& account, const QString& password)
{
    ServerError error;
    // On failure the pointer is null and error holds the cause. Only the account, not the
    // password, is handed to ConnectionFailure.
    std::unique_ptr<ServerConnection> connection = ServerConnection::Open(address, account, password, error);
    if (!connection)
        return Failure {ConnectionFailure(address, account, error)};

    // A negative version means the schema could not be read, and 0 means none is installed; only
    // installed == known passes. For example, installed 3 with known 4 asks the technician to
    // upgrade the server, while installed 5 with known 4 asks for a newer program.
    const int installed = ServerSchema::InstalledVersion(*connection);
    const int known = ServerSchema::CurrentVersion();
    if (installed < 0)
        return Failure {
            QStringLiteral("学校服务器的数据库结构读不出，没有登录。\n原因：%1").arg(connection->LastErrorText())};
    if (installed == 0)
        return Failure {QStringLiteral("学校服务器上的数据库“%1”还没有 Lumora 的数据库结构，没有登录。\n"
                                       "请学校的技术人员用 lumora-server-admin upgrade 建立。")
                            .arg(address.database)};
    if (installed > known)
        return Failure {QStringLiteral("学校服务器的数据库结构是第 %1 版，比这台电脑上的 Lumora 新（它只认识到第 %2 "
                                       "版），没有登录。\n请先把这台电脑上的 Lumora 升级到新版本。")
                            .arg(installed)
                            .arg(known)};
    if (installed < known)
        return Failure {
            QStringLiteral("学校服务器的数据库结构是第 %1 版，这台电脑上的 Lumora 需要第 %2 版，没有登录。\n"
                           "请学校的技术人员用 lumora-server-admin upgrade 升级。")
                .arg(installed)
                .arg(known)};

    ServerRows rows;
    // This is the same query as ServerAccountStore::Verify: it maps the connection's session_user
    // role to its account row.
    if (!connection->Execute(QStringLiteral("SELECT 用户组 FROM lumora.accounts WHERE role_name = session_user"), {},
                             &rows))
        return Failure {
            QStringLiteral("学校服务器上的账号读不出，没有登录。\n原因：%1").arg(connection->LastErrorText())};
    // A role of the cluster that is no account of the school (the technician's own).
    if (rows.RowCount() != 1)
        return Failure {QStringLiteral("“%1”不是学校服务器上登记的账号，没有登录。").arg(account)};
    // The connection moves into the session. On every earlier return it is destroyed with the
    // local unique_ptr.
    return ServerSession {std::move(connection), rows.Value(0, 0).toString()};
}

Result<QList<Semester>> Semesters(ServerConnection& connection)
{
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT 班级, 学期名称, 班主任, 开始日期, 结束日期, 周数 "
                                           "FROM lumora.semesters ORDER BY id"),
                            {}, &rows))
        return Failure {QStringLiteral("学校服务器上的学期读不出：%1").arg(connection.LastErrorText())};
    QList<Semester> semesters;
    for (int i = 0; i < rows.RowCount(); ++i) {
        // Fields are taken by position from the SELECT list: 班级 and 周数 as int, 学期名称 and 班主任 as
        // text, and the two dates. The braces fill Semester in that order.
        semesters.append({rows.Value(i, 0).toInt(), rows.Value(i, 1).toString(), rows.Value(i, 2).toString(),
                          rows.Value(i, 3).toDate(), rows.Value(i, 4).toDate(), rows.Value(i, 5).toInt()});
    }
    return semesters;
}

} // namespace ServerLogin
