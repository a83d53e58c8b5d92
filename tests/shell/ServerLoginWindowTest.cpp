/*
 * Drives the login, semester, statistics, main and record windows with simulated clicks and keys
 * against the school server that SchoolServerDesktopTest provides. Widgets are looked up by object
 * name. Prompts go to a ScriptedPrompter, which records each message and progress call and answers
 * queued confirmations, so nothing blocks on a modal box. A server login keeps its connection in
 * ProgramState. The server data factory must be set before a semester is entered, because entering
 * passes that connection to the factory, and Records() then reads the server's tables.
 */
#include "LoginDialog.h"
#include "MainWindow.h"
#include "RecordBrowser.h"
#include "RecordGrid.h"
#include "SchoolServerDesktop.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "SemesterDialog.h"
#include "ServerConnection.h"
#include "ServerDataSource.h"
#include "ServerSchema.h"
#include "ServerTestSupport.h"
#include "StartMemory.h"
#include "StatisticsPage.h"
#include "TypeText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTest>

#include <functional>

namespace {

// Events are handled until the condition holds, for at most five seconds.
bool WaitFor(const std::function<bool()>& condition)
{
    // The condition is checked once more after the loop, so the result reflects the final state
    // even when the five seconds ran out.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 5000)
        QTest::qWait(10);
    return condition();
}

// LUMORA_SCREENSHOT_DIR keeps a picture of the window for a look.
void KeepPicture(QWidget& window, const QString& name)
{
    const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
    // When the variable is unset, no picture is taken and nothing is checked.
    if (!directory.isEmpty()) {
        EXPECT_TRUE(window.grab().save(directory + u'/' + name + QStringLiteral(".png")));
    }
}

template <typename T> T* Find(QWidget& window, const char* name)
{
    T* child = window.findChild<T*>(QString::fromUtf8(name));
    // A missing child is reported as a test failure but null is still returned, so callers assert
    // before they use it.
    EXPECT_TRUE(child) << name;
    return child;
}

} // namespace

// The login window's 本机 / 学校服务器 choice against the school server the CTest fixture started,
// and 文件 → 上传到学校服务器, driven by clicks and key presses.
class ServerLoginWindowTest : public SchoolServerDesktopTest
{
protected:
    // Types the account and the password, then logs in with the button or Enter.
    void LogIn(LoginDialog& dialog, const QString& account, const QString& password, bool pressEnter)
    {
        auto* accountBox = Find<QLineEdit>(dialog, "编辑框_账号");
        auto* passwordBox = Find<QLineEdit>(dialog, "编辑框_密码");
        ASSERT_TRUE(accountBox && passwordBox);
        // The account box is cleared first because the login window can come up with the
        // remembered name already filled in.
        accountBox->clear();
        TypeText(accountBox, account);
        TypeText(passwordBox, password);
        // Enter in the password box and the 登录 button are both exercised, because either must
        // submit the dialog.
        if (pressEnter)
            QTest::keyClick(passwordBox, Qt::Key_Return);
        else
            QTest::mouseClick(Find<QPushButton>(dialog, "按钮_登录"), Qt::LeftButton);
    }

    void ChooseServer(LoginDialog& dialog)
    {
        auto* server = Find<QRadioButton>(dialog, "单选框_学校服务器");
        ASSERT_TRUE(server);
        QTest::mouseClick(server, Qt::LeftButton);
        // A disabled radio button ignores the click, so this also proves the settings name a
        // server.
        ASSERT_TRUE(server->isChecked());
    }

    // Logs in as 一班老师 in 学校服务器 mode through the login window.
    void LogInOnServer(ProgramState& state)
    {
        // The dialog lives only in this scope, and the login's effects remain in the ProgramState
        // it was given.
        LoginDialog dialog(state, m_prompter);
        dialog.show();
        ChooseServer(dialog);
        LogIn(dialog, QStringLiteral("一班老师"), kPassword, false);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }

