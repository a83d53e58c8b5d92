/*
 * Tests QtPrompter::RevealFile on a private dbus-daemon started once for the whole case. Each test
 * makes an empty file under a folder with a Chinese name and routes file URLs from
 * QDesktopServices to recordOpenedUrl, so an opened folder lands in m_opened. Three cases are
 * checked: no connection, a bus where nobody owns the file manager name, and a bus where
 * FakeFileManager owns it.
 */
#include "RevealFileTest.h"

#include "QtPrompter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

namespace {

const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// The part of a file manager that RevealFile talks to.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Every URI passed to ShowItems, in call order.
    QStringList shown;

public slots:
    // Exported over D-Bus through ExportAllSlots; the startup id is ignored.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId)
        shown << uris;
    }
};

// Until the answer of the D-Bus call has been handled, RevealFile may still open the folder.
bool RevealFinished()
{
    // True once no QDBusPendingCallWatcher is left among the application's children; QTRY_VERIFY
    // polls it while the event loop runs.
    return QCoreApplication::instance()->findChildren<QDBusPendingCallWatcher*>().isEmpty();
}

} // namespace

void RevealFileTest::initTestCase()
{
    // An empty address means no bus could be started; the two bus tests then skip.
    m_busAddress = StartBus();
}

void RevealFileTest::init()
{
    m_opened.clear();
    QVERIFY(m_busDir.isValid());
    m_file = m_busDir.filePath(QStringLiteral("导出/学生名单.xls"));
    QVERIFY(QDir().mkpath(QFileInfo(m_file).absolutePath()));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // QDesktopServices calls recordOpenedUrl by name, which is why it is declared as a slot.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "recordOpenedUrl");
}

void RevealFileTest::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void RevealFileTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("reveal-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("reveal-file-manager"));
    if (m_busDaemon.state() != QProcess::NotRunning) {
        m_busDaemon.terminate();
        m_busDaemon.waitForFinished();
    }
}

void RevealFileTest::recordOpenedUrl(const QUrl& url)
{
    m_opened << url;
}

QString RevealFileTest::StartBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty() || !m_busDir.isValid())
        return {};
    // A bus that starts no services: a file manager installed on this machine must not appear.
    const QString config = m_busDir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Without the eavesdrop allowances this dbus-daemon delivers no replies.
    file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                   .arg(m_busDir.path())
                   .toUtf8());
    file.close();
    // --nofork keeps the daemon as this QProcess's own child so that terminate() reaches it, and
    // --print-address writes the address clients connect to as its first output line.
    m_busDaemon.start(
        daemon,
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_busDaemon.waitForStarted())
        return {};
    // Waits until a whole line has come, since the address can arrive in pieces; an empty string
    // is returned if the daemon stops or the wait times out first.
    while (!m_busDaemon.canReadLine()) {
        if (!m_busDaemon.waitForReadyRead())
            return {};
    }
    return QString::fromUtf8(m_busDaemon.readLine()).trimmed();
}

void RevealFileTest::withoutBusOpensTheFolder()
{
    // The name of a connection that was never made, so RevealFile has no bus to ask.
    QtPrompter(QStringLiteral("reveal-no-such-bus")).RevealFile(nullptr, m_file);

    QCOMPARE(m_opened, QList<QUrl> {QUrl::fromLocalFile(QFileInfo(m_file).absolutePath())});
}

void RevealFileTest::withoutFileManagerOpensTheFolder()
{
    if (m_busAddress.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(QDBusConnection::connectToBus(m_busAddress, QStringLiteral("reveal-client")).isConnected());

    QtPrompter(QStringLiteral("reveal-client")).RevealFile(nullptr, m_file);

    // The answer from the bus arrives later, so the check waits until it has been handled before
    // looking at m_opened.
    QTRY_VERIFY(RevealFinished());
    QCOMPARE(m_opened, QList<QUrl> {QUrl::fromLocalFile(QFileInfo(m_file).absolutePath())});
}

void RevealFileTest::withFileManagerShowsTheFile()
{
    if (m_busAddress.isEmpty())
        QSKIP("dbus-daemon is not installed");
    QDBusConnection fileManagerBus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("reveal-file-manager"));
    QVERIFY(fileManagerBus.isConnected());
    FakeFileManager fileManager;
    // Registered at the path and under the name a file manager uses, so RevealFile finds it as it
    // would a real one.
    QVERIFY(fileManagerBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                          QDBusConnection::ExportAllSlots));
    QVERIFY(fileManagerBus.registerService(FileManagerService));
    QVERIFY(QDBusConnection::connectToBus(m_busAddress, QStringLiteral("reveal-client")).isConnected());

    // A relative path names the same file: the file manager is given the absolute one.
    const QString relative = QDir::current().relativeFilePath(m_file);
    QtPrompter(QStringLiteral("reveal-client")).RevealFile(nullptr, relative);

    QTRY_VERIFY(RevealFinished());
    QCOMPARE(fileManager.shown.size(), 1);
    const QString uri = fileManager.shown.first();
    QCOMPARE(QUrl(uri), QUrl::fromLocalFile(QFileInfo(m_file).absoluteFilePath()));
    // The path contains Chinese characters, so the URI must carry them percent-encoded in ASCII.
    QVERIFY2(std::all_of(uri.cbegin(), uri.cend(), [](QChar c) { return c.unicode() < 0x80; }), qPrintable(uri));
    QCOMPARE(m_opened, QList<QUrl>());
    // Taken off the bus so the name is free for any test that runs later.
    fileManagerBus.unregisterService(FileManagerService);
    fileManagerBus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

#include "RevealFileTest.moc"
