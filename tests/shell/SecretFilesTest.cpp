// The files that hold secrets (settings.ini with the key of user.mdb and the first administrator
// password, user.mdb with the accounts, the kept original of the earlier version's user.mdb) are
// their owner's alone: from a real first start, after a start that finds them open to others, and
// from a conversion of the earlier version's user.mdb.

#include "LegacyConversion.h"
#include "Settings.h"
#include "StoragePaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

int Mode(const QString& path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 0777);
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SecretFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // What a desktop session usually has: new files readable by everyone.
        m_umask = ::umask(022);
    }

    void TearDown() override { ::umask(m_umask); }

    StoragePaths Paths() const { return StoragePaths::Under(m_root.path()); }

    // Starts Lumora on R and lets it end at the login dialog, as a person closing it would.
    void StartUntilLogin()
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(LUMORA_PROGRAM),
                      {QStringLiteral("--data-dir"), m_root.path(), QStringLiteral("--exit-at-login")});
        ASSERT_TRUE(program.waitForFinished(120000)) << "Lumora did not end at the login";
        ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }

    QTemporaryDir m_root;
    mode_t m_umask = 022;
};

TEST_F(SecretFilesTest, AFirstStartMakesThemTheOwnersAlone)
{
    StartUntilLogin();
    EXPECT_EQ(Mode(Paths().settingsIni), 0600);
    EXPECT_EQ(Mode(Paths().userDatabase), 0600);
    EXPECT_EQ(Mode(Paths().termDatabase), 0644); // the others follow the session, as before
    EXPECT_EQ(Settings::Load(Paths().settingsIni).databasePassword, Settings().databasePassword);
}

TEST_F(SecretFilesTest, AStartTightensWhatItFindsOpen)
{
    StartUntilLogin();
    const QString backups = LegacyConversion::BackupDirectory(m_root.path()) + QStringLiteral("/customer");
    ASSERT_TRUE(QDir().mkpath(backups));
    const QStringList secrets = {Paths().settingsIni, Paths().userDatabase, backups + QStringLiteral("/user.mdb"),
                                 backups + QStringLiteral("/user (2).mdb")};
    for (const QString& path : secrets) {
        if (!QFile::exists(path)) {
            QFile copy(path);
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write("Standard Jet DB");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    }
    const QByteArray settings = Bytes(Paths().settingsIni);
    const QByteArray accounts = Bytes(Paths().userDatabase);

    StartUntilLogin();

    for (const QString& path : secrets)
        EXPECT_EQ(Mode(path), 0600) << path.toStdString();
    EXPECT_EQ(Bytes(Paths().settingsIni), settings);
    EXPECT_EQ(Bytes(Paths().userDatabase), accounts);
    EXPECT_EQ(Mode(Paths().termDatabase), 0644);
}

TEST_F(SecretFilesTest, AConvertedUserDatabaseAndItsOriginalAreTheOwnersAlone)
{
    const QString user = Paths().userDatabase;
    ASSERT_TRUE(QDir().mkpath(Paths().customerDirectory));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LEGACY_FIXTURES) + QStringLiteral("/testV2000.mdb"), user));
    ASSERT_EQ(::chmod(QFile::encodeName(user).constData(), 0644), 0);

    const LegacyConversion::Summary summary
        = LegacyConversion::ConvertFiles(m_root.path(), {{user, Settings().databasePassword}},
                                         [](const QString&, const QString&, qint64, qint64) { return true; });

    ASSERT_EQ(summary.files, 1) << summary.failures.join(u'\n').toStdString();
    EXPECT_EQ(Mode(user), 0600);
    EXPECT_EQ(Mode(summary.backupDirectory + QStringLiteral("/customer/user.mdb")), 0600);
}

} // namespace