    // The server's stores made on the login's connection, as main() makes them.
    static void MakeServerStores(ProgramState& state)
    {
        // The factory captures state by reference and reads the server settings when it is called,
        // so state must outlive every later entry into a semester.
        state.SetServerDataFactory(
            [&state](std::unique_ptr<ServerConnection> connection) -> Result<std::unique_ptr<DataSource>> {
                return std::unique_ptr<DataSource>(
                    std::make_unique<ServerDataSource>(std::move(connection), state.settings.server));
            });
    }

    // Double-clicks the one semester the semester window lists.
    void EnterTheSemester(SemesterDialog& semesters)
    {
        semesters.show();
        auto* list = Find<QTableWidget>(semesters, "超级列表框1");
        ASSERT_TRUE(list && list->rowCount() == 1);
        // Column 1 holds the semester name. The single click selects the row before the double
        // click enters it.
        const QPoint cell = list->visualItemRect(list->item(0, 1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
    }

    // Answers and records every prompt that the windows under test raise.
    ScriptedPrompter m_prompter;
    ScriptedModalRunner m_runner;
};

TEST_F(ServerLoginWindowTest, OffersTheServerOnlyWhenTheSettingsNameOne)
{
    // Default Settings name no server host, so the server choice is offered but disabled, and a
    // tooltip says where to set it.
    ProgramState withoutServer(m_desktop.State().paths, Settings());
    LoginDialog plain(withoutServer, m_prompter);
    auto* server = Find<QRadioButton>(plain, "单选框_学校服务器");
    ASSERT_TRUE(server);
    EXPECT_FALSE(server->isEnabled());
    EXPECT_TRUE(server->toolTip().contains(QStringLiteral("settings.ini 的 [server] 一节写上 host")))
        << server->toolTip();
    EXPECT_TRUE(Find<QRadioButton>(plain, "单选框_本机")->isChecked());
    QTest::mouseClick(server, Qt::LeftButton);
    EXPECT_FALSE(server->isChecked());

    // The fixture's state names the server, so the choice is enabled, while 本机 stays the default
    // selection.
    LoginDialog named(m_desktop.State(), m_prompter);
    EXPECT_TRUE(Find<QRadioButton>(named, "单选框_学校服务器")->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(named, "单选框_本机")->isChecked());
}

TEST_F(ServerLoginWindowTest, LogsInAsTheAccountsOwnRoleAndListsTheServersSemesters)
{
    ProgramState& state = m_desktop.State();
    {
        LoginDialog dialog(state, m_prompter);
        dialog.show();
        ChooseServer(dialog);
        KeepPicture(dialog, QStringLiteral("login-school-server"));
        LogIn(dialog, QStringLiteral("一班老师"), kPassword, false);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // A successful login raises no prompt at all.
        EXPECT_TRUE(m_prompter.calls().empty());
    }
    // The role 班主任 comes from the server account, not from anything typed.
    EXPECT_TRUE(state.user.loggedIn);
    EXPECT_TRUE(state.OnServer());
    EXPECT_EQ(state.user.group, QStringLiteral("班主任"));
    EXPECT_EQ(state.user.userName, QStringLiteral("一班老师"));

    // The semester window lists the school's semesters, not this PC's.
    {
        SemesterDialog semesters(state, m_prompter);
        semesters.show();
        auto* list = Find<QTableWidget>(semesters, "超级列表框1");
        ASSERT_TRUE(list);
        // One row, because the server holds exactly kSemester for this account.
        ASSERT_EQ(list->rowCount(), 1);
        EXPECT_EQ(list->item(0, 1)->text(), kSemester);
        KeepPicture(semesters, QStringLiteral("semesters-school-server"));
        // Entering one makes the server's stores on the login's connection.
        state.SetServerDataFactory(
            [&state](std::unique_ptr<ServerConnection> connection) -> Result<std::unique_ptr<DataSource>> {
                return std::unique_ptr<DataSource>(
                    std::make_unique<ServerDataSource>(std::move(connection), state.settings.server));
            });
        // The factory is installed before the double click because entering the semester is what
        // calls it.
        const QPoint cell = list->visualItemRect(list->item(0, 1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
        // Any message here means the semester could not be entered, and its text is printed.
        EXPECT_FALSE(m_prompter.lastMessage()) << m_prompter.lastMessage()->text.toStdString();
        EXPECT_FALSE(state.user.semester.IsEmpty());
        // The semester's records are the server's.
        const Result<RecordPage> page = state.Records().Page({QStringLiteral("考勤管理"), {}, 1, 20});
        EXPECT_TRUE(page.Ok()) << page.Error().toStdString();
    }

    // The choice is remembered like the name.
    LoginDialog again(state, m_prompter);
    again.show();
    // The server choice and account name come back from the previous login.
    EXPECT_TRUE(Find<QRadioButton>(again, "单选框_学校服务器")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(again, "编辑框_账号")->text(), QStringLiteral("一班老师"));
    // 本机 again: this PC's accounts, and the server let go.
    QTest::mouseClick(Find<QRadioButton>(again, "单选框_本机"), Qt::LeftButton);
    // Logging in locally as admin must drop the server connection and record in settings.ini that
    // the last login was local.
    LogIn(again, QStringLiteral("admin"), state.settings.initialAdministratorPassword, true);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_FALSE(state.OnServer());
    EXPECT_EQ(state.user.group, QStringLiteral("管理员"));
    EXPECT_FALSE(StartMemory(state.paths.settingsIni).LastLoginOnServer());
}

// Stores that cannot be made on the login's connection: the window says why, the connection is
// closed (the server keeps no session of the account) and a new login works.
TEST_F(ServerLoginWindowTest, StoresThatCannotBeMadeCloseTheConnectionAndAskForANewLogin)
{
    ProgramState& state = m_desktop.State();
    const QString teacher = QStringLiteral("一班老师");
    // Counts the database sessions of the teacher's server role, using the role name that
    // lumora.role_name derives from the account.
    const auto sessions = [&] {
        return Scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = lumora.role_name($1)"),
                      {teacher})
            .toInt();
    };
    LogInOnServer(state);
    ASSERT_TRUE(state.OnServer());
    // The login's connection is open at this point.
    EXPECT_GE(sessions(), 1);
    // Every attempt to make the stores fails, to exercise the failure path.
    state.SetServerDataFactory([](std::unique_ptr<ServerConnection>) -> Result<std::unique_ptr<DataSource>> {
        return Failure {QStringLiteral("学校服务器上的记录暂时打不开")};
    });
    {
        // The warning names the semester, quotes the factory's error and says the connection was
        // closed.
        SemesterDialog semesters(state, m_prompter);
        EnterTheSemester(semesters);
        const auto message = m_prompter.lastMessage();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->icon, MessageIcon::Warning);
        EXPECT_TRUE(message->text.contains(QStringLiteral("没有进入学期“%1”").arg(kSemester))) << message->text;
        EXPECT_TRUE(message->text.contains(QStringLiteral("学校服务器上的记录暂时打不开"))) << message->text;
        EXPECT_TRUE(message->text.contains(QStringLiteral("与学校服务器的连接已关闭，请重新登录。"))) << message->text;
        // Nothing is left to choose from: the dialog is gone, not showing this PC's semesters.
        EXPECT_FALSE(semesters.isVisible());
        // Rejected because, once logged out, there is nothing left to choose from.
        EXPECT_EQ(semesters.result(), QDialog::Rejected);
    }
    // The failure logs the user out and clears the semester, not just the data stores.
    EXPECT_FALSE(state.user.loggedIn);
    EXPECT_FALSE(state.OnServer());
    EXPECT_TRUE(state.user.semester.IsEmpty());
    // Polled because the closed connection may leave the server's activity view only after a short
    // delay.
    EXPECT_TRUE(WaitFor([&] { return sessions() == 0; })) << sessions();

    // Logged in again, with stores that can be made: the semester opens on the server's records.
    LogInOnServer(state);
    ASSERT_TRUE(state.OnServer());
    MakeServerStores(state);
    // Entering with working stores must add no prompt to those already recorded.
    const size_t shown = m_prompter.calls().size();
    SemesterDialog semesters(state, m_prompter);
    EnterTheSemester(semesters);
    EXPECT_EQ(m_prompter.calls().size(), shown);
    EXPECT_EQ(semesters.result(), QDialog::Accepted);
    EXPECT_FALSE(state.user.semester.IsEmpty());
    const Result<RecordPage> page = state.Records().Page({QStringLiteral("考勤管理"), {}, 1, 20});
    EXPECT_TRUE(page.Ok()) << page.Error().toStdString();
}

// 统计分析 on the school server: a statistic picked from the chooser with the mouse shows the
// server's counts of the teacher's class, with its total.
TEST_F(ServerLoginWindowTest, TheStatisticsPageShowsTheServersCounts)
{
    ProgramState& state = m_desktop.State();
    LogInOnServer(state);
    MakeServerStores(state);
    {
        SemesterDialog semesters(state, m_prompter);
        EnterTheSemester(semesters);
        ASSERT_EQ(semesters.result(), QDialog::Accepted);
    }
    // Builds a 学生信息 row with class 1, a name and a student number, padded with nulls to the 14
    // values that store's insert is given here.
    const auto student = [](const char* name, int number) {
        QVariantList row {1, QString::fromUtf8(name), number};
        while (row.size() < 14)
            row << QVariant();
        return row;
    };
    // Students are inserted before their attendance rows.
    ASSERT_TRUE(state.Records().Insert(QStringLiteral("学生信息"), {student("张三", 101), student("李四", 102)}).Ok());
    // Attendance for class 1: 张三 has one 病假 and one 事假, 李四 one 病假.
    const Outcome inserted = state.Records().Insert(
        QStringLiteral("考勤管理"),
        {{1, QStringLiteral("张三"), 101, QDate(2025, 9, 1), QStringLiteral("病假"), QString()},
         {1, QStringLiteral("张三"), 101, QDate(2025, 10, 8), QStringLiteral("事假"), QString()},
         {1, QStringLiteral("李四"), 102, QDate(2025, 9, 2), QStringLiteral("病假"), QString()}});
    ASSERT_TRUE(inserted.Ok()) << inserted.Error().toStdString();

    StatisticsPage page(state, m_prompter, m_runner);
    page.resize(1100, 520);
    page.show();
    // Waiting for exposure gives the combo box real geometry, so its popup list can be clicked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Refresh fills the statistics chooser before it is searched.
    page.Refresh();
    auto* choice = Find<QComboBox>(page, "组合框_统计项目");
    ASSERT_TRUE(choice);
    const QString wanted = QStringLiteral("考勤：每位学生");
    const int item = choice->findText(wanted);
    ASSERT_GE(item, 0);
    // The popup list is opened and the item clicked like a person would, rather than set through
    // setCurrentIndex. scrollTo keeps the item on screen in case the list is long.
    QTest::mouseClick(choice, Qt::LeftButton);
    QAbstractItemView* list = choice->view();
    ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }));
    const QModelIndex index = choice->model()->index(item, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    ASSERT_EQ(choice->currentText(), wanted);

    // Cells without an item are read as empty strings so the 合计 row can be compared whole.
    QTableWidget* table = page.Table();
    QList<QStringList> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        rows << cells;
    }
    // Per student: class, number, name, then the two leave counts and their sum, so 张三 has 1+1=2
    // and 李四 1+0=1. The 合计 row adds the columns: 1+1=2, 1+0=1 and 2+1=3.
    EXPECT_EQ(rows,
              (QList<QStringList> {{"1", "101", "张三", "1", "1", "2"},
                                   {"1", "102", "李四", "1", "0", "1"},
                                   {"合计", "", "", "2", "1", "3"}}));
    EXPECT_FALSE(m_prompter.lastMessage()) << m_prompter.lastMessage()->text.toStdString();
    KeepPicture(page, QStringLiteral("statistics-school-server"));
}

