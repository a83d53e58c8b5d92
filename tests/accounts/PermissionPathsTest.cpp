/*
 * Checks, with one data row per Path, that each way a person can reach a guarded action is refused
 * for a 课代表 account whose group forbids it. init adds that account to the user database and
 * prepares the semester again so the group gets its table. It then seeds one attendance row, one
 * student and 40 reward records, opens the main window, and switches the state's user to the
 * monitor directly. Each case uses Forbid to rewrite the group's rights and Snapshot to record the
 * stored rows and empty the prompter, then acts. The shared tail demands exactly one warning,
 * unchanged records and no unused modal handlers.
 */
#include "AccountFiles.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "PasswordHash.h"
#include "PermissionCheck.h"
#include "RecordActions.h"
#include "RecordBrowser.h"
#include "RecordKinds.h"
#include "Storage.h"
#include "TestApplication.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>

#include <memory>

namespace {

// The ways into an action that the permission check guards, each driven as a person would.
enum class Path
{
    CellEdit,
    StudentFormDoubleClick,
    // The form is already open when the right is withdrawn, so the check has to run again when the
    // form writes.
    StudentFormWrite,
    ToolbarModify,
    SwitchSemesterLink,
    SemesterItem,
    // The monitor logs in over a view the administrator was allowed to see; that view must not
    // survive the switch.
    PagingAfterAccountSwitch,
    NextPage,
    JumpToPage,
    Search,
    ClassFilter,
    ClearConditions,
    AnotherSemester,
    // No right is forbidden here: the permission file is held open by another connection.
    UnreadablePermissionFile,
};

const QString kMonitor = QStringLiteral("课代表");
// The refusal text; the tail compares it as a prefix of the prompt.
const QString kDenied = QStringLiteral("权限不够，请联系管理员调整权限！");
const QString kUnreadable = QStringLiteral("无法读取权限文件，这项操作没有进行。");

QDate Day(int day)
{
    // Callers keep day within 1 to 28, so every value is a valid day of the month.
    return QDate(2015, 3, day);
}

} // namespace

// Lets Path be the type of a QTest data column.
Q_DECLARE_METATYPE(Path)

