/*
 * Serves the program's account operations from the school server. Accounts, Exists, Add, Delete
 * and SetPassword take the run's shared connection through m_link.Hold(). The HeldLink keeps the
 * link's lock until it goes out of scope at return, so no other store's statements come in
 * between. Verify instead opens a separate connection at m_address as the named account and reads
 * that role's group. HasPassword reduces Verify's answer to yes or no.
 */
#include "ServerAccountStore.h"

#include "ServerAdministration.h"
#include "ServerConnection.h"
#include "ServerLink.h"

namespace {

// A refused login (a wrong password, an account the server does not know), told apart from a
// server that cannot be reached: only the first is a wrong password.
bool IsRefusedLogin(const ServerError& error)
{
    // Either test alone counts as a refusal: PostgreSQL's SQLSTATE for a failed password, its
    // SQLSTATE for a refused authorization, or libpq's message text.
    return error.sqlState == u"28P01" || error.sqlState == u"28000"
        || error.serverMessage.contains(QLatin1String("password authentication failed"));
}

} // namespace

ServerAccountStore::ServerAccountStore(ServerLink& link, ServerAddress address)
    : m_link(link)
    , m_address(std::move(address))
{
}

Result<QList<Account>> ServerAccountStore::Accounts()
{
    const HeldLink held = m_link.Hold();
    ServerConnection& connection = held.Connection();
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT 用户组, 用户名, 最后登录时间 FROM lumora.accounts ORDER BY id"), {},
                            &rows))
        return Failure {QStringLiteral("账号无法读取：%1").arg(connection.LastErrorText())};
    QList<Account> accounts;
    for (int i = 0; i < rows.RowCount(); ++i)
        accounts << Account {rows.Value(i, 0).toString(), rows.Value(i, 1).toString(), rows.Value(i, 2).toString()};
    return accounts;
}

Result<bool> ServerAccountStore::Exists(const QString& name)
{
    const HeldLink held = m_link.Hold();
    ServerConnection& connection = held.Connection();
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT EXISTS (SELECT 1 FROM lumora.accounts WHERE 用户名 = $1)"), {name},
                            &rows))
        return Failure {QStringLiteral("账号无法读取：%1").arg(connection.LastErrorText())};
    // SELECT EXISTS always yields exactly one row, so row 0 is read without checking the count.
    return rows.Value(0, 0).toBool();
}

Outcome ServerAccountStore::Add(const Account& account, const QString& password)
{
    const HeldLink held = m_link.Hold();
    ServerConnection& connection = held.Connection();
    // The work runs on the logged-in teacher's own connection, so the server decides for that role
    // whether it is allowed, and a refusal comes back as the connection's error text.
    if (!ServerAdministration::CreateAccount(connection, account.group, account.name, password, account.lastLogin))
        return Failure {connection.LastErrorText()};
    return {};
}

Outcome ServerAccountStore::Delete(const QString& name)
{
    const HeldLink held = m_link.Hold();
    ServerConnection& connection = held.Connection();
    if (!ServerAdministration::DeleteAccount(connection, name))
        return Failure {connection.LastErrorText()};
    return {};
}

Outcome ServerAccountStore::SetPassword(const QString& name, const QString& password)
{
    const HeldLink held = m_link.Hold();
    ServerConnection& connection = held.Connection();
    if (!ServerAdministration::SetPassword(connection, name, password))
        return Failure {connection.LastErrorText()};
    return {};
}

Result<std::optional<QString>> ServerAccountStore::Verify(const QString& name, const QString& typed)
{
    // A connection of its own: the run's connection stays the logged-in teacher's.
    ServerError error;
    // This is not taken through m_link. No lock is held while this login is made, and the run's
    // connection stays as it was.
    const std::unique_ptr<ServerConnection> login = ServerConnection::Open(m_address, name, typed, error);
    if (!login) {
        // Only a refused login becomes an empty answer. Any other failure to open, such as an
        // unreachable server, is returned as a Failure carrying error.message.
        if (IsRefusedLogin(error))
            return std::optional<QString>();
        return Failure {error.message};
    }
    ServerRows rows;
    if (!login->Execute(QStringLiteral("SELECT 用户组 FROM lumora.accounts WHERE role_name = session_user"), {}, &rows))
        return Failure {QStringLiteral("账号无法读取：%1").arg(login->LastErrorText())};
    // A role of the server that is no account of the program (the technician's own) is no login.
    if (rows.RowCount() != 1)
        return std::optional<QString>();
    // Exactly one row holds the group of the account whose role this connection logged in as. The
    // separate connection object is released when login goes out of scope.
    return std::optional<QString>(rows.Value(0, 0).toString());
}

Result<bool> ServerAccountStore::HasPassword(const QString& name, const QString& password)
{
    const Result<std::optional<QString>> group = Verify(name, password);
    if (!group)
        return Failure {group.Error()};
    // An empty optional (a refusal) becomes false and a group becomes true. Only a failure to
    // reach or read the server is passed on as a Failure.
    return group->has_value();
}