TEST_F(ServerLoginWindowTest, EachFailureSaysWhatWentWrongAndNeverThePassword)
{
    // A file holding text that is not a certificate, to be used as the root authority so the TLS
    // handshake fails.
    QTemporaryFile strangeAuthority;
    ASSERT_TRUE(strangeAuthority.open());
    strangeAuthority.write("no certificate here\n");
    strangeAuthority.close();
    const QString wrongPassword = QStringLiteral("Falsch-密码-1");
    // Each case changes one thing about the server address or the password and names a fragment
    // the error message must contain.
    const struct
    {
        const char* what;
        std::function<void(ServerAddress&)> change;
        QString password;
        const char* expected;
    } cases[] = {
        {"refused password", [](ServerAddress&) {}, wrongPassword, "登录失败，请重新检查用户名和密码！"},
        {"unreachable server", [](ServerAddress& address) { address.port = 1; }, kPassword, "无法连接学校服务器"},
        {"TLS not made", [&](ServerAddress& address) { address.rootCertificate = strangeAuthority.fileName(); },
         kPassword, "加密连接（TLS）没有建立"},
        {"plain text where TLS is required",
         [](ServerAddress& address) {
             // Plain text is allowed only to a loopback host, so a non-loopback host with
             // allowPlainLoopback is still refused.
             address.host = QStringLiteral("192.0.2.1");
             address.allowPlainLoopback = true;
         },
         kPassword, "连接必须使用 TLS"},
        {"newer schema", [](ServerAddress&) {}, kPassword, "比这台电脑上的 Lumora 新"},
    };
    // The newer-schema case is last because the version row it inserts would make every later
    // login fail the same way.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (QLatin1String(c.what) == QLatin1String("newer schema"))
            Run(QStringLiteral("INSERT INTO lumora.schema_version (version) VALUES ($1)"),
                {ServerSchema::CurrentVersion() + 1});
        // Each case starts from a copy of the fixture's settings in a fresh ProgramState, leaving
        // the shared state untouched.
        Settings settings = m_desktop.State().settings;
        c.change(settings.server);
        ProgramState state(m_desktop.State().paths, settings);
        LoginDialog dialog(state, m_prompter);
        dialog.show();
        ChooseServer(dialog);
        LogIn(dialog, QStringLiteral("一班老师"), c.password, true);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // A failed login keeps the dialog open for another try.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(state.user.loggedIn);
        EXPECT_FALSE(state.OnServer());
        const auto message = m_prompter.lastMessage();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->title, QStringLiteral("出错啦"));
        EXPECT_EQ(message->icon, MessageIcon::Warning);
        EXPECT_TRUE(message->text.contains(QString::fromUtf8(c.expected))) << message->text;
        // The typed password must not appear in any error text, including cases where the server
        // was never reached.
        EXPECT_FALSE(message->text.contains(c.password)) << message->text;
    }
}