// Each path refused for a 课代表 whose group forbids the action (or whose permission file cannot
// be read): the check's own message, no window opened, no editor shown, nothing written, no
// forbidden rows shown.
class PermissionPathsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        QVERIFY2(m_fixture.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        m_state = m_fixture.Start();
        QVERIFY(m_state);
        // The password is stored through PasswordHash::Store, so the later login typed with
        // m0nitor can match it.
        QCOMPARE(
            AccountFiles::Run(m_state->paths.userDatabase, m_state->settings.databasePassword,
                              QStringLiteral("insert into 用户列表 values (?, ?, ?, '2015-3-7')"),
                              {kMonitor, QStringLiteral("monitor"), PasswordHash::Store(QStringLiteral("m0nitor"))}),
            QString());
        // Entering the semester again gives the new group its table, as entering does.
        QCOMPARE(Storage::PrepareSemester(*m_state, m_state->user.semester.directory), QStringList());
        // The new group's table starts with every action allowed.
        QCOMPARE(AccountFiles::PermissionRows(*m_state, kMonitor), PermissionTable::AllAllowedRows());

        Insert(QStringLiteral("考勤管理"), {1, QStringLiteral("张三"), 12, Day(1), QStringLiteral("缺勤"), "旧"});
        Insert(QStringLiteral("学生信息"),
               {1, QStringLiteral("张三"), 12, QStringLiteral("男"), QDate(2005, 3, 7), QStringLiteral("无"),
                QStringLiteral("汉族"), QStringLiteral("本地生"), QStringLiteral("住校"), QStringLiteral("班长"),
                QStringLiteral("篮球"), QStringLiteral("团员"), QStringLiteral("13800000000"),
                QStringLiteral("城关镇")});
        // Forty records alternating between class 1 and 2, with days cycling through 1 to 28; for
        // example, i = 29 gives class 2, 学生29, number 129 and day 2. The jump case enters page 2.
        for (int i = 0; i < 40; ++i) {
            Insert(
                QStringLiteral("奖惩记录"),
                {1 + i % 2, QStringLiteral("学生%1").arg(i), 100 + i, Day(1 + i % 28), QStringLiteral("表扬"), "好"});
        }

        m_prompter = m_fixture.Prompter();
        m_runner = m_fixture.Runner();
        m_window = m_fixture.OpenWindow();
        // A fixed size, so the rows and links the cases click are laid out before the window is
        // exposed.
        m_window->resize(1280, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Switched to the monitor after the window is open and without a login; the refusals show
        // that the checks read the group at the time of each action.
        m_state->user.group = kMonitor;
        m_state->user.userName = QStringLiteral("monitor");
    }

    void cleanup()
    {
        m_fixture.Stop();
        // Cleared after Stop, so no test reaches a window from an earlier run.
        m_window = nullptr;
    }

    void eachPathIsRefused_data()
    {
        QTest::addColumn<Path>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString tip = QStringLiteral("系统提示");
        QTest::newRow("cell edit") << Path::CellEdit << tip << kDenied;
        QTest::newRow("student form by double click") << Path::StudentFormDoubleClick << tip << kDenied;
        QTest::newRow("student form written after a change of rights") << Path::StudentFormWrite << tip << kDenied;
        QTest::newRow("toolbar 修改") << Path::ToolbarModify << tip << kDenied;
        QTest::newRow("header link 切换学期") << Path::SwitchSemesterLink << tip << kDenied;
        QTest::newRow("navigation item 学期信息") << Path::SemesterItem << tip << kDenied;
        QTest::newRow("paging after an account switch") << Path::PagingAfterAccountSwitch << tip << kDenied;
        QTest::newRow("下一页 after a change of rights") << Path::NextPage << tip << kDenied;
        QTest::newRow("跳转") << Path::JumpToPage << tip << kDenied;
        QTest::newRow("查询") << Path::Search << tip << kDenied;
        QTest::newRow("class filter") << Path::ClassFilter << tip << kDenied;
        QTest::newRow("清空条件") << Path::ClearConditions << tip << kDenied;
        QTest::newRow("another semester") << Path::AnotherSemester << tip << kDenied;
        // The only case with a different title and message: the permission file cannot be read.
        QTest::newRow("unreadable permission file")
            << Path::UnreadablePermissionFile << QStringLiteral("出错啦") << kUnreadable;
    }

    void eachPathIsRefused()
    {
        QFETCH(Path, path);
        QFETCH(QString, title);
        QFETCH(QString, message);

        switch (path) {
        case Path::CellEdit:
            // Forbidden before the kind is shown, so the double click on 原因 must not bring up the
            // in-place editor.
            Forbid(QStringLiteral("考勤管理"), QStringLiteral("修改"));
            Show(QStringLiteral("考勤管理"));
            Snapshot();
            DoubleClick(0, QStringLiteral("原因"));
            QVERIFY(!Editor()->isVisible());
            break;
        case Path::StudentFormDoubleClick:
            Forbid(QStringLiteral("学生信息"), QStringLiteral("修改"));
            Show(QStringLiteral("学生信息"));
            Snapshot();
            DoubleClick(0, QStringLiteral("姓名"));
            // No modal dialog opened: the runner recorded no titles.
            QCOMPARE(m_runner->titles(), QStringList());
            break;
        case Path::StudentFormWrite:
            Show(QStringLiteral("学生信息"));
            Snapshot();
            // The right is withdrawn only inside the handler, after the form has opened, so the
            // refusal has to come from the write.
            m_runner->push([this](QDialog& form) {
                // The administrator forbids it while the form is open.
                Forbid(QStringLiteral("学生信息"), QStringLiteral("修改"));
                form.findChild<QLineEdit*>(QStringLiteral("编辑框2"))->setText(QStringLiteral("张珊"));
                QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("按钮3")), Qt::LeftButton);
                QVERIFY(form.isVisible()); // what was typed stays
            });
            DoubleClick(0, QStringLiteral("姓名"));
            // The form did open once, under its title, before the write was refused.
            QCOMPARE(m_runner->titles(), QStringList {QStringLiteral("学生信息操作界面")});
            break;
        case Path::ToolbarModify:
            Forbid(QStringLiteral("考勤管理"), QStringLiteral("修改"));
            Show(QStringLiteral("考勤管理"));
            Snapshot();
            // Modify from the toolbar meets the same check as editing a cell.
            m_fixture.Pane().ClickToolbar(RecordActionId::Modify);
            break;
        case Path::SwitchSemesterLink:
            Forbid(QStringLiteral("学期信息"), QStringLiteral("查看"));
            Snapshot();
            // The header link must not open the semester dialog once 查看 on 学期信息 is forbidden.
            QTest::mouseClick(m_window->findChild<QLabel*>(QStringLiteral("超级链接框2")), Qt::LeftButton);
            QCOMPARE(m_runner->titles(), QStringList());
            break;
        case Path::SemesterItem:
            Forbid(QStringLiteral("学期信息"), QStringLiteral("查看"));
            Snapshot();
            QVERIFY(m_window->SelectNavigationItem(QStringLiteral("学期信息")));
            QCOMPARE(m_runner->titles(), QStringList());
            break;
        case Path::PagingAfterAccountSwitch:
            PagingAfterAccountSwitch();
            break;
        case Path::NextPage:
        case Path::JumpToPage:
        case Path::Search:
        case Path::ClassFilter:
        case Path::ClearConditions:
            // Shown while 查看 is still allowed, so the grid has rows; only then is it forbidden, so
            // each control below meets a view it may no longer refresh.
            Show(QStringLiteral("奖惩记录"));
            QVERIFY(Grid()->rowCount() > 0);
            Forbid(QStringLiteral("奖惩记录"), QStringLiteral("查看"));
            Snapshot();
            if (path == Path::NextPage) {
                Click(QStringLiteral("按钮_下一页"));
            } else if (path == Path::JumpToPage) {
                m_window->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(QStringLiteral("2"));
                Click(QStringLiteral("按钮_跳转"));
            } else if (path == Path::Search) {
                auto* condition = m_window->findChild<QComboBox*>(QStringLiteral("组合框_条件"));
                condition->setCurrentText(QStringLiteral("等于(=)"));
                m_window->findChild<QLineEdit*>(QStringLiteral("编辑框_查找"))->setText(QStringLiteral("1"));
                Click(QStringLiteral("按钮_查询"));
            } else if (path == Path::ClassFilter) {
                auto* filter = m_window->findChild<QComboBox*>(QStringLiteral("组合框1"));
                QCOMPARE(filter->currentText(), QStringLiteral("全部"));
                // Down moves the class filter from 全部 to 1, which queries again just as the
                // buttons do.
                QTest::keyClick(filter, Qt::Key_Down);
                QCOMPARE(filter->currentText(), QStringLiteral("1"));
            } else {
                Click(QStringLiteral("按钮_清空条件"));
            }
            // Each refused refresh empties the grid instead of leaving the earlier rows on screen.
            QCOMPARE(Grid()->rowCount(), 0); // no rows the group may not view
            break;
        case Path::AnotherSemester:
            AnotherSemester();
            break;
        case Path::UnreadablePermissionFile: {
            Show(QStringLiteral("考勤管理"));
            // A selected row, so that Delete has something to act on.
            Grid()->selectRow(0);
            Snapshot();
            DbConnection holder; // another program holds the file
            QVERIFY(holder.OpenDatabaseFile(m_state->user.semester.permissionDatabase, QString(), false));
            // Delete needs the permissions to be read; with the file held, the read fails and a
            // warning takes the place of the action.
            m_fixture.Pane().ClickToolbar(RecordActionId::Delete);
            QVERIFY(m_prompter->lastMessage());
            QVERIFY(m_prompter->lastMessage()->text.contains(QStringLiteral("正在使用中"))); // and why
            break;
        }
        }

        // Exactly one prompt: a warning message with the case's title whose text starts with the
        // expected message, since the unreadable case adds the reason.
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        const PromptCall& call = m_prompter->calls().front();
        QCOMPARE(call.kind, PromptCall::Kind::Message);
        QCOMPARE(call.title, title);
        QCOMPARE(call.icon, MessageIcon::Warning);
        QVERIFY2(call.text.startsWith(message), qPrintable(call.text));
        // Compared with the rows captured just before the action.
        QCOMPARE(Records(), m_before); // nothing written
        QCOMPARE(m_runner->remainingHandlers(), 0);
    }

