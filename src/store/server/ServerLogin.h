#pragma once

#include "Result.h"
#include "Semester.h"

#include <QList>
#include <QString>

#include <memory>

class ServerConnection;
struct ServerAddress;

// A teacher logged in on the school server: the connection as the account's own role, and the
// account's group as the server keeps it.
struct ServerSession
{
    std::unique_ptr<ServerConnection> connection;
    QString group;
};

// The login's 学校服务器 mode, and what the semester window reads there.
namespace ServerLogin {

// Connects as the account's own role with the typed password (TLS as the address says) and checks
// that the server's schema is the one this program knows. Each failure says which it was: a refused
// password, a server that does not answer, a TLS connection that could not be made, a schema of
// another version. No reason ever holds the password.
Result<ServerSession> LogIn(const ServerAddress& address, const QString& account, const QString& password);

// The school's semesters in the order they were made.
Result<QList<Semester>> Semesters(ServerConnection& connection);

} // namespace ServerLogin
