#include "ServerAdministration.h"
#include "ServerTestSupport.h"
#include "ServerTransaction.h"

#include <QDate>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

class ServerConnectionTest : public ServerTest
{
};

namespace {

// A listener on loopback that answers libpq's request for TLS with "N", as a server without TLS
// does, then hangs up. One connection, and it gives up after a few seconds.
class ServerWithoutTls
{
public:
    ServerWithoutTls()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), length);
        listen(m_socket, 1);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            pollfd waiting {m_socket, POLLIN, 0};
            if (poll(&waiting, 1, 5000) != 1)
                return;
            const int client = accept(m_socket, nullptr, nullptr);
            char request[8];
            if (recv(client, request, sizeof request, MSG_WAITALL) == sizeof request)
                send(client, "N", 1, 0);
            pollfd closing {client, POLLIN, 0};
            poll(&closing, 1, 2000);
            close(client);
        });
    }
    ~ServerWithoutTls()
    {
        m_thread.join();
        close(m_socket);
    }
    int Port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

// TLS is required unless the setting allows plain text on loopback: a server that offers no TLS
// is refused, a certificate from another authority is refused, and plain text works only when
// allowed.
TEST_F(ServerConnectionTest, TlsRequiredUnlessPlainLoopbackIsAllowed)
{
    People();
    auto checked = Login(QStringLiteral("一班老师"));
    ASSERT_TRUE(checked);
    EXPECT_TRUE(checked->UsesTls());

    ServerAddress plain = Address();
    plain.allowPlainLoopback = true;
    ServerError error;
    auto unencrypted = ServerConnection::Open(plain, QStringLiteral("一班老师"), kPassword, error);
    ASSERT_TRUE(unencrypted) << error.message;
    EXPECT_FALSE(unencrypted->UsesTls());

    {
        ServerWithoutTls server;
        ServerAddress address = Address();
        address.port = server.Port();
        EXPECT_FALSE(ServerConnection::Open(address, QStringLiteral("一班老师"), kPassword, error));
        EXPECT_TRUE(error.message.startsWith(QStringLiteral("无法连接学校服务器："))) << error.message;
        EXPECT_TRUE(error.serverMessage.contains(QStringLiteral("SSL"))) << error.serverMessage;
    }

    QTemporaryDir other;
    const QString otherAuthority = other.filePath(QStringLiteral("other-ca.crt"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"),
                                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                 QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                 QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=other"), QStringLiteral("-keyout"),
                                 other.filePath(QStringLiteral("other.key")), QStringLiteral("-out"), otherAuthority}),
              0);
    ServerAddress stranger = Address();
    stranger.rootCertificate = otherAuthority;
    EXPECT_FALSE(ServerConnection::Open(stranger, QStringLiteral("一班老师"), kPassword, error));
    EXPECT_TRUE(error.serverMessage.contains(QStringLiteral("certificate verify failed"))) << error.serverMessage;

    EXPECT_FALSE(ServerConnection::Open(Address(), QStringLiteral("一班老师"), QStringLiteral("wrong"), error));
    EXPECT_EQ(error.message, QStringLiteral("登录失败，请重新检查用户名和密码！"));
}

