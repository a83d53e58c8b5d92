/*
 * Drives LoginDialog and LoginStep against a real user database that init builds fresh in a
 * temporary directory for each test. Each test checks what they leave in ProgramState::user, in
 * the 密码 column of 用户列表 and in the messages a ScriptedPrompter records. AddAccounts writes extra
 * rows straight through DbConnection and DbRecordset, Type and Submit act as keyboard and mouse,
 * and PasswordsOf reads the column back afterwards. Tests that pass through several modal dialogs
 * push one handler per dialog into a ScriptedModalRunner, in the order the dialogs appear, and
 * then call LoginStep::Run. Because storage is rebuilt per test, no account or password change
 * carries over from one test to the next.
 */
#include "LoginDialog.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "LinkLabel.h"
#include "LoginStep.h"
#include "PasswordHash.h"
#include "ProgramState.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "Storage.h"
#include "TestApplication.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

// Whole text that the single warning of a refused login must carry; refusesLogin compares the
// recorded message against it exactly.
const QString kFailure = QStringLiteral("登录失败，请重新检查用户名和密码！");

// LUMORA_SCREENSHOT_DIR keeps a picture of the dialog for a look.
void KeepPicture(QWidget& dialog, const QString& name)
{
    // An unset or empty variable takes no picture, so ordinary runs write nothing; when it is set,
    // a failed save is recorded as a failure, though QVERIFY returns only from this helper and the
    // calling test goes on.
    const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
    if (!directory.isEmpty())
        QVERIFY(dialog.grab().save(directory + u'/' + name + QStringLiteral(".png")));
}

// One row for 用户列表, with fields in the table's column order; AddAccounts supplies the fourth
// column itself.
struct Account
{
    QString group;
    QString name;
    QString password; // written as it is: a plain value unless already in the stored form
};

} // namespace

// Registers the list type with Qt's meta-type system, so QTest::addColumn and QFETCH can carry a
// whole set of accounts as one data column.
Q_DECLARE_METATYPE(QList<Account>)

class LoginDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsItsControls();
    void startsInTheAccountBoxAndTabsToThePassword();
    void masksThePasswordWithStars();
    void logsIn_data();
    void logsIn();
    void replacesAPlainPasswordOfThatRowOnly();
    void aPlainPasswordKeepsWorkingAsItWasKept();
    void refusesLogin_data();
    void refusesLogin();
    void refusesWhenTheAccountFileDoesNotOpen_data();
    void refusesWhenTheAccountFileDoesNotOpen();
    void linksShowTheirHints_data();
    void linksShowTheirHints();
    void remembersTheLastUserName();
    void saysTheInitialPasswordWhileItIsInUse();
    void asksForANewPasswordAfterTheInitialOne_data();
    void asksForANewPasswordAfterTheInitialOne();
    void asksAgainAfterASkipAndNotAfterAChange();

private:
    // Valid only between init and cleanup; outside them m_state is null.
    ProgramState& State() { return *m_state; }
    void AddAccounts(const QList<Account>& accounts);
    // The 密码 values of the accounts of that name, in table order.
    QStringList PasswordsOf(const QString& name);
    static void Type(LoginDialog& dialog, const QString& account, const QString& password);
    static void Submit(LoginDialog& dialog, bool pressEnter);

    // cleanup resets m_state before m_dir, so the state is gone before QTemporaryDir deletes the
    // files under it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProgramState> m_state;
};

// A new temporary directory and freshly prepared storage for every test, so each test starts from
// the same accounts.
void LoginDialogTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    Settings settings;
    // This number reappears in the recovery link's message, which linksShowTheirHints checks.
    settings.feedbackGroup = QStringLiteral("12345678");
    m_state = std::make_unique<ProgramState>(StoragePaths::Under(m_dir->path()), settings);
    // An empty list means storage preparation succeeded; otherwise QCOMPARE shows the returned
    // list as the failure.
    QCOMPARE(Storage::PrepareStorage(*m_state, QDate(2015, 3, 7)), QStringList());
}

// Destroys the state first, so nothing refers to the database files once the directory removes
// them.
void LoginDialogTest::cleanup()
{
    m_state.reset();
    m_dir.reset();
}

