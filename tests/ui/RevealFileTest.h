#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// QtPrompter::RevealFile against a bus of the test's own (a private dbus-daemon), so that no
// desktop is touched: the file manager's ShowItems when one answers, the folder otherwise.
class RevealFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void withoutBusOpensTheFolder();
    void withoutFileManagerOpensTheFolder();
    void withFileManagerShowsTheFile();

public slots:
    // Stands in for the desktop: QDesktopServices hands file URLs here while the test runs.
    void recordOpenedUrl(const QUrl& url);

private:
    QString StartBus();

    QProcess m_busDaemon;
    QTemporaryDir m_busDir;
    QString m_busAddress;
    QList<QUrl> m_opened;
    QString m_file;
};
