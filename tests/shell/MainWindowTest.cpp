/*
 * Checks MainWindow's navigation tree, breadcrumb, record list, permission checks, logout,
 * captions, semester entry, screen-reader text and skins. Each test works on storage handed out by
 * MainWindowFixture: init starts a ProgramState on it and opens the window with the fixture's
 * scripted prompter and modal runner, and cleanup stops it. Modal dialogs the window opens are
 * recorded by title in the runner and driven by handlers pushed beforehand, while message boxes
 * land in the prompter's calls. Some tests swap a navigation route or reset UserContext to replay
 * part of a program start.
 */
#include "MainWindow.h"

#include "AccountStore.h"
#include "DbConnection.h"
#include "LoginStep.h"
#include "MainWindowFixture.h"
#include "ProgramState.h"
#include "RecordBrowser.h"
#include "SemesterCatalog.h"
#include "Skin.h"
#include "StartMemory.h"
#include "TestApplication.h"

#include <QAccessible>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTreeWidget>

#include <memory>

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // The storage is prepared once and copied for each test: preparing it hashes a password.
    void initTestCase()
    {
        // When Prepare returns false, failures holds the reasons, joined one per line into the
        // failure text.
        QStringList failures;
        QVERIFY2(m_fixture.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        // The state, prompter, runner and window are kept as raw pointers and used only between
        // init and cleanup.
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

    // The tree as the person reads it: the record kinds come from the table of kinds, under their
    // groups, before the other items of a group.
    void theNavigationTreeListsEachItemUnderItsGroup()
    {
        // Reads only the first top-level item and two levels beneath it, writing each group as
        // "group：items joined by 、" and a childless group as its name alone.
        auto* tree = m_window->findChild<QTreeWidget*>(QStringLiteral("树型框1"));
        QVERIFY(tree);
        QStringList shown;
        const QTreeWidgetItem* root = tree->topLevelItem(0);
        for (int g = 0; g < root->childCount(); ++g) {
            const QTreeWidgetItem* group = root->child(g);
            QStringList items;
            for (int i = 0; i < group->childCount(); ++i)
                items << group->child(i)->text(0);
            // The full-width colon and the 、 separator come from this line, not from the tree.
            shown << group->text(0) + (items.isEmpty() ? QString() : u'：' + items.join(u'、'));
        }
        QCOMPARE(
            shown,
            QStringList({"今日", "基本档案：学生信息、学期信息", "班级常规：考勤管理、值日卫生、值班记录、班会记录",
                         "班级管理：班干管理、宿舍管理、奖惩记录、收支明细", "教学动态：谈话记录、作业记录、批改记录",
                         "统计分析", "电子办公：查看课表、备课笔记", "学校工作：留空待定",
                         "管理员工具：用户管理、权限管理", "更改我的密码", "注销"}));
    }

    // One row for each depth: a record kind, a group, an item right under the root, a placeholder,
    // and the root itself, whose breadcrumb ends in ">..".
    void breadcrumbFollowsTheSelection_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("breadcrumb");
        QTest::newRow("record kind") << "学生信息"
                                     << "导航菜单 > 基本档案 > 学生信息";
        QTest::newRow("group") << "班级常规"
                               << "导航菜单 > 班级常规";
        QTest::newRow("under the root") << "管理员工具"
                                        << "导航菜单 > 管理员工具";
        QTest::newRow("placeholder") << "留空待定"
                                     << "导航菜单 > 学校工作 > 留空待定";
        QTest::newRow("root") << "导航菜单"
                              << "导航菜单 >..";
    }

    // currentKind takes the selected item's text at every depth, and the action goes back to 查看.
    void breadcrumbFollowsTheSelection()
    {
        QFETCH(QString, item);
        QFETCH(QString, breadcrumb);
        // A different item is selected first, so each row shows the breadcrumb changing; the
        // result is not checked here.
        m_window->SelectNavigationItem(QStringLiteral("考勤管理"));
        QVERIFY(m_window->SelectNavigationItem(item));
        QCOMPARE(m_window->Breadcrumb(), breadcrumb);
        QCOMPARE(m_state->user.currentKind, item);
        QCOMPARE(m_state->user.currentAction, QStringLiteral("查看"));
    }

    void itemsWithoutAWindowEmptyTheList_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("root") << "导航菜单";
        QTest::newRow("group") << "基本档案";
        QTest::newRow("placeholder") << "留空待定";
    }

    // 考勤管理 first fills the grid with six columns, so the empty grid that follows shows the new
    // selection cleared it; the page label falls back to -/- and no message appears.
    void itemsWithoutAWindowEmptyTheList()
    {
        QFETCH(QString, item);
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("考勤管理")));
        QTableWidget* grid = m_window->Browser()->Grid();
        QCOMPARE(grid->columnCount(), 6);
        QVERIFY(m_window->SelectNavigationItem(item));
        QCOMPARE(grid->columnCount(), 0);
        QCOMPARE(grid->rowCount(), 0);
        QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("透明标签_分页提示"))->text(), QStringLiteral("-/-"));
        QVERIFY(m_prompter->calls().empty());
    }

    // Windows of other parts of the program open from their items, and hand the selection back to
    // the root when they close.
    void itemsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::newRow("备课笔记") << "备课笔记"
                                  << "备课笔记操作界面";
        QTest::newRow("查看课表") << "查看课表"
                                  << "查看课表";
    }

    // The runner sees exactly one modal dialog, with the item's title, and the breadcrumb is back
    // at the root once it closes.
    void itemsOpenTheirWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, title);
        QVERIFY(m_window->SelectNavigationItem(item));
        QCOMPARE(m_runner->titles(), QStringList {title});
        QCOMPARE(m_window->Breadcrumb(), QStringLiteral("导航菜单 >.."));
    }

    // Selecting the same item twice opens its dialog twice, once per selection.
    void semesterItemOpensTheDialogEachTime()
    {
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("学期信息")));
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("学期信息")));
        QCOMPARE(m_runner->titles(), QStringList({"学期信息操作界面", "学期信息操作界面"}));
        // The dialog handed the selection back to the root.
        QCOMPARE(m_window->Breadcrumb(), QStringLiteral("导航菜单 >.."));
    }

    void administratorToolsNeedTheAdministratorGroup_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("opens");
        QTest::newRow("administrator") << "管理员" << true;
        QTest::newRow("teacher") << "教师" << false;
    }

    // SetRoute swaps the action behind each item for one that only records it, so the test sees
    // whether the item would open without opening a real window. A teacher gets one refusal per
    // item, two in all, and the first one's wording is checked.
    void administratorToolsNeedTheAdministratorGroup()
    {
        QFETCH(QString, group);
        QFETCH(bool, opens);
        // Changed in place, after the fixture's login.
        m_state->user.group = group;
        QStringList opened;
        for (const QString& item : {QStringLiteral("用户管理"), QStringLiteral("权限管理")}) {
            m_window->SetRoute(item, [&opened, item] { opened << item; });
            QVERIFY(m_window->SelectNavigationItem(item));
        }
        QCOMPARE(opened.size(), opens ? 2 : 0);
        if (!opens) {
            QCOMPARE(m_prompter->calls().size(), size_t(2));
            const PromptCall& call = m_prompter->calls().front();
            QCOMPARE(call.title, QStringLiteral("系统提示"));
            QCOMPARE(call.text, QStringLiteral("权限不足，请以管理员登录后，再进行相关操作！"));
            QCOMPARE(call.icon, MessageIcon::Warning);
        }
    }

    // Adds a row to 管理员 in the semester's permission database with 权限 = 查看 and 考勤管理 = 禁止, then
    // moves from 学生信息 to 考勤管理. The grid keeps the students' 14 columns while the breadcrumb moves
    // on, and the refusal comes as the last message.
    void aDeniedViewLeavesTheListAsItWas()
    {
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(m_state->user.semester.permissionDatabase, {}, false));
        QVERIFY(connection.Execute(QStringLiteral("insert into 管理员 (权限, 考勤管理) values ('查看', '禁止')")));
        connection.Close();
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("学生信息")));
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("考勤管理")));
        QCOMPARE(m_window->Browser()->Grid()->columnCount(), 14); // still the students' columns
        QCOMPARE(m_window->Breadcrumb(), QStringLiteral("导航菜单 > 班级常规 > 考勤管理"));
        QVERIFY(m_prompter->lastMessage().has_value());
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("权限不够，请联系管理员调整权限！"));
    }

    // 注销 opens the login dialog again; with no handler pushed, no one logs in, the user stays
    // logged out, and quitRequested fires once.
    void loggingOutWithoutANewLoginEndsTheProgram()
    {
        QSignalSpy ending(m_window, &MainWindow::quitRequested);
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("注销")));
        QCOMPARE(m_runner->titles(), QStringList {"登录系统"});
        QVERIFY(!m_state->user.loggedIn);
        QCOMPARE(ending.count(), 1);
    }

    // Adds Wang to 教师 with password pw, then logs out and back in through a handler typing "wang";
    // the caption must show the name as typed, not as stored.
    void statusBarNamesTheUserAndGroup()
    {
        QCOMPARE(m_window->UserCaption(), QStringLiteral("当前用户：admin（管理员）"));
        // Another user logs in after a logout, as typed.
        QVERIFY(m_state->Accounts().Add({QStringLiteral("教师"), QStringLiteral("Wang"), {}}, QStringLiteral("pw")));
        m_runner->push([](QDialog& dialog) {
            auto* account = dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_账号"));
            account->clear();
            QTest::keyClicks(account, QStringLiteral("wang"));
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码")), QStringLiteral("pw"));
            QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码")), Qt::Key_Return);
        });
        m_window->Logout();
        QCOMPARE(m_window->UserCaption(), QStringLiteral("当前用户：wang（教师）"));
        // isVisibleTo checks that the label would show with the window, which is not itself shown
        // at this point.
        auto* shown = m_window->findChild<QLabel*>(QStringLiteral("状态条1_0"));
        QVERIFY(shown && shown->isVisibleTo(m_window));
        QCOMPARE(shown->text(), m_window->UserCaption());
        m_window->resize(1024, 700);
        m_window->show();
        if (const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR"); !directory.isEmpty())
            QVERIFY(m_window->grab().save(directory + QStringLiteral("/main-window-status.png")));
    }

    // Triggers every action whose text matches, wherever it sits. About must not end the program:
    // ending reaches exactly one only through 退出.
    void menuQuitEndsTheProgramAndAboutNamesIt()
    {
        QSignalSpy ending(m_window, &MainWindow::quitRequested);
        const QList<QAction*> actions = m_window->findChildren<QAction*>();
        for (QAction* action : actions) {
            if (action->text() == u"关于")
                action->trigger();
        }
        QVERIFY(m_prompter->lastMessage().has_value());
        QVERIFY(m_prompter->lastMessage()->text.startsWith(QStringLiteral("Lumora")));
        for (QAction* action : actions) {
            if (action->text() == u"退出")
                action->trigger();
        }
        QCOMPARE(ending.count(), 1);
    }

    // remembered is the semester kept for ADMIN and entersDirectly the start setting. A remembered
    // semester is entered without a window only when the setting is on and the semester is still
    // listed; otherwise the semester window opens, and Return takes its current row, which offered
    // names.
    void theStartEntersTheLastSemester_data()
    {
        QTest::addColumn<QString>("remembered"); // for ADMIN, logging in as admin
        QTest::addColumn<bool>("entersDirectly");
        QTest::addColumn<QString>("offered"); // selected in the semester window; empty: no window
        QTest::newRow("entered directly") << "第一学期" << true << "";
        QTest::newRow("setting off: offered") << "第一学期" << false << "第一学期";
        QTest::newRow("no longer listed") << "已删除" << true << "第二学期";
        QTest::newRow("nothing remembered") << "" << true << "第二学期";
    }

    // Replays a program start: the window is closed, UserContext cleared, LoginStep run with three
    // handlers queued, then a new window opened and EnterFirstSemester called. The semester
    // handler runs only if the semester window opens; otherwise selected stays empty.
    void theStartEntersTheLastSemester()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, entersDirectly);
        QFETCH(QString, offered);
        for (const QString& name : {QStringLiteral("第一学期"), QStringLiteral("第二学期")})
            QVERIFY(
                m_state->Semesters().Add({1, name, QStringLiteral("老王"), QDate(2026, 9, 1), QDate(2027, 1, 31), 22}));
        StartMemory memory(m_state->paths.settingsIni);
        if (!remembered.isEmpty())
            memory.RememberSemester(QStringLiteral("ADMIN"), remembered);
        memory.SetEntersLastSemester(entersDirectly);
        // Clears the fixture's login so LoginStep starts logged out.
        m_state->user = UserContext();

        m_runner->push([](QDialog& dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码")), QStringLiteral("KVOTE"));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_登录")), Qt::LeftButton);
        });
        m_runner->push([](QDialog& dialog) { // the initial password: skipped
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_跳过")), Qt::LeftButton);
        });
        QString selected;
        m_runner->push([&selected](QDialog& dialog) {
            auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("超级列表框1"));
            selected = list->item(list->currentRow(), 1)->text();
            QTest::keyClick(list, Qt::Key_Return);
        });
        // As the program starts: the login, the window, then the semester.
        m_fixture.CloseWindow();
        m_window = nullptr;
        // Run before the window exists, as at a real start; the initial-password dialog appears
        // because ADMIN still has KVOTE.
        QVERIFY(LoginStep::Run(*m_state, *m_prompter, *m_runner, nullptr));
        m_window = m_fixture.OpenWindow();
        QVERIFY(m_window->EnterFirstSemester());

        const QStringList startWindows = {"登录系统", "修改初始密码"};
        QCOMPARE(m_runner->titles(),
                 offered.isEmpty() ? startWindows : startWindows + QStringList {"学期信息操作界面"});
        QCOMPARE(selected, offered);
        // The semester entered is the one picked in the window or, when none opened, the
        // remembered one.
        const QString entered = offered.isEmpty() ? remembered : offered;
        QCOMPARE(m_state->user.semester.directory, m_state->paths.SemesterDirectory(entered));
        QCOMPARE(m_window->StatusCaption(), QStringLiteral("当前操作学期为「%1」").arg(entered));
        QVERIFY(!m_state->user.guideMode);
        QCOMPARE(m_window->UserCaption(), QStringLiteral("当前用户：admin（管理员）"));
        // Entered either way, it is the one offered next time, under the name as typed or stored.
        QCOMPARE(memory.LastSemester(QStringLiteral("admin")), entered);
    }

    // The welcome line carries settings.feedbackGroup; the loop then only checks that each named
    // widget exists somewhere under the window.
    void welcomeLineNamesTheFeedbackGroup()
    {
        QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("透明标签3"))->text(),
                 QStringLiteral("欢迎使用本软件，反馈交流群：%1（官方唯一）！").arg(m_state->settings.feedbackGroup));
        for (const char* name : {"超级列表框1", "树型框1", "透明标签4", "组合框1", "按钮_首页", "编辑框_修改",
                                 "工具条_导航1", "滑块条1", "组合框_字段名", "按钮_查询", "状态条1", "选择夹1"})
            QVERIFY2(m_window->findChild<QWidget*>(QString::fromUtf8(name)), name);
    }

    // A label that shows text is read by its text: a name would be read in its place ("分页提示"
    // for "1/1 ＆0条").
    void screenReadersHearWhatLabelsShow_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("breadcrumb") << "透明标签4";
        QTest::newRow("welcome line") << "透明标签3";
        QTest::newRow("page label") << "透明标签_分页提示";
    }

    // Labels showing text carry no accessibleName, so the accessible interface falls back to the
    // visible text; 考勤管理 is selected first so the page label has text to show.
    void screenReadersHearWhatLabelsShow()
    {
        QFETCH(QString, label);
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("考勤管理")));
        auto* shown = m_window->findChild<QLabel*>(label);
        QVERIFY(shown);
        QVERIFY(!shown->text().isEmpty());
        QCOMPARE(shown->accessibleName(), QString());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(shown);
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Name), shown->text());
    }

    // Both skins draw the whole window; LUMORA_SCREENSHOT_DIR keeps the pictures for a look.
    void rendersInEachSkin()
    {
        // ApplySkin changes the whole application, so the last skin in SkinNames stays applied
        // after this test.
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("考勤管理")));
        m_window->resize(1280, 800);
        m_window->show();
        for (const QString& skin : SkinNames()) {
            QVERIFY(ApplySkin(*qApp, skin));
            const QImage picture = m_window->grab().toImage();
            QVERIFY(!picture.isNull());
            const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
            if (!directory.isEmpty())
                QVERIFY(picture.save(directory + QStringLiteral("/main-window-%1.png").arg(skin)));
        }
    }

private:
    // Holds the prepared storage for the whole class; the pointers below are set from it in init.
    MainWindowFixture m_fixture;
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    ScriptedModalRunner* m_runner = nullptr;
    MainWindow* m_window = nullptr;
};

LUMORA_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