// Inserts rows straight into 用户列表, bypassing the program's account handling, so each password is
// kept exactly as given, plain or already in stored form; every row gets the same fixed fourth
// value.
void LoginDialogTest::AddAccounts(const QList<Account>& accounts)
{
    DbConnection connection;
    QVERIFY2(connection.OpenDatabaseFile(State().paths.userDatabase, State().settings.databasePassword, true),
             qPrintable(connection.LastErrorText()));
    DbRecordset records;
    records.Bind(connection);
    for (const Account& account : accounts) {
        // Open is expected to return false for an insert; success is judged instead by an empty
        // error text on the next line.
        QVERIFY(
            !records.Open(QStringLiteral("insert into 用户列表 values (?, ?, ?, ?)"),
                          QVariantList {account.group, account.name, account.password, QStringLiteral("2015-3-7")}));
        QVERIFY2(connection.LastErrorText().isEmpty(), qPrintable(connection.LastErrorText()));
    }
}

// The tests rely on the database matching the name regardless of letter case: logsIn looks up
// "WANG" and "admin" and expects exactly the one row kept as "wang" or "ADMIN".
QStringList LoginDialogTest::PasswordsOf(const QString& name)
{
    DbConnection connection;
    DbRecordset records;
    QStringList passwords;
    // When the file does not open, a one-item list naming the failure comes back, so any
    // comparison with expected passwords fails and shows why.
    if (!connection.OpenDatabaseFile(State().paths.userDatabase, State().settings.databasePassword, true))
        return {QStringLiteral("<user.mdb does not open>")};
    records.Bind(connection);
    if (records.Open(QStringLiteral("select * from 用户列表 where 用户名 = ?"), QVariantList {name})) {
        // read stays true until MoveNext fails, so the loop ends at the last row or at the first
        // failed move.
        for (bool read = true; read && !records.AtEof(); read = records.MoveNext())
            passwords << records.GetText(QStringLiteral("密码"));
    }
    return passwords;
}

// Clears the account box first because the dialog may open with a name in it (admin on fresh
// storage, or a remembered name), but adds the password to whatever the password box already
// holds; every character goes in as a key click, so the dialog sees typing rather than setText.
void LoginDialogTest::Type(LoginDialog& dialog, const QString& account, const QString& password)
{
    auto* accountBox = dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_账号"));
    auto* passwordBox = dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码"));
    QVERIFY(accountBox && passwordBox);
    accountBox->clear();
    QTest::keyClicks(accountBox, account);
    QTest::keyClicks(passwordBox, password);
}

// Two routes to one login, Return in the password box or a click on 按钮_登录; rows of the data tables
// use both, and refusesLogin checks that Return still yields exactly one message.
void LoginDialogTest::Submit(LoginDialog& dialog, bool pressEnter)
{
    if (pressEnter) {
        QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码")), Qt::Key_Return);
    } else {
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("按钮_登录"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// Each label is found by its text and must have its edit box as buddy, so the label's shortcut
// moves focus to the matching box.
void LoginDialogTest::showsItsControls()
{
    ScriptedPrompter prompter;
    LoginDialog dialog(State(), prompter);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("登录系统"));
    const struct
    {
        const char* label;
        const char* input;
        const char* text;
    } inputs[] = {{"登录账号：", "编辑框_账号", "admin"}, {"登录密码：", "编辑框_密码", ""}};
    for (const auto& input : inputs) {
        const auto labels = dialog.findChildren<QLabel*>();
        const auto label = std::find_if(labels.begin(), labels.end(),
                                        [&](QLabel* l) { return l->text() == QString::fromUtf8(input.label); });
        QVERIFY2(label != labels.end(), input.label);
        auto* edit = dialog.findChild<QLineEdit*>(QString::fromUtf8(input.input));
        QVERIFY2(edit, input.input);
        QCOMPARE((*label)->buddy(), edit);
        QCOMPARE(edit->text(), QString::fromUtf8(input.text));
    }
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("按钮_登录"))->text(), QStringLiteral("授  权  登  录"));
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("用户登录")));
    QVERIFY(texts.contains(QStringLiteral("User Login")));
}

// focusWidget reflects the dialog only once its window is active, so the test waits for activation
// before reading it.
void LoginDialogTest::startsInTheAccountBoxAndTabsToThePassword()
{
    ScriptedPrompter prompter;
    LoginDialog dialog(State(), prompter);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_账号")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码")));
}

