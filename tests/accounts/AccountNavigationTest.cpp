/*
 * Tests that choosing each account item in the main window's navigation tree opens its dialog. The
 * fixture's scripted modal runner stands in for the modal loop: each lambda pushed onto it
 * receives the next dialog as it opens, and titles() lists every dialog shown. init starts a fresh
 * program state and window for each test, and cleanup stops them, so no test sees another's
 * dialogs or files.
 */
#include "AccountFiles.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "TestApplication.h"

#include <QDialog>
#include <QPushButton>

#include <memory>

// The account tools as the administrator reaches them from the navigation tree.
class AccountNavigationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        // Prepare collects what went wrong in failures; the joined lines become the failure
        // message.
        QVERIFY2(m_fixture.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        m_state = m_fixture.Start();
        QVERIFY(m_state);
        m_prompter = m_fixture.Prompter();
        m_runner = m_fixture.Runner();
        m_window = m_fixture.OpenWindow();
    }

    void cleanup()
    {
        m_fixture.Stop();
        m_window = nullptr;
    }

    void itemsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::newRow("用户管理") << "用户管理"
                                  << "用户管理操作界面";
        QTest::newRow("权限管理") << "权限管理"
                                  << "权限管理";
        QTest::newRow("更改我的密码") << "更改我的密码"
                                      << "修改密码操作界面";
    }

    void itemsOpenTheirWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, title);
        QString breadcrumbWhileOpen;
        // This runs while the dialog is open, so it catches the breadcrumb before the window sets
        // it back to the root.
        m_runner->push([&](QDialog&) { breadcrumbWhileOpen = m_window->Breadcrumb(); });
        QVERIFY(m_window->SelectNavigationItem(item));
        QVERIFY(breadcrumbWhileOpen.endsWith(QStringLiteral(" > ") + item));
        QVERIFY(m_window->SelectNavigationItem(item)); // the root was selected in between
        // Choosing the item twice opens the dialog twice, and each opening adds one title.
        QCOMPARE(m_runner->titles(), QStringList({title, title}));
        QCOMPARE(m_window->Breadcrumb(), QStringLiteral("导航菜单 >.."));
    }

    void plusClosesThePermissionsAndOpensTheAccounts()
    {
        // In the permissions dialog, 按钮1 is clicked; the second, empty action receives the
        // accounts dialog it opens.
        m_runner->push([](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
        });
        m_runner->push([](QDialog&) {});
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("权限管理")));
        QCOMPARE(m_runner->titles(), QStringList({"权限管理", "用户管理操作界面"}));
        // The administrator's permission table still has its seven rows, as many as AllAllowedRows
        // gives.
        QCOMPARE(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")).size(), 7);
    }

private:
    MainWindowFixture m_fixture;
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    ScriptedModalRunner* m_runner = nullptr;
    MainWindow* m_window = nullptr;
};

LUMORA_TEST_MAIN(AccountNavigationTest)
#include "AccountNavigationTest.moc"
