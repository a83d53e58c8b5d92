#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QSettings;

// Where the school server is and how to reach it: the [server] section of settings.ini.
//
// TLS is required, with the server's certificate checked against rootCertificate and its name
// against host (libpq's sslmode=verify-full): the teachers' passwords and the pupils' records
// cross the school's network, and "require" alone would accept any machine that answers in the
// server's place. Only a server on this machine (loopback) may be reached without TLS, and only
// when allowPlainLoopback says so.
struct ServerAddress
{
    QString host;
    int port = 5432;
    QString database = QStringLiteral("lumora");
    QString rootCertificate; // the CA file that signed the server's certificate
    bool allowPlainLoopback = false;

    using Parameters = QList<QPair<QByteArray, QByteArray>>;

    // Reads the [server] section; missing keys take their defaults and are written back.
    static ServerAddress Read(QSettings& settings);
    // 127.0.0.0/8, ::1, "localhost", or a local socket folder.
    bool IsLoopback() const;
    // The role an account logs in as: "<database>.<account>", Latin letters in lower case (account
    // names compare without regard to case). The server makes the same name (lumora.role_name).
    QString RoleOf(const QString& account) const;
    // libpq's connection keywords for the account; false with the reason in error when this
    // address may not be used (plain text asked for where it is not allowed, no host).
    bool ConnectionParameters(const QString& account, const QString& password, Parameters& parameters,
                              QString& error) const;
};