// displayText is what is drawn: five typed characters must show as five stars, while text() keeps
// the typed value.
void LoginDialogTest::masksThePasswordWithStars()
{
    ScriptedPrompter prompter;
    LoginDialog dialog(State(), prompter);
    auto* passwordBox = dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码"));
    QTest::keyClicks(passwordBox, QStringLiteral("KVOTE"));
    QCOMPARE(passwordBox->echoMode(), QLineEdit::Password);
    QCOMPARE(passwordBox->displayText(), QStringLiteral("*****"));
}

// Every row must log in. The first three use the built-in administrator on an otherwise untouched
// table: its name matches in any case, but KVOTE is typed exactly. The legacy rows keep a plain
// password, accepted in any case, and storedAfter is that password as kept, so after typing
// "sECRET1" the new stored form is still made of "Secret1".
void LoginDialogTest::logsIn_data()
{
    QTest::addColumn<QList<Account>>("accounts");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("pressEnter");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("storedAfter"); // the password the stored form is made of afterwards

    // No extra rows: only the accounts that storage preparation created.
    const QList<Account> none;
    const QList<Account> legacy = {{QStringLiteral("教师"), QStringLiteral("wang"), QStringLiteral("Secret1")}};
    QTest::newRow("ADMIN typed in lower case") << none << "admin"
                                               << "KVOTE" << false << "管理员"
                                               << "KVOTE";
    QTest::newRow("ADMIN typed capitalised") << none << "Admin"
                                             << "KVOTE" << false << "管理员"
                                             << "KVOTE";
    QTest::newRow("ADMIN as stored, by Enter") << none << "ADMIN"
                                               << "KVOTE" << true << "管理员"
                                               << "KVOTE";
    QTest::newRow("plain password in another case") << legacy << "WANG"
                                                    << "sECRET1" << false << "教师"
                                                    << "Secret1";
    QTest::newRow("plain password, by Enter") << legacy << "wang"
                                              << "secret1" << true << "教师"
                                              << "Secret1";
    QTest::newRow("plain password as stored") << legacy << "wang"
                                              << "Secret1" << false << "教师"
                                              << "Secret1";
}

// Success shows no prompt, closes the dialog as accepted and keeps name and password in
// UserContext exactly as typed, not as stored; row "plain password in another case" leaves
// userName "WANG" and password "sECRET1".
void LoginDialogTest::logsIn()
{
    QFETCH(QList<Account>, accounts);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, pressEnter);
    QFETCH(QString, group);
    QFETCH(QString, storedAfter);
    AddAccounts(accounts);

    ScriptedPrompter prompter;
    LoginDialog dialog(State(), prompter);
    dialog.show();
    Type(dialog, account, password);
    Submit(dialog, pressEnter);

    QCOMPARE(prompter.calls().size(), size_t(0));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    const UserContext& user = State().user;
    QVERIFY(user.loggedIn);
    QCOMPARE(user.userName, account);
    QCOMPARE(user.password, password);
    QCOMPARE(user.group, group);
    // Whatever form it had, the account's password is now kept in the stored form: of the plain
    // password as it was kept, however its letters were typed.
    const QStringList stored = PasswordsOf(account);
    // Exactly one row afterwards: the login rewrites the row in place and never adds one.
    QCOMPARE(stored.size(), 1);
    QVERIFY2(PasswordHash::IsStoredForm(stored.front()), qPrintable(stored.front()));
    QVERIFY(PasswordHash::Matches(stored.front(), storedAfter));
}

// Two rows share the name wang with different plain passwords; the typed SECRET1 matches only the
// first, so only that row is rewritten in stored form, its group 教师 becomes the user's, and the
// second row keeps "Other" untouched.
void LoginDialogTest::replacesAPlainPasswordOfThatRowOnly()
{
    AddAccounts({{QStringLiteral("教师"), QStringLiteral("wang"), QStringLiteral("Secret1")},
                 {QStringLiteral("班主任"), QStringLiteral("wang"), QStringLiteral("Other")}});
    ScriptedPrompter prompter;
    LoginDialog dialog(State(), prompter);
    Type(dialog, QStringLiteral("Wang"), QStringLiteral("SECRET1"));
    Submit(dialog, false);

    QVERIFY(State().user.loggedIn);
    QCOMPARE(State().user.group, QStringLiteral("教师"));
    const QStringList stored = PasswordsOf(QStringLiteral("wang"));
    QCOMPARE(stored.size(), 2);
    QVERIFY(PasswordHash::IsStoredForm(stored[0]));
    QCOMPARE(stored[1], QStringLiteral("Other"));
}

