#include "ServerAddress.h"

#include <gtest/gtest.h>

namespace {

QString Parameter(const ServerAddress::Parameters& parameters, const char* keyword)
{
    for (const auto& [key, value] : parameters) {
        if (key == keyword)
            return QString::fromUtf8(value);
    }
    return {};
}

} // namespace

// TLS with the server's certificate checked is the rule; plain text only on this machine and only
// when the setting allows it. A refused address never reaches the network.
TEST(ServerAddressTest, TlsUnlessThePlainSettingMeetsALoopbackHost)
{
    const struct
    {
        const char* host;
        bool allowPlain;
        const char* sslmode; // nullptr: refused
    } cases[] = {
        {"school.example", false, "verify-full"},
        {"127.0.0.1", false, "verify-full"},
        {"127.0.0.1", true, "disable"},
        {"127.9.9.9", true, "disable"},
        {"::1", true, "disable"},
        {"localhost", true, "disable"},
        {"192.0.2.10", true, nullptr},
        {"school.example", true, nullptr},
        {"::ffff:127.0.0.1", true, nullptr},
        {"", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        ServerAddress address;
        address.host = QString::fromLatin1(c.host);
        address.allowPlainLoopback = c.allowPlain;
        address.rootCertificate = QStringLiteral("/etc/lumora/ca.crt");
        ServerAddress::Parameters parameters;
        QString error;
        const bool usable
            = address.ConnectionParameters(QStringLiteral("Zhang"), QStringLiteral("pw"), parameters, error);
        if (!c.sslmode) {
            EXPECT_FALSE(usable);
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(parameters.isEmpty());
            continue;
        }
        ASSERT_TRUE(usable) << error.toStdString();
        EXPECT_EQ(Parameter(parameters, "sslmode"), QString::fromLatin1(c.sslmode));
        EXPECT_EQ(Parameter(parameters, "sslrootcert"), QString::fromLatin1(c.allowPlain ? "" : "/etc/lumora/ca.crt"));
        EXPECT_EQ(Parameter(parameters, "user"), QStringLiteral("lumora.zhang"));
    }
}

// The role is the account with Latin letters folded, behind the database's name, so no account can
// name a role of the cluster itself.
TEST(ServerAddressTest, RoleIsTheAccountBehindTheDatabase)
{
    ServerAddress address;
    address.database = QStringLiteral("school");
    EXPECT_EQ(address.RoleOf(QStringLiteral("ADMIN")), QStringLiteral("school.admin"));
    EXPECT_EQ(address.RoleOf(QStringLiteral("张Lao师")), QStringLiteral("school.张lao师"));
    EXPECT_EQ(address.RoleOf(QStringLiteral("postgres")), QStringLiteral("school.postgres"));
}
