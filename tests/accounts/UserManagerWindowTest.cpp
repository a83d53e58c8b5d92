/*
 * Drives the user manager window through its widgets and menu actions over a prepared semester,
 * then checks what the window shows and what is written to the account and permission databases.
 * initTestCase prepares the semester once. For each test, init logs in as administrator and builds
 * a new ScriptedPrompter and window over that state, and cleanup destroys the window before
 * stopping the semester. Tests find widgets by object name, fill the group, name and password
 * fields, and fire the "新建" or "删除" action through Trigger. They then compare AccountFiles reads
 * and the list's cell texts with expected values. Message boxes go to the prompter, and tests
 * check the calls it records.
 */
#include "UserManagerWindow.h"

#include "AccountFiles.h"
#include "PasswordHash.h"
#include "PermissionCheck.h"
#include "ScriptedPrompter.h"
#include "SemesterFixture.h"
#include "TestApplication.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

#include <memory>

namespace {

// Passed to the window as today's date, so the last-login field and the last-login value of each
// new account are known in advance.
const QDate kToday(2015, 3, 7);
// The text form the tests expect for kToday, with month and day written without a leading zero.
const QString kTodayText = QStringLiteral("2015-3-7");

} // namespace

class UserManagerWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        // Prepare collects every reason it failed into failures; they are joined one per line so
        // the failure message shows them all.
        QVERIFY2(m_semester.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        m_state = m_semester.StartAsAdministrator();
        // StartAsAdministrator returns a pointer; a null one stops the test here, before anything
        // dereferences it.
        QVERIFY(m_state);
        // A new prompter for each test keeps the prompts recorded in one test out of the next
        // test's checks.
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_window = std::make_unique<UserManagerWindow>(*m_state, *m_prompter, kToday);
    }

    void cleanup()
    {
        // The window goes first, so nothing built over m_state is still alive when the semester
        // stops.
        m_window.reset();
        m_semester.Stop();
    }

    void opensWithTodayAndTheAccounts()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("用户管理操作界面"));
        QCOMPARE(Edit("编辑框_最后登录")->text(), kTodayText);
        // The password field must mask what is typed.
        QCOMPARE(Edit("编辑框_密码")->echoMode(), QLineEdit::Password);
        auto* group = m_window->findChild<QComboBox*>(QStringLiteral("组合框_组别"));
        // The group box starts on "课代表" and offers exactly three groups in this order.
        QCOMPARE(group->currentText(), QStringLiteral("课代表"));
        QCOMPARE(group->count(), 3);
        QCOMPARE(group->itemText(1), QStringLiteral("值日班干"));
        QCOMPARE(group->itemText(2), QStringLiteral("管理员"));
        // Each input needs a label whose buddy is that input; the name doubles as the failure
        // message, so the unlabelled field is named.
        for (const char* name : {"编辑框_用户名", "编辑框_密码", "编辑框_最后登录"})
            QVERIFY2(LabelFor(Edit(name)), name);
        QVERIFY(LabelFor(group));

        QTableWidget* list = List();
        // Expected header text and pixel width of each column, in column order.
        const QList<std::pair<QString, int>> columns
            = {{"序号", 50}, {"用户组", 120}, {"用户名", 120}, {"最后登录时间", 140}};
        QCOMPARE(list->columnCount(), columns.size());
        for (int column = 0; column < list->columnCount(); ++column) {
            QCOMPARE(list->horizontalHeaderItem(column)->text(), columns[column].first);
            QCOMPARE(list->columnWidth(column), columns[column].second);
        }
        // A fresh semester holds only the administrator, listed under its stored name "ADMIN" even
        // though the logged-in user name reads "admin".
        QCOMPARE(ListRows(), (QList<QStringList> {{"1", "管理员", "ADMIN", kTodayText}}));
        // The empty string is how MenuTexts writes the separator between the two actions.
        QCOMPARE(MenuTexts(), (QStringList {"新建", "", "删除"}));
    }

    void createsAnAccount_data()
    {
        // Each row gives the group chosen, the name typed, whether the name must be refused as a
        // duplicate, and the permission tables expected afterwards.
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("first 课代表") << "课代表"
                                      << "zhang" << false << QStringList {"管理员", "课代表"};
        QTest::newRow("first 值日班干") << "值日班干"
                                        << "wang" << false << QStringList {"管理员", "值日班干"};
        // "管理员" already has its table, so adding another administrator adds no table.
        QTest::newRow("another 管理员") << "管理员"
                                        << "boss" << false << QStringList {"管理员"};
        // An empty name is accepted like any other.
        QTest::newRow("empty name") << "课代表"
                                    << "" << false << QStringList {"管理员", "课代表"};
        // A refused name must not create its group's table either, so only "管理员" remains.
        QTest::newRow("name taken") << "值日班干"
                                    << "ADMIN" << true << QStringList {"管理员"};
        // The database compares names as the login does: without regard to letter case.
        QTest::newRow("name taken in other letters") << "课代表"
                                                     << "Admin" << true << QStringList {"管理员"};
    }

    void createsAnAccount()
    {
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QFETCH(QStringList, tables);
        const QString password = QStringLiteral("口令pw1");
        // Snapshot taken before the action, so a refused creation can be shown to leave the
        // accounts untouched.
        QList<QStringList> before = AccountFiles::Accounts(*m_state);

        Create(group, name, password);

        const QList<QStringList> after = AccountFiles::Accounts(*m_state);
        // Checked on both paths: the tables must match whether the account was added or refused.
        QCOMPARE(AccountFiles::PermissionTables(*m_state), tables);
        if (refused) {
            QCOMPARE(after, before);
            // Exactly one prompt must appear, the duplicate-name warning.
            QCOMPARE(m_prompter->calls().size(), size_t(1));
            const PromptCall& call = m_prompter->calls().front();
            QCOMPARE(call.title, QStringLiteral("系统提示"));
            QCOMPARE(call.text, QStringLiteral("用户名重复，请重新输入"));
            QCOMPARE(call.icon, MessageIcon::Warning);
        } else {
            QVERIFY(m_prompter->calls().empty());
            QCOMPARE(after.size(), before.size() + 1);
            // The new account is appended last; its columns are group, name, stored password and
            // last login.
            const QStringList& added = after.last();
            QCOMPARE(added[0], group);
            QCOMPARE(added[1], name);
            QCOMPARE(added[3], kTodayText);
            // The password is stored in hashed form. It matches the typed password but not one
            // that differs only in letter case.
            QVERIFY(PasswordHash::IsStoredForm(added[2]));
            QVERIFY(PasswordHash::Matches(added[2], password));
            QVERIFY(!PasswordHash::Matches(added[2], QStringLiteral("口令PW1")));
            // A new group's table has its columns and no rows.
            QVERIFY(AccountFiles::PermissionRows(*m_state, group).isEmpty());
            // The table's column names must equal ColumnDefinitions with every " TEXT" removed,
            // joined by commas.
            QCOMPARE(AccountFiles::PermissionColumns(*m_state, group).join(u','),
                     QString(PermissionTable::ColumnDefinitions()).remove(QStringLiteral(" TEXT")));
        }
        // The list is checked on both paths and must never show the password.
        ExpectListShows(after, password);
    }

    void secondAccountOfAGroupLeavesItsTable()
    {
        // A row is put into the "课代表" table between two creations in that group; the second
        // creation must leave that row in place.
        Create(QStringLiteral("课代表"), QStringLiteral("zhang"), QStringLiteral("a"));
        const QString permissions = m_state->user.semester.permissionDatabase;
        // An empty error text means the insert succeeded.
        QCOMPARE(AccountFiles::Run(permissions, QString(),
                                   QStringLiteral("insert into [课代表] (权限, 学生信息) values (?, ?)"),
                                   {QStringLiteral("删除"), QStringLiteral("禁止")}),
                 QString());
        Create(QStringLiteral("课代表"), QStringLiteral("li"), QStringLiteral("b"));

        QCOMPARE(AccountFiles::Rows(permissions, QString(), QStringLiteral("select 权限, 学生信息 from [课代表]")),
                 (QList<QStringList> {{"删除", "禁止"}}));
        // The list numbers its rows from 1 in account order.
        QCOMPARE(ListRows(),
                 (QList<QStringList> {{"1", "管理员", "ADMIN", kTodayText},
                                      {"2", "课代表", "zhang", kTodayText},
                                      {"3", "课代表", "li", kTodayText}}));
        QVERIFY(m_prompter->calls().empty());
    }

    void deletesTheSelectedAccount_data()
    {
        // -1 means no row is selected; remaining lists the account names left, in table order.
        QTest::addColumn<int>("selectedRow"); // -1: none
        QTest::addColumn<QStringList>("remaining");
        // Nothing is deleted without a selection. This includes the account with the empty name in
        // row 2.
        QTest::newRow("no selection, not even the empty name") << -1 << QStringList {"ADMIN", "zhang", "", "li"};
        QTest::newRow("an account") << 1 << QStringList {"ADMIN", "", "li"};
        QTest::newRow("the empty name") << 2 << QStringList {"ADMIN", "zhang", "li"};
        // Row 0 is the administrator who is logged in; deleting that account is allowed.
        QTest::newRow("the logged-in user") << 0 << QStringList {"zhang", "", "li"};
    }

    void deletesTheSelectedAccount()
    {
        QFETCH(int, selectedRow);
        QFETCH(QStringList, remaining);
        Create(QStringLiteral("课代表"), QStringLiteral("zhang"), QStringLiteral("a"));
        // An empty name, so the rows are ADMIN, zhang, the empty name, then li.
        Create(QStringLiteral("值日班干"), QString(), QStringLiteral("b"));
        Create(QStringLiteral("课代表"), QStringLiteral("li"), QStringLiteral("c"));
        // The selection is cleared so that only the row named by the data is selected.
        List()->clearSelection();
        if (selectedRow >= 0)
            List()->selectRow(selectedRow);

        Trigger(QStringLiteral("删除"));

        QStringList names;
        for (const QStringList& account : AccountFiles::Accounts(*m_state))
            names << account[1];
        QCOMPARE(names, remaining);
        QCOMPARE(List()->rowCount(), remaining.size());
        for (int row = 0; row < List()->rowCount(); ++row) {
            // After a deletion the list renumbers its rows from 1.
            QCOMPARE(List()->item(row, 0)->text(), QString::number(row + 1));
            QCOMPARE(List()->item(row, 2)->text(), remaining[row]);
        }
        // The group tables stay; the logged-in user stays logged in until logging out.
        QCOMPARE(AccountFiles::PermissionTables(*m_state), (QStringList {"管理员", "课代表", "值日班干"}));
        // The session is not ended by deleting its own account, and it keeps the lower-case name
        // it logged in with.
        QVERIFY(m_state->user.loggedIn);
        QCOMPARE(m_state->user.userName, QStringLiteral("admin"));
        QVERIFY(m_prompter->calls().empty());
    }

    void anAccountFileThatDoesNotOpenCreatesNothing()
    {
        // This connection holds the account file, so the window cannot open it during Create.
        DbConnection holder; // user.mdb is opened exclusively
        QVERIFY(holder.OpenDatabaseFile(m_state->paths.userDatabase, m_state->settings.databasePassword, true));
        Create(QStringLiteral("课代表"), QStringLiteral("zhang"), QStringLiteral("secret"));
        // Closed only after Create, so the checks below can read the file again.
        holder.Close();

        QVERIFY(m_prompter->lastMessage().has_value());
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
        QCOMPARE(m_prompter->lastMessage()->icon, MessageIcon::Warning);
        // The error prompt must not reveal the typed password.
        QVERIFY(!m_prompter->lastMessage()->text.contains(QStringLiteral("secret")));
        // A failed open must leave no new group table and no new account.
        QCOMPARE(AccountFiles::PermissionTables(*m_state), QStringList {"管理员"});
        QCOMPARE(AccountFiles::Accounts(*m_state).size(), 1);
    }