TEST_F(ServerLoginWindowTest, UploadsFromTheFileMenuAfterShowingWhatGoes)
{
    ProgramState& state = m_desktop.State();
    // The user is set up as logged in directly, without a login window, as the class teacher with
    // the server password.
    state.user.loggedIn = true;
    state.user.guideMode = false;
    state.user.userName = QStringLiteral("一班老师");
    state.user.password = kPassword;
    state.user.group = QStringLiteral("班主任");
    MainWindow window(state, m_prompter, m_runner);
    window.show();
    // A snapshot of the local files, compared after the upload to show it writes nothing locally.
    const QMap<QString, QByteArray> before = m_desktop.Files();

    // Queues the OK answer for the upload's confirmation question.
    m_prompter.pushOk();
    QMenuBar* bar = window.menuBar();
    QAction* fileMenu = nullptr;
    for (QAction* action : bar->actions()) {
        if (action->text() == u"文件(&F)")
            fileMenu = action;
    }
    ASSERT_TRUE(fileMenu && fileMenu->menu());
    // The File menu is opened by clicking its title in the menu bar, then the upload item is
    // clicked inside the popup menu.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
    QMenu* menu = fileMenu->menu();
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    QAction* upload = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == u"上传到学校服务器")
            upload = action;
    }
    ASSERT_TRUE(upload);
    ASSERT_TRUE(upload->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(upload).center());
    // The upload runs after the menu closes. It is done once three prompts are recorded: the
    // question, the progress window and the result.
    ASSERT_TRUE(WaitFor([&] { return !menu->isVisible() && m_prompter.calls().size() >= 3; }));

    const auto& calls = m_prompter.calls();
    // Exactly three prompts: OK/Cancel, progress, then an information message.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, PromptCall::Kind::OkCancel);
    EXPECT_TRUE(calls[0].text.startsWith(
        QStringLiteral("上传以下数据到学校服务器？\n\n学期“%1”（班级 1、2）："
                       "学生信息 2 条，考勤管理 1 条，收支明细 2 条；课表 1 张，课表参数 1 条\n")
            .arg(SchoolServerDesktop::kFirst)))
        << calls[0].text;
    // The summary notes that the permission table is left for the administrator to upload.
    EXPECT_TRUE(calls[0].text.contains(QStringLiteral("权限表由管理员上传，这次不上传"))) << calls[0].text;
    // The rows go with a progress window (what it shows depends on when it looks; the upload's
    // own reports are the store test's).
    EXPECT_EQ(calls[1].kind, PromptCall::Kind::Progress);
    EXPECT_EQ(calls[1].text, QStringLiteral("正在上传到学校服务器……"));
    EXPECT_EQ(calls[2].kind, PromptCall::Kind::Message);
    EXPECT_EQ(calls[2].icon, MessageIcon::Information);
    EXPECT_TRUE(calls[2].text.startsWith(QStringLiteral("已上传到学校服务器："))) << calls[2].text;
    // The server then holds three semesters, a count that must not change on the refused second
    // attempt below.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.semesters")).toInt(), 3);
    EXPECT_EQ(m_desktop.Files(), before);

    // The summary as the person sees it.
    QMessageBox box(QMessageBox::Question, calls[0].title, calls[0].text, QMessageBox::Ok | QMessageBox::Cancel);
    // A message box rebuilt from the recorded question, made only for the optional screenshot.
    box.show();
    KeepPicture(box, QStringLiteral("upload-summary"));

    // A second time the server has these classes' records: refused before anything is asked or
    // written.
    m_prompter.pushOk();
    // The same clicks again. This time the refusal is the only new prompt, a Message, with no
    // confirmation question first.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(upload).center());
    // The refusal lists every semester and class already on the server: kFirst's classes 1 and 2
    // and kSecond's class 3.
    ASSERT_TRUE(WaitFor([&] { return m_prompter.calls().size() >= 4; }));
    EXPECT_EQ(m_prompter.calls().back().kind, PromptCall::Kind::Message);
    EXPECT_TRUE(m_prompter.calls().back().text.startsWith(
        QStringLiteral("没有上传任何数据：\n\n学校服务器上已经有学期“%1”班级 1、2 的记录：同一个班级的记录不会合并\n"
                       "学校服务器上已经有学期“%2”班级 3 的记录：同一个班级的记录不会合并\n\n")
            .arg(SchoolServerDesktop::kFirst, SchoolServerDesktop::kSecond)))
        << m_prompter.calls().back().text;
    // Nothing was written by the refused upload.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM lumora.semesters")).toInt(), 3);
}

