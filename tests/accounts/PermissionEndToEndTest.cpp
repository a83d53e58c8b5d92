/*
 * Drives the whole program through its main window to show that a right the administrator forbids
 * is refused to another user. The fixture prepares its files once, starts a program state and
 * opens the main window before each test, and stops everything afterwards. Each modal dialog the
 * window opens is served by the next handler pushed on the scripted runner, so every push must
 * come before the call that opens its dialog. The test creates a 课代表 account, forbids 删除 on 奖惩记录
 * and seeds one record. It then logs in as that account and expects exactly one refusal prompt,
 * with the record still stored.
 */
#include "AccountFiles.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "RecordActions.h"
#include "RecordBrowser.h"
#include "TestApplication.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

namespace {

// The command run on the selected record; the test expects the permission check to refuse it.
constexpr RecordActionId kDeleteCommand = RecordActionId::Delete;

} // namespace

// What the administrator sets in the account and permission windows holds for another user.
class PermissionEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        // Prepare runs once for the whole class; any failure lines it collects are joined into the
        // message shown when it fails.
        QVERIFY2(m_fixture.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        // Each test gets a fresh state. QVERIFY returns from init on a null result, so the lookups
        // below never run without a state.
        m_state = m_fixture.Start();
        QVERIFY(m_state);
        m_prompter = m_fixture.Prompter();
        m_runner = m_fixture.Runner();
        m_window = m_fixture.OpenWindow();
    }

    void cleanup()
    {
        m_fixture.Stop();
        // Cleared after Stop so that no test can reach a window left over from an earlier one.
        m_window = nullptr;
    }

    void aForbiddenDeleteRefusesTheMonitor()
    {
        // The administrator creates a monitor's account ...
        m_runner->push([](QDialog& dialog) {
            // Runs when selecting 用户管理 below opens the account dialog: it picks the group and
            // fills the name and password of the new account.
            dialog.findChild<QComboBox*>(QStringLiteral("组合框_组别"))->setCurrentText(QStringLiteral("课代表"));
            dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_用户名"))->setText(QStringLiteral("monitor"));
            dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码"))->setText(QStringLiteral("m0nitor"));
            // Fires the 新建 action, which the test relies on to create the account; reject then
            // closes the dialog so the modal run returns.
            TriggerMenu(dialog, QStringLiteral("新建"));
            dialog.reject();
        });
        // Opens the account dialog, which consumes the handler pushed above; the push has to come
        // first.
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("用户管理")));
        // ... and forbids the group 删除 on 奖惩记录.
        m_runner->push([](QDialog& dialog) {
            dialog.findChild<QComboBox*>(QStringLiteral("组合框_用户组"))->setCurrentText(QStringLiteral("课代表"));
            auto* grid = dialog.findChild<QTableWidget*>(QStringLiteral("超级列表框1"));
            // Row 3, column 9 is the cell the trailing comment names. A click followed by a double
            // click shows the chooser over it, as in the matrix window test.
            const QPoint at = grid->visualItemRect(grid->item(3, 9)).center(); // 删除, 奖惩记录
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            // 组合框1 is the chooser laid over the cell. Rejecting the dialog afterwards is expected
            // to store the grid, which the query below reads back.
            dialog.findChild<QComboBox*>(QStringLiteral("组合框1"))->setCurrentText(QStringLiteral("禁止"));
            dialog.reject();
        });
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("权限管理")));
        // Only the 删除 row may hold 禁止 in the 奖惩记录 column of the group's table.
        QCOMPARE(AccountFiles::Rows(m_state->user.semester.permissionDatabase, QString(),
                                    QStringLiteral("select 权限, 奖惩记录 from [课代表] where 奖惩记录 = '禁止'")),
                 (QList<QStringList> {{"删除", "禁止"}}));
        // Run returns an empty error text on success. The inserted row gives the monitor one
        // record to see and then try to delete.
        QCOMPARE(AccountFiles::Run(
                     m_state->user.semester.database, QString(),
                     QStringLiteral("insert into 奖惩记录 values (?, ?, ?, ?, ?, ?)"),
                     {1, QStringLiteral("甲"), 5, QDate(2015, 3, 9), QStringLiteral("奖励"), QStringLiteral("a")}),
                 QString());

        // The monitor logs in, sees the records, and is refused the delete.
        m_runner->push([](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_账号"))->setText(QStringLiteral("monitor"));
            dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码"))->setText(QStringLiteral("m0nitor"));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_登录")), Qt::LeftButton);
        });
        // Logout shows the login dialog, which the handler above fills in as monitor; the state
        // must then be logged in under 课代表.
        m_window->Logout();
        QVERIFY(m_state->user.loggedIn);
        QCOMPARE(m_state->user.group, QStringLiteral("课代表"));
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("奖惩记录")));
        // Viewing is still allowed, since only 删除 was forbidden, so the one seeded record is
        // listed.
        QCOMPARE(m_window->Browser()->Grid()->rowCount(), 1);
        // Emptied so that the single prompt counted below can only come from the delete.
        m_prompter->clear();

        m_window->Browser()->Grid()->selectRow(0);
        m_window->Browser()->RunRecordCommand(kDeleteCommand);

        // One prompt carrying the refusal text, and the name 甲 still in the table: the delete
        // stopped before writing anything.
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->calls().front().text, QStringLiteral("权限不够，请联系管理员调整权限！"));
        QCOMPARE(
            AccountFiles::Rows(m_state->user.semester.database, QString(), QStringLiteral("select 姓名 from 奖惩记录")),
            QList<QStringList> {{"甲"}});
        // Every pushed handler must have been used, which proves that each expected dialog really
        // opened.
        QCOMPARE(m_runner->remainingHandlers(), 0);
    }

private:
    // Triggers each QAction of the dialog whose text matches exactly; if no action matches,
    // nothing happens, and if several match, each one fires.
    static void TriggerMenu(QDialog& dialog, const QString& text)
    {
        for (QAction* action : dialog.findChildren<QAction*>()) {
            if (action->text() == text)
                action->trigger();
        }
    }

    MainWindowFixture m_fixture;
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    ScriptedModalRunner* m_runner = nullptr;
    MainWindow* m_window = nullptr;
};

LUMORA_TEST_MAIN(PermissionEndToEndTest)
#include "PermissionEndToEndTest.moc"