private:
    void PagingAfterAccountSwitch()
    {
        // The administrator looks at the records, then hands over to a monitor who may not.
        m_state->user.group = QStringLiteral("管理员");
        Show(QStringLiteral("奖惩记录"));
        QVERIFY(Grid()->rowCount() > 0);
        // Forbidden after the administrator's view is filled, so those rows are still on screen
        // until the account changes.
        Forbid(QStringLiteral("奖惩记录"), QStringLiteral("查看"));
        int rowsBehindTheLogin = -1;
        // Captured by reference, so the count taken while the login dialog is up can be checked
        // after the click returns.
        m_runner->push([&](QDialog& login) {
            // Rows plus columns must add up to 0: the records were cleared before the login dialog
            // showed, so they are never visible behind it.
            rowsBehindTheLogin = Grid()->rowCount() + Grid()->columnCount();
            const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
            if (!directory.isEmpty())
                QVERIFY(m_window->grab().save(directory + QStringLiteral("/main-window-behind-the-login.png")));
            login.findChild<QLineEdit*>(QStringLiteral("编辑框_账号"))->setText(QStringLiteral("monitor"));
            login.findChild<QLineEdit*>(QStringLiteral("编辑框_密码"))->setText(QStringLiteral("m0nitor"));
            QTest::mouseClick(login.findChild<QPushButton*>(QStringLiteral("按钮_登录")), Qt::LeftButton);
        });
        // The link opens the login dialog that the handler above fills in as monitor.
        QTest::mouseClick(m_window->findChild<QLabel*>(QStringLiteral("超级链接框3")), Qt::LeftButton); // 注销系统
        QCOMPARE(rowsBehindTheLogin, 0);
        QCOMPARE(m_state->user.group, kMonitor);
        Snapshot();
        // Paging has nothing to page on; the kind itself is refused.
        Click(QStringLiteral("按钮_下一页"));
        // Paging on an empty grid prompts nothing; selecting 奖惩记录 again then gives the single
        // refusal the tail counts.
        Click(QStringLiteral("按钮_尾页"));
        QCOMPARE(Grid()->rowCount(), 0);
        QVERIFY(m_prompter->calls().empty());
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("奖惩记录")));
        QCOMPARE(Grid()->rowCount(), 0);
    }

    void AnotherSemester()
    {
        // The group's rights are set in the semester it was made in; another semester is then
        // created and entered through the semester dialog.
        Forbid(QStringLiteral("考勤管理"), QStringLiteral("修改"));
        // The fixture's semester is put into the term database directly, so the semester dialog
        // has it next to the one created below.
        QCOMPARE(
            AccountFiles::Run(m_state->paths.termDatabase, QString(),
                              QStringLiteral("insert into 学期信息 values (1, ?, '老王', ?, ?, 20)"),
                              {QString::fromUtf16(SemesterFixture::kSemester), QDate(2014, 9, 1), QDate(2015, 1, 18)}),
            QString());
        // Fills in a new semester, triggers 新建, then finds the new entry exactly once and
        // double-clicks it to enter it.
        m_runner->push([](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_学期名称"))->setText(QStringLiteral("第二学期"));
            dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_班级"))->setText(QStringLiteral("1"));
            dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_班主任"))->setText(QStringLiteral("老王"));
            for (QAction* action : dialog.findChildren<QAction*>()) {
                if (action->text() == u"新建")
                    action->trigger();
            }
            auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("超级列表框1"));
            const QList<QTableWidgetItem*> found = list->findItems(QStringLiteral("第二学期"), Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            const QPoint at = list->visualItemRect(found.front()).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        });
        QTest::mouseClick(m_window->findChild<QLabel*>(QStringLiteral("超级链接框2")), Qt::LeftButton); // 切换学期
        // The new semester's directory is now current. It has tables for both groups, and 课代表
        // keeps the 修改 ban set in the semester where it was made.
        QVERIFY(m_state->user.semester.directory.endsWith(QStringLiteral("/第二学期")));
        QCOMPARE(AccountFiles::PermissionTables(*m_state), (QStringList {"管理员", kMonitor}));
        QCOMPARE(AccountFiles::Rows(m_state->user.semester.permissionDatabase, QString(),
                                    QStringLiteral("select 权限 from [课代表] where 考勤管理 = '禁止'")),
                 QList<QStringList> {{"修改"}});
        QVERIFY(m_prompter->calls().empty());

        // A record in the new semester, so that there is a cell to double-click.
        Insert(QStringLiteral("考勤管理"), {2, QStringLiteral("李四"), 13, Day(2), QStringLiteral("迟到"), "旧"});
        Show(QStringLiteral("考勤管理"));
        Snapshot();
        DoubleClick(0, QStringLiteral("原因"));
        QVERIFY(!Editor()->isVisible());
    }

    // The group 课代表 may not do the action on the kind, all else allowed.
    void Forbid(const QString& kind, const QString& action)
    {
        // Starts from the group's current rows, or from all-allowed rows if its table is empty, so
        // bans set earlier survive.
        QList<QStringList> rows = AccountFiles::PermissionRows(*m_state, kMonitor);
        if (rows.isEmpty())
            rows = PermissionTable::AllAllowedRows();
        // The row is the index of the action; the column is the kind's index plus one, because
        // column 0 holds the action name.
        rows[PermissionTable::Actions().indexOf(action)][PermissionTable::ProtectedKinds().indexOf(kind) + 1]
            = QStringLiteral("禁止");
        QString error;
        // The rows are written back through RewriteTable, and its error text becomes the failure
        // message.
        QVERIFY2(RewriteTable(m_state->user.semester.permissionDatabase, QString(), kMonitor, rows, error),
                 qPrintable(error));
    }

    void Insert(const QString& kind, const QVariantList& row)
    {
        // One placeholder per column of the kind, so each row must give a value for every column;
        // the 考勤管理 rows here give six.
        const qsizetype columns = FindRecordKind(kind)->ColumnNames().size();
        QCOMPARE(AccountFiles::Run(m_state->user.semester.database, QString(),
                                   QStringLiteral("insert into [%1] values (%2)")
                                       .arg(kind, QStringList(columns, QStringLiteral("?")).join(u',')),
                                   row),
                 QString());
    }

    // Every record of the kinds the paths touch, in the current semester.
    QList<QStringList> Records() const
    {
        QList<QStringList> rows;
        // Rows of all three kinds are concatenated in a fixed order, so two snapshots compare cell
        // by cell.
        for (const char* kind : {"学生信息", "考勤管理", "奖惩记录"}) {
            rows += AccountFiles::Rows(m_state->user.semester.database, QString(),
                                       QStringLiteral("select * from [%1]").arg(QString::fromUtf8(kind)));
        }
        return rows;
    }

    // What is stored just before the refused action, which must leave it so; no message before it.
    void Snapshot()
    {
        m_before = Records();
        m_prompter->clear();
    }

    void Show(const QString& kind) { QVERIFY(m_window->SelectNavigationItem(kind)); }

    QTableWidget* Grid() const { return m_window->Browser()->Grid(); }
    // The in-place cell editor, looked up by object name.
    QLineEdit* Editor() const { return m_window->findChild<QLineEdit*>(QStringLiteral("编辑框_修改")); }

    void Click(const QString& button)
    {
        auto* found = m_window->findChild<QPushButton*>(button);
        // Fails the test with the button's name when the window has no such button.
        QVERIFY2(found, qPrintable(button));
        QTest::mouseClick(found, Qt::LeftButton);
    }

    void DoubleClick(int row, const QString& column)
    {
        QTableWidget* grid = Grid();
        // The column is found by header name through the pane, so the cases do not depend on
        // column order.
        QTableWidgetItem* item = grid->item(row, m_fixture.Pane().ColumnIndex(column));
        QVERIFY2(item, qPrintable(column));
        const QPoint at = grid->visualItemRect(item).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }

    MainWindowFixture m_fixture;
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    ScriptedModalRunner* m_runner = nullptr;
    MainWindow* m_window = nullptr;
    // The records captured by Snapshot, compared again at the end of each case.
    QList<QStringList> m_before;
};

LUMORA_TEST_MAIN(PermissionPathsTest)
#include "PermissionPathsTest.moc"