// Three logins on one account, each through a new dialog. plain123 is first accepted because the
// plain form ignores case, and the row then holds a stored form made of "Plain123" as kept. From
// then on case counts: "Plain123" still logs in, and a second "plain123" is refused.
void LoginDialogTest::aPlainPasswordKeepsWorkingAsItWasKept()
{
    AddAccounts({{QStringLiteral("教师"), QStringLiteral("li"), QStringLiteral("Plain123")}});
    // Logged in once in other letters, which the plain form accepts; then as the password was kept.
    struct Attempt
    {
        const char* typed;
        bool succeeds;
    };
    for (const Attempt attempt :
         {Attempt {"plain123", true}, Attempt {"Plain123", true}, Attempt {"plain123", false}}) {
        // Cleared before every attempt, so loggedIn reflects this attempt and not the previous
        // login.
        State().user.loggedIn = false;
        ScriptedPrompter prompter;
        LoginDialog dialog(State(), prompter);
        Type(dialog, QStringLiteral("li"), QString::fromUtf8(attempt.typed));
        Submit(dialog, false);
        QCOMPARE(State().user.loggedIn, attempt.succeeds);
        // A success shows no prompt at all, and a refusal at least one.
        QCOMPARE(prompter.calls().empty(), attempt.succeeds);
        // value(0) yields an empty string when no row is found, which fails the stored-form check
        // instead of reading past the list.
        QVERIFY(PasswordHash::IsStoredForm(PasswordsOf(QStringLiteral("li")).value(0)));
    }
}

void LoginDialogTest::refusesLogin_data()
{
    QTest::addColumn<QList<Account>>("accounts");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("pressEnter");

    const QList<Account> none;
    // Each of the two matches the typed password: the name no longer says whose login it is.
    const QList<Account> twin = {{QStringLiteral("教师"), QStringLiteral("Admin"), QStringLiteral("kvote")}};
    // The same clash with both rows in stored form: PasswordHash::Store makes this row's value, so
    // no plain password is involved.
    const QList<Account> twinStored
        = {{QStringLiteral("教师"), QStringLiteral("admin"), PasswordHash::Store(QStringLiteral("KVOTE"))}};
    QTest::newRow("wrong password") << none << "admin"
                                    << "KVOTE1" << false;
    QTest::newRow("password in another case") << none << "admin"
                                              << "kvote" << false;
    QTest::newRow("unknown account") << none << "nobody"
                                     << "KVOTE" << false;
    // Empty fields get the same message as a wrong password, not one of their own.
    QTest::newRow("empty account, by Enter") << none << ""
                                             << "KVOTE" << true;
    QTest::newRow("empty password, by Enter") << none << "admin"
                                              << "" << true;
    // ADMIN typed in upper case finds both rows, since names match in any case.
    QTest::newRow("two accounts match, one plain") << twin << "ADMIN"
                                                   << "KVOTE" << false;
    QTest::newRow("two accounts match, both stored") << twinStored << "admin"
                                                     << "KVOTE" << true;
}

// A refusal keeps the dialog open with both boxes as typed, leaves the user logged out with no
// name, and changes no password. before is read ahead of the login, so even a plain row that a
// success would have rewritten must come back unchanged.
void LoginDialogTest::refusesLogin()
{
    QFETCH(QList<Account>, accounts);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, pressEnter);
    AddAccounts(accounts);
    const QStringList before = PasswordsOf(account);

    ScriptedPrompter prompter;
    LoginDialog dialog(State(), prompter);
    dialog.show();
    Type(dialog, account, password);
    Submit(dialog, pressEnter);

    // Exactly one message: Enter must not log in a second time through a default button.
    QCOMPARE(prompter.calls().size(), size_t(1));
    const PromptCall& shown = prompter.calls().front();
    QCOMPARE(shown.kind, PromptCall::Kind::Message);
    QCOMPARE(shown.title, QStringLiteral("出错啦"));
    QCOMPARE(shown.text, kFailure);
    QCOMPARE(shown.icon, MessageIcon::Warning);
    QVERIFY(!State().user.loggedIn);
    QVERIFY(State().user.userName.isEmpty());
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_账号"))->text(), account);
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码"))->text(), password);
    QCOMPARE(PasswordsOf(account), before);
}