private:
    QLineEdit* Edit(const char* name) const { return m_window->findChild<QLineEdit*>(QString::fromUtf8(name)); }
    QTableWidget* List() const { return m_window->findChild<QTableWidget*>(QStringLiteral("超级列表框1")); }

    // Returns the first label whose buddy is input, or null if there is none.
    QLabel* LabelFor(QWidget* input) const
    {
        for (QLabel* label : m_window->findChildren<QLabel*>()) {
            if (label->buddy() == input)
                return label;
        }
        return nullptr;
    }

    QStringList MenuTexts() const
    {
        QStringList texts;
        // Reads only the first QMenu found; a separator becomes an empty string.
        for (QAction* action : m_window->findChildren<QMenu*>().value(0)->actions())
            texts << (action->isSeparator() ? QString() : action->text());
        return texts;
    }

    void Trigger(const QString& text)
    {
        // Fires the first action whose text matches. A disabled action fails the check.
        for (QAction* action : m_window->findChildren<QAction*>()) {
            if (action->text() == text) {
                QVERIFY(action->isEnabled());
                action->trigger();
                return;
            }
        }
        // Reached only when no action has that text. QVERIFY and QFAIL return from this helper
        // only, but QTest still marks the test as failed.
        QFAIL(qPrintable(QStringLiteral("no action ") + text));
    }

    void Create(const QString& group, const QString& name, const QString& password)
    {
        // setCurrentText selects the group item with that text.
        m_window->findChild<QComboBox*>(QStringLiteral("组合框_组别"))->setCurrentText(group);
        Edit("编辑框_用户名")->setText(name);
        Edit("编辑框_密码")->setText(password);
        // Fields are filled before the action fires, because "新建" reads them when triggered.
        Trigger(QStringLiteral("新建"));
    }

    QList<QStringList> ListRows() const
    {
        QList<QStringList> rows;
        // Collects every cell's text, row by row, in the same shape as the expected literals.
        for (int row = 0; row < List()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < List()->columnCount(); ++column)
                cells << List()->item(row, column)->text();
            rows << cells;
        }
        return rows;
    }

    // The list shows the accounts in table order, numbered from 1, and no password in any form.
    void ExpectListShows(const QList<QStringList>& accounts, const QString& typedPassword) const
    {
        const QList<QStringList> rows = ListRows();
        // One list row for each account.
        QCOMPARE(rows.size(), accounts.size());
        for (int row = 0; row < rows.size(); ++row) {
            QCOMPARE(rows[row],
                     (QStringList {QString::number(row + 1), accounts[row][0], accounts[row][1], accounts[row][3]}));
            for (const QString& cell : rows[row]) {
                QVERIFY(!cell.contains(typedPassword));
                // No cell may hold the password as typed or in its hashed form.
                QVERIFY(!PasswordHash::IsStoredForm(cell));
            }
        }
    }

    SemesterFixture m_semester;
    ProgramState* m_state = nullptr;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<UserManagerWindow> m_window;
};

LUMORA_TEST_MAIN(UserManagerWindowTest)
#include "UserManagerWindowTest.moc"