// On the school server 下一页 reads on from the page shown: a record of page 1 that someone else
// deletes meanwhile neither repeats a row nor skips one, and 上一页 shows page 2 again as it was.
TEST_F(ServerLoginWindowTest, NextAndPreviousPageGoOnFromThePageShown)
{
    // Adds 25 attendance rows for class 1 in kSemester, with student numbers 1 to 25.
    Run(QStringLiteral("INSERT INTO lumora.\"考勤管理\" (semester_id, 班级, 姓名, 学号, 日期, 状态) "
                       "SELECT s.id, 1, '学生' || i, i, DATE '2025-9-8', '病假' FROM lumora.semesters s, "
                       "generate_series(1, 25) i WHERE s.学期名称 = $1"),
        {kSemester});
    ProgramState& state = m_desktop.State();
    {
        LoginDialog dialog(state, m_prompter);
        dialog.show();
        ChooseServer(dialog);
        LogIn(dialog, QStringLiteral("一班老师"), kPassword, false);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        SemesterDialog semesters(state, m_prompter);
        semesters.show();
        auto* list = Find<QTableWidget>(semesters, "超级列表框1");
        ASSERT_TRUE(list && list->rowCount() == 1);
        // Installed before the double click so that entering the semester makes the server's
        // stores.
        state.SetServerDataFactory(
            [&state](std::unique_ptr<ServerConnection> connection) -> Result<std::unique_ptr<DataSource>> {
                return std::unique_ptr<DataSource>(
                    std::make_unique<ServerDataSource>(std::move(connection), state.settings.server));
            });
        const QPoint cell = list->visualItemRect(list->item(0, 1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
        ASSERT_FALSE(state.user.semester.IsEmpty());
    }

    RecordBrowser browser(state, m_prompter, m_runner);
    browser.resize(900, 700);
    browser.show();
    // 20-pixel rows in a 240-pixel grid: ten rows a page.
    RecordGrid* grid = browser.Grid();
    // With 20-pixel rows in a 240-pixel grid, ten rows fit per page. MeasureRowHeight makes the
    // browser use the new row height.
    grid->setFixedSize(QSize(566, 240));
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(20);
    browser.MeasureRowHeight();
    state.user.currentKind = QStringLiteral("考勤管理");
    state.user.currentAction = QStringLiteral("查看");
    // ShowKind shows the kind and action set on the user just above, 考勤管理 with 查看.
    browser.ShowKind(state.user.currentKind);

    // Locates the 学号 column by its header text and reads the numbers in order, skipping empty
    // cells so padding rows are ignored.
    const auto numbers = [grid] {
        int column = 0;
        while (column < grid->columnCount() && grid->horizontalHeaderItem(column)->text() != u"学号")
            ++column;
        QList<int> shown;
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (const QTableWidgetItem* item = grid->item(row, column); item && !item->text().isEmpty())
                shown << item->text().toInt();
        }
        return shown;
    };
    // An inclusive range, so from(21, 25) is 21, 22, 23, 24, 25.
    const auto from = [](int first, int last) {
        QList<int> range;
        for (int number = first; number <= last; ++number)
            range << number;
        return range;
    };
    // The ASSERT inside the lambda returns only from the lambda, so a missing button fails without
    // ending the test.
    const auto click = [&browser](const char* button) {
        auto* pushButton = browser.findChild<QPushButton*>(QString::fromUtf8(button));
        ASSERT_TRUE(pushButton) << button;
        QTest::mouseClick(pushButton, Qt::LeftButton);
    };
    EXPECT_EQ(numbers(), from(1, 10));
    click("按钮_下一页");
    // Page 2 shows numbers 11 to 20.
    EXPECT_EQ(numbers(), from(11, 20));
    // Read by its number, page 3 would now begin at 22.
    Run(QStringLiteral("DELETE FROM lumora.\"考勤管理\" WHERE 学号 = 3"));
    // Number 3 is on page 1. Reading by offset, page 3 would skip to row 21 of the 24 left, which
    // is number 22. Continuing from the last row shown gives 21.
    click("按钮_下一页");
    // Five rows remain after number 20: 21 to 25.
    EXPECT_EQ(numbers(), from(21, 25));
    KeepPicture(browser, QStringLiteral("school-server-next-page"));
    // And page 2 at 12.
    click("按钮_上一页");
    // Reading back from page 3's first row restores 11 to 20, where a 10-row offset would now
    // start at 12.
    EXPECT_EQ(numbers(), from(11, 20));
    // Paging on the server raised no message.
    EXPECT_FALSE(m_prompter.lastMessage());
}