void LoginDialogTest::refusesWhenTheAccountFileDoesNotOpen_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("another key in the settings") << false;
    QTest::newRow("damaged file") << true;
}

// A file that cannot be read says so, with the reason, rather than blaming the password.
void LoginDialogTest::refusesWhenTheAccountFileDoesNotOpen()
{
    QFETCH(bool, damaged);
    // A copy, so changing its key leaves the fixture's own state untouched.
    Settings settings = State().settings;
    if (damaged) {
        QFile file(State().paths.userDatabase);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // ReadWrite does not truncate: the first 4096 bytes are overwritten in place, so the file
        // still exists but its start is garbage.
        QVERIFY(file.write(QByteArray(4096, 'x')) == 4096);
    } else {
        settings.databasePassword = QStringLiteral("not-the-key");
    }
    // A separate ProgramState over the same paths, so the dialog opens the file with these
    // settings rather than the fixture's.
    ProgramState state(State().paths, settings);
    ScriptedPrompter prompter;
    LoginDialog dialog(state, prompter);
    Type(dialog, QStringLiteral("admin"), QStringLiteral("KVOTE"));
    Submit(dialog, false);

    const auto shown = prompter.lastMessage();
    QVERIFY(shown);
    QCOMPARE(shown->title, QStringLiteral("出错啦"));
    // Only the opening of the text is fixed; the database's own reason follows it and differs
    // between the two rows.
    QVERIFY2(shown->text.startsWith(QStringLiteral("无法登录，账号文件读不出。\n用户数据库无法打开：")),
             qPrintable(shown->text));
    QCOMPARE(shown->icon, MessageIcon::Warning);
    QVERIFY(!state.user.loggedIn);
}

// Each row names a LinkLabel by object name, its shown text and its message; the recover message
// carries the feedbackGroup that init set.
void LoginDialogTest::linksShowTheirHints_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("register") << "超级链接框1"
                              << "注册帐号"
                              << "该功能必须以管理员身份登录系统，登录后即可注册账号！";
    QTest::newRow("recover") << "超级链接框2"
                             << "找回密码"
                             << "请登录官方指定交流群：12345678，并联系群主解决！";
}

// One click shows exactly one warning and nothing else, and nobody gets logged in.
void LoginDialogTest::linksShowTheirHints()
{
    QFETCH(QString, link);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ScriptedPrompter prompter;
    LoginDialog dialog(State(), prompter);
    auto* label = dialog.findChild<LinkLabel*>(link);
    QVERIFY(label);
    // The link's accessible name is its shown text.
    QCOMPARE(label->accessibleName(), text);
    QCOMPARE(label->text(), text);

    QTest::mouseClick(label, Qt::LeftButton);

    QCOMPARE(prompter.calls().size(), size_t(1));
    const PromptCall& shown = prompter.calls().front();
    QCOMPARE(shown.title, QStringLiteral("系统提示"));
    QCOMPARE(shown.text, message);
    QCOMPARE(shown.icon, MessageIcon::Warning);
    QVERIFY(!State().user.loggedIn);
}

