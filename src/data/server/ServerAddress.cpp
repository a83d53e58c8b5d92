/*
 * Reads the [server] section of the settings, tells whether the host is on this machine, and turns
 * an account and password into libpq connection keywords. Read fills in any missing keys with the
 * struct's defaults and writes the whole section back. ConnectionParameters relies on IsLoopback
 * to decide whether TLS may be dropped, and on RoleOf for the login name.
 */
#include "ServerAddress.h"

#include <QSettings>

#include <arpa/inet.h>

#include <cstring>

namespace {

const QString kSection = QStringLiteral("server/");

// Only A to Z are lowered; every other character, accented or Chinese, stays as it is, so the
// result does not depend on the locale: "Wang老师" becomes "wang老师".
QString FoldLatin(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

} // namespace

ServerAddress ServerAddress::Read(QSettings& settings)
{
    ServerAddress address;
    bool missing = false;
    // Gives the stored value when the key exists; otherwise gives the default and notes that
    // something was missing.
    auto read = [&](const char* key, const QVariant& fallback) {
        const QString name = kSection + QLatin1String(key);
        if (settings.contains(name))
            return settings.value(name);
        missing = true;
        return fallback;
    };
    address.host = read("host", address.host).toString();
    address.port = read("port", address.port).toInt();
    address.database = read("database", address.database).toString();
    address.rootCertificate = read("rootCertificate", address.rootCertificate).toString();
    address.allowPlainLoopback = read("allowPlainLoopback", address.allowPlainLoopback).toBool();
    // One missing key rewrites all five, values already read included, so the file ends up with a
    // complete section; sync writes it out at once.
    if (missing) {
        settings.setValue(kSection + QStringLiteral("host"), address.host);
        settings.setValue(kSection + QStringLiteral("port"), address.port);
        settings.setValue(kSection + QStringLiteral("database"), address.database);
        settings.setValue(kSection + QStringLiteral("rootCertificate"), address.rootCertificate);
        settings.setValue(kSection + QStringLiteral("allowPlainLoopback"), address.allowPlainLoopback);
        settings.sync();
    }
    return address;
}

bool ServerAddress::IsLoopback() const
{
    // A host starting with "/" is a folder holding a local socket.
    if (host.startsWith(u'/') || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = host.toLatin1();
    in_addr v4 {};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6 {};
    // For IPv6 only ::1 itself counts; any host name other than "localhost" is not treated as
    // loopback.
    return inet_pton(AF_INET6, text.constData(), &v6) == 1 && std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

QString ServerAddress::RoleOf(const QString& account) const
{
    return database + u'.' + FoldLatin(account);
}

bool ServerAddress::ConnectionParameters(const QString& account, const QString& password, Parameters& parameters,
                                         QString& error) const
{
    // Cleared first, so a failure always leaves an empty list.
    parameters.clear();
    if (host.trimmed().isEmpty()) {
        error = QStringLiteral("没有设置学校服务器的地址（settings.ini 的 [server] host）");
        return false;
    }
    if (database.trimmed().isEmpty()) {
        error = QStringLiteral("没有设置学校服务器上的数据库名（settings.ini 的 [server] database）");
        return false;
    }
    // Plain text needs both the setting and a loopback host; the setting on a remote host is
    // refused rather than quietly falling back to TLS.
    const bool plain = allowPlainLoopback && IsLoopback();
    if (allowPlainLoopback && !plain) {
        error = QStringLiteral("只有本机上的服务器才能不加密连接；“%1”不在本机，连接必须使用 TLS").arg(host);
        return false;
    }
    auto add = [&](const char* keyword, const QString& value) { parameters.append({keyword, value.toUtf8()}); };
    add("host", host);
    add("port", QString::number(port));
    add("dbname", database);
    add("user", RoleOf(account));
    add("password", password);
    add("sslmode", plain ? QStringLiteral("disable") : QStringLiteral("verify-full"));
    // Without a root certificate the keyword is left out, and libpq looks for its default root
    // file.
    if (!plain && !rootCertificate.isEmpty())
        add("sslrootcert", rootCertificate);
    add("connect_timeout", QStringLiteral("10"));
    add("application_name", QStringLiteral("Lumora"));
    add("client_encoding", QStringLiteral("UTF8"));
    return true;
}