// The account logs in in any letter case, as the role the server made for it, and changes its own
// password (the verifier, made on this side) but no other's.
TEST_F(ServerConnectionTest, AccountsLogInAsTheirOwnRoles)
{
    ASSERT_TRUE(ServerAdministration::AddSemester(Admin(), kSemester));
    ASSERT_TRUE(ServerAdministration::CreateAccount(Admin(), QStringLiteral("班主任"), QStringLiteral("Wang老师"),
                                                    kPassword, QStringLiteral("2025-9-1")))
        << Admin().LastErrorText();
    ASSERT_TRUE(ServerAdministration::CreateAccount(Admin(), QStringLiteral("班主任"), QStringLiteral("Li"), kPassword,
                                                    QStringLiteral("2025-9-1")));
    auto wang = Login(QStringLiteral("WANG老师"));
    ASSERT_TRUE(wang);
    EXPECT_EQ(wang->Role(), Address().RoleOf(QStringLiteral("Wang老师")));
    EXPECT_TRUE(ServerAdministration::SetPassword(*wang, QStringLiteral("Wang老师"), QStringLiteral("neu")))
        << wang->LastErrorText();
    EXPECT_FALSE(ServerAdministration::SetPassword(*wang, QStringLiteral("Li"), QStringLiteral("neu")));
    EXPECT_EQ(wang->LastErrorText(), QStringLiteral("权限不足，请以管理员登录后，再进行相关操作！"));
    EXPECT_FALSE(ServerAdministration::CreateAccount(*wang, QStringLiteral("管理员"), QStringLiteral("Evil"), kPassword,
                                                     QString()));
    EXPECT_TRUE(Login(QStringLiteral("wang老师"), QStringLiteral("neu")));
    // The password itself never reaches the server: only a verifier is accepted.
    EXPECT_FALSE(wang->Execute(QStringLiteral("SELECT lumora.set_password('Wang老师', 'plain')")));
    EXPECT_TRUE(Login(QStringLiteral("Li")));
}

// Values go in bound and come back typed; a text holding NUL is refused rather than cut short.
TEST_F(ServerConnectionTest, ValuesRoundTrip)
{
    const QDateTime when(QDate(2025, 3, 7), QTime(10, 21, 5, 250));
    const QVariantList values = {42, QStringLiteral("O'Brien \"张\" \\ ;"), QDate(2015, 3, 7), when, true, QVariant()};
    ServerRows rows;
    ASSERT_TRUE(Admin().Execute(
        QStringLiteral("SELECT $1::integer AS a, $2::text, $3::date, $4::timestamptz, $5::boolean, $6::text"), values,
        &rows))
        << Admin().LastErrorText();
    EXPECT_EQ(rows.ColumnName(0), QStringLiteral("a"));
    for (int i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.Value(0, i), values[i]);
    }
    EXPECT_FALSE(Admin().Execute(QStringLiteral("SELECT $1::text"), {QStringLiteral("a") + QChar(0) + u'b'}));
}

// The outermost transaction is a transaction, inner ones savepoints: an inner failure undoes its
// own part only; a commit after a refused statement says that nothing was written.
TEST_F(ServerConnectionTest, TransactionsNestAsSavepoints)
{
    Run(QStringLiteral("CREATE TABLE public.t (a integer)"));
    {
        ServerTransaction outer(Admin());
        ASSERT_TRUE(outer.IsActive());
        Run(QStringLiteral("INSERT INTO public.t VALUES (1)"));
        {
            ServerTransaction inner(Admin());
            ASSERT_TRUE(inner.IsActive());
            Run(QStringLiteral("INSERT INTO public.t VALUES (2)"));
            EXPECT_FALSE(Admin().Execute(QStringLiteral("INSERT INTO public.t VALUES ('x')")));
        }
        EXPECT_EQ(Admin().LastError().sqlState, QStringLiteral("22P02"));
        {
            ServerTransaction inner(Admin());
            Run(QStringLiteral("INSERT INTO public.t VALUES (3)"));
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_TRUE(outer.Commit()) << Admin().LastErrorText();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(a::text, ',' ORDER BY a) FROM public.t")).toString(),
              QStringLiteral("1,3"));

    {
        ServerTransaction failed(Admin());
        Run(QStringLiteral("INSERT INTO public.t VALUES (4)"));
        EXPECT_FALSE(Admin().Execute(QStringLiteral("INSERT INTO public.t VALUES ('x')")));
        EXPECT_FALSE(failed.Commit());
        EXPECT_FALSE(Admin().LastErrorText().isEmpty());
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM public.t")).toInt(), 2);
}