// Three dialogs in turn on one storage: a successful login as wang, a failed one as nobody, then a
// new ProgramState, as at the next start. The last must offer wang, so only a success records a
// name, and the name outlives the ProgramState that saw the login.
void LoginDialogTest::remembersTheLastUserName()
{
    AddAccounts({{QStringLiteral("教师"), QStringLiteral("wang"), QStringLiteral("Secret1")}});
    {
        ScriptedPrompter prompter;
        LoginDialog dialog(State(), prompter);
        Type(dialog, QStringLiteral("wang"), QStringLiteral("Secret1"));
        Submit(dialog, true);
        QVERIFY(State().user.loggedIn);
    }
    // A failed login is no name to remember.
    {
        ScriptedPrompter prompter;
        LoginDialog dialog(State(), prompter);
        Type(dialog, QStringLiteral("nobody"), QStringLiteral("x"));
        Submit(dialog, false);
        QCOMPARE(prompter.calls().size(), size_t(1));
    }
    // The next start offers the name and waits in the password box.
    ProgramState nextStart(State().paths, State().settings);
    ScriptedPrompter prompter;
    LoginDialog dialog(nextStart, prompter);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_账号"))->text(), QStringLiteral("wang"));
    auto* passwordBox = dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码"));
    // With a name already filled in, focus starts in the password box, unlike the first start
    // checked in startsInTheAccountBoxAndTabsToThePassword.
    QCOMPARE(QApplication::focusWidget(), passwordBox);
    QTest::keyClicks(passwordBox, QStringLiteral("Secret1"));
    QTest::keyClick(passwordBox, Qt::Key_Return);
    QVERIFY(nextStart.user.loggedIn);
    QCOMPARE(nextStart.user.group, QStringLiteral("教师"));
}

// The hint label shows while ADMIN still has the initial password and hides once the row holds the
// stored form of another one; between the two dialogs the row is changed directly through the
// database.
void LoginDialogTest::saysTheInitialPasswordWhileItIsInUse()
{
    const auto hintShown = [this](QString* text) {
        ScriptedPrompter prompter;
        LoginDialog dialog(State(), prompter);
        dialog.show();
        // Lets the just-shown dialog process its events before the hint's visibility is read.
        QCoreApplication::processEvents();
        auto* hint = dialog.findChild<QLabel*>(QStringLiteral("标签_初始密码"));
        if (text)
            *text = hint->text();
        const bool shown = hint->isVisible();
        if (shown)
            KeepPicture(dialog, QStringLiteral("login-first-start"));
        return shown;
    };
    QString text;
    QVERIFY(hintShown(&text));
    QCOMPARE(text, QStringLiteral("首次使用：管理员账号 ADMIN，初始密码 KVOTE。登录后请设置新密码。"));
    DbConnection connection;
    QVERIFY(connection.OpenDatabaseFile(State().paths.userDatabase, State().settings.databasePassword, true));
    DbRecordset records;
    records.Bind(connection);
    // Gives ADMIN another password, bypassing the program; as in AddAccounts, Open is expected to
    // return false, and the error text on the next line tells whether the statement worked.
    QVERIFY(!records.Open(QStringLiteral("update 用户列表 set 密码 = ? where 用户名 = 'ADMIN'"),
                          QVariantList {PasswordHash::Store(QStringLiteral("n3w"))}));
    QVERIFY2(connection.LastErrorText().isEmpty(), qPrintable(connection.LastErrorText()));
    // Closed before the next dialog opens the same file.
    connection.Close();
    QVERIFY(!hintShown(nullptr));
}

// Each pair in typed is one try in the change dialog; messages lists the prompts in the order
// shown; passwordAfter must end up both in UserContext and, in stored form, in the ADMIN row.
void LoginDialogTest::asksForANewPasswordAfterTheInitialOne_data()
{
    QTest::addColumn<QStringList>("typed"); // 新密码, 确认密码, then the next try, ...
    QTest::addColumn<bool>("skip"); // ends with 跳过 rather than Enter in 确认密码
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("passwordAfter");

    const QString changed = QStringLiteral("修改成功！");
    const QString mismatch = QStringLiteral("两次输入的密码不一样，请重新输入！");
    const QString unusable = QStringLiteral("新密码不能为空，也不能与初始密码相同！");
    QTest::newRow("changed") << QStringList {"Kl4ss", "Kl4ss"} << false << QStringList {changed} << "Kl4ss";
    QTest::newRow("confirmation differs, then right")
        << QStringList {"Kl4ss", "Kl4sz", "Kl4ss", "Kl4ss"} << false << QStringList {mismatch, changed} << "Kl4ss";
    // Typing KVOTE again and leaving the boxes empty are refused with the same message, and KVOTE
    // stays in use.
    QTest::newRow("the initial one again")
        << QStringList {"KVOTE", "KVOTE"} << false << QStringList {unusable} << "KVOTE";
    QTest::newRow("empty") << QStringList {"", ""} << false << QStringList {unusable} << "KVOTE";
    // The pair is typed without Return, then 跳过 is clicked: no message, and the password stays
    // KVOTE.
    QTest::newRow("skipped") << QStringList {"Kl4ss", ""} << true << QStringList {} << "KVOTE";
}

// Runs the whole login step: the first handler logs in as the prefilled admin with KVOTE, which
// brings up a second modal dialog to change the initial password, driven by the second handler.
// runner.titles records every dialog that opened, in order.
void LoginDialogTest::asksForANewPasswordAfterTheInitialOne()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, skip);
    QFETCH(QStringList, messages);
    QFETCH(QString, passwordAfter);

    ScriptedPrompter prompter;
    ScriptedModalRunner runner;
    runner.push([](QDialog& dialog) {
        // Only the password is set; the account box keeps the admin it starts with.
        dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码"))->setText(QStringLiteral("KVOTE"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_登录")), Qt::LeftButton);
    });
    runner.push([&](QDialog& dialog) {
        auto* newBox = dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_新密码"));
        auto* confirmation = dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_确认密码"));
        KeepPicture(dialog, QStringLiteral("initial-password"));
        // Steps through typed two entries at a time, one new password and its confirmation per
        // try; an odd last entry would be skipped.
        for (int i = 0; i + 1 < typed.size(); i += 2) {
            // Cleared on each try, so after a mismatch the next pair replaces the refused one
            // instead of being appended to it.
            newBox->clear();
            confirmation->clear();
            QTest::keyClicks(newBox, typed[i]);
            QTest::keyClicks(confirmation, typed[i + 1]);
            // Return in the confirmation box submits a try; when skipping, nothing is submitted
            // before 跳过 is clicked.
            if (!skip)
                QTest::keyClick(confirmation, Qt::Key_Return);
        }
        if (skip)
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_跳过")), Qt::LeftButton);
    });

    // Run must report success in every row, the skipped change included.
    QVERIFY(LoginStep::Run(State(), prompter, runner, nullptr));

    QCOMPARE(runner.titles(), (QStringList {"登录系统", "修改初始密码"}));
    QStringList shown;
    for (const PromptCall& call : prompter.calls())
        shown << call.text;
    QCOMPARE(shown, messages);
    QCOMPARE(State().user.password, passwordAfter);
    // The ADMIN row holds a stored form matching passwordAfter, so a refused or skipped change
    // leaves the stored KVOTE.
    QVERIFY(PasswordHash::Matches(PasswordsOf(QStringLiteral("ADMIN")).value(0), passwordAfter));
}

// Three runs of LoginStep on one storage. The first logs in with KVOTE but pushes no handler for
// the change dialog; the second logs in with KVOTE again, and the change dialog must appear once
// more, this time setting Kl4ss through 按钮_修改; the third logs in with Kl4ss, and no change dialog
// follows.
void LoginDialogTest::asksAgainAfterASkipAndNotAfterAChange()
{
    ScriptedPrompter prompter;
    ScriptedModalRunner runner;
    const auto logIn = [&runner](const QString& password) {
        runner.push([password](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码"))->setText(password);
            QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_密码")), Qt::Key_Return);
        });
    };
    // Skipped by closing the question.
    logIn(QStringLiteral("KVOTE"));
    QVERIFY(LoginStep::Run(State(), prompter, runner, nullptr));
    logIn(QStringLiteral("KVOTE"));
    runner.push([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_新密码"))->setText(QStringLiteral("Kl4ss"));
        dialog.findChild<QLineEdit*>(QStringLiteral("编辑框_确认密码"))->setText(QStringLiteral("Kl4ss"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_修改")), Qt::LeftButton);
    });
    QVERIFY(LoginStep::Run(State(), prompter, runner, nullptr));
    logIn(QStringLiteral("Kl4ss"));
    QVERIFY(LoginStep::Run(State(), prompter, runner, nullptr));

    QCOMPARE(runner.titles(), (QStringList {"登录系统", "修改初始密码", "登录系统", "修改初始密码", "登录系统"}));
    // Every pushed handler was consumed, so each dialog that opened had one and none was left
    // over.
    QCOMPARE(runner.remainingHandlers(), 0);
    QVERIFY(State().user.loggedIn);
}

LUMORA_TEST_MAIN(LoginDialogTest)
#include "LoginDialogTest.moc"
