/*
 * Tests PasswordWindow, the dialog that changes the logged-in administrator's password, whose
 * current password is KVOTE. Each test builds a window over the program state and a
 * ScriptedPrompter that records each message box instead of showing it. The checks compare the
 * recorded calls, the password kept in m_state->user and the hash stored in the first row of
 * user.mdb. A change closes the window and stores the new password; a refusal leaves the window
 * open and both passwords as they were.
 */
#include "PasswordWindow.h"

#include "AccountFiles.h"
#include "PasswordHash.h"
#include "ScriptedPrompter.h"
#include "SemesterFixture.h"
#include "TestApplication.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// How a row of changesThePassword submits the form.
enum class Submit
{
    Button,
    EnterInConfirmation,
    EnterInNewPassword,
};

// One expected message box, compared field by field with a recorded PromptCall.
struct Shown
{
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
};

const Shown kWrongOld {QStringLiteral("系统提示"), QStringLiteral("原密码不正确，请重新输入！"), MessageIcon::Warning};
const Shown kMismatch {QStringLiteral("系统提示"), QStringLiteral("两次输入的密码不一样，请重新输入！"),
                       MessageIcon::Warning};
// A success shows the Question icon, not the Warning icon that the refusals use.
const Shown kChanged {QStringLiteral("系统提示"), QStringLiteral("修改成功！"), MessageIcon::Question};

} // namespace

// Lets Submit and Shown serve as QFETCH columns.
Q_DECLARE_METATYPE(Submit)
Q_DECLARE_METATYPE(Shown)

class PasswordWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        QVERIFY2(m_semester.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        m_state = m_semester.StartAsAdministrator();
        QVERIFY(m_state);
        // A fresh prompter for each test, so calls() holds only this test's messages.
        m_prompter = std::make_unique<ScriptedPrompter>();
    }

    void cleanup() { m_semester.Stop(); }

    void startsEmptyAndMasked()
    {
        PasswordWindow window(*m_state, *m_prompter);
        QCOMPARE(window.windowTitle(), QStringLiteral("修改密码操作界面"));
        QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("按钮_提交"))->text(), QStringLiteral("提交修改"));
        for (const char* name : {"编辑框_原密码", "编辑框_新密码", "编辑框_确认密码"}) {
            QLineEdit* edit = Edit(window, name);
            QVERIFY2(edit, name);
            QVERIFY(edit->text().isEmpty());
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            // An edit counts as labelled when some label names it as its buddy, so that label's
            // shortcut moves the focus to it.
            bool labelled = false;
            for (QLabel* label : window.findChildren<QLabel*>())
                labelled = labelled || label->buddy() == edit;
            QVERIFY2(labelled, name);
        }
        QCOMPARE(window.focusWidget(), Edit(window, "编辑框_原密码"));
    }

    void changesThePassword_data()
    {
        const QString current = QStringLiteral("KVOTE");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<Submit>("submit");
        QTest::addColumn<QList<Shown>>("shown"); // empty: nothing happens
        QTest::newRow("by the button") << current << "新的pw"
                                       << "新的pw" << Submit::Button << QList<Shown> {kChanged};
        QTest::newRow("by Enter in 确认密码") << current << "新的pw"
                                              << "新的pw" << Submit::EnterInConfirmation << QList<Shown> {kChanged};
        // An empty new password matched by an empty confirmation is accepted.
        QTest::newRow("empty new password") << current << ""
                                            << "" << Submit::Button << QList<Shown> {kChanged};
        // Both checks fail in this row, but only the wrong old password is reported.
        QTest::newRow("wrong old password reported first") << "wrong"
                                                           << "a"
                                                           << "b" << Submit::Button << QList<Shown> {kWrongOld};
        // The old password is compared exactly, unlike the login's legacy comparison.
        QTest::newRow("old password in other letters") << "kvote"
                                                       << "a"
                                                       << "a" << Submit::Button << QList<Shown> {kWrongOld};
        QTest::newRow("confirmation differs") << current << "a"
                                              << "b" << Submit::EnterInConfirmation << QList<Shown> {kMismatch};
        // Enter in 新密码 shows nothing and changes nothing; the window stays open.
        QTest::newRow("Enter in 新密码 submits nothing") << current << "a"
                                                         << "a" << Submit::EnterInNewPassword << QList<Shown> {};
    }

    void changesThePassword()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(Submit, submit);
        QFETCH(QList<Shown>, shown);
        const QString before = m_state->user.password;
        // Only a row that expects exactly the success message changes the password. Every other
        // row must leave it as it was.
        const bool changes = shown.size() == 1 && shown.front().text == kChanged.text;

        PasswordWindow window(*m_state, *m_prompter);
        window.show();
        Fill(window, oldPassword, newPassword, confirmation);
        switch (submit) {
        case Submit::Button:
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮_提交")), Qt::LeftButton);
            break;
        case Submit::EnterInConfirmation:
            QTest::keyClick(Edit(window, "编辑框_确认密码"), Qt::Key_Return);
            break;
        case Submit::EnterInNewPassword:
            QTest::keyClick(Edit(window, "编辑框_新密码"), Qt::Key_Return);
            break;
        }

        // Besides matching the messages, no typed password may appear in their text.
        ExpectShown(shown, {oldPassword, newPassword, confirmation});
        QCOMPARE(window.isVisible(), !changes);
        QCOMPARE(m_state->user.password, changes ? newPassword : before);
        const QString stored = StoredAdministratorPassword();
        // The stored value is in hashed form whether or not it changed.
        QVERIFY(PasswordHash::IsStoredForm(stored));
        // The stored hash matches the new password exactly when the password changed, and the old
        // one exactly when it did not.
        QCOMPARE(PasswordHash::Matches(stored, newPassword), changes);
        QCOMPARE(PasswordHash::Matches(stored, before), !changes);
    }

    void twoChangesInARow()
    {
        for (const QString& next : {QStringLiteral("first"), QStringLiteral("second")}) {
            PasswordWindow window(*m_state, *m_prompter);
            // Each window reads the current password from m_state, so the second window sees
            // "first", which the first window set.
            Fill(window, m_state->user.password, next, next);
            // Submitted without showing the window.
            window.SubmitChange();
        }
        // No typed list, so no message text is checked for passwords.
        ExpectShown({kChanged, kChanged}, {});
        QCOMPARE(m_state->user.password, QStringLiteral("second"));
        QVERIFY(PasswordHash::Matches(StoredAdministratorPassword(), QStringLiteral("second")));
    }

    void aPasswordThatCannotBeStoredIsNoSuccess_data()
    {
        QTest::addColumn<bool>("accountDeleted"); // else user.mdb is held open elsewhere
        QTest::newRow("user.mdb held open") << false;
        QTest::newRow("account deleted since the login") << true;
    }

    void aPasswordThatCannotBeStoredIsNoSuccess()
    {
        QFETCH(bool, accountDeleted);
        const QString userDatabase = m_state->paths.userDatabase;
        const QString key = m_state->settings.databasePassword;
        DbConnection holder;
        // With every account gone, there is no row left to store the new password in.
        if (accountDeleted)
            QCOMPARE(AccountFiles::Run(userDatabase, key, QStringLiteral("delete from 用户列表")), QString());
        else
            QVERIFY(holder.OpenDatabaseFile(userDatabase, key, true));

        PasswordWindow window(*m_state, *m_prompter);
        window.show();
        Fill(window, QStringLiteral("KVOTE"), QStringLiteral("newer"), QStringLiteral("newer"));
        window.SubmitChange();
        // Released before user.mdb is read back below.
        holder.Close();

        // One message only: no success message comes with the error.
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        const PromptCall& call = m_prompter->calls().front();
        QCOMPARE(call.title, QStringLiteral("出错啦"));
        QCOMPARE(call.icon, MessageIcon::Warning);
        // The error names neither the old password nor the new one.
        QVERIFY(!call.text.contains(QStringLiteral("newer")) && !call.text.contains(QStringLiteral("KVOTE")));
        QCOMPARE(m_state->user.password, QStringLiteral("KVOTE"));
        QVERIFY(window.isVisible());
        // With the account deleted there is no stored password left to compare.
        if (!accountDeleted)
            QVERIFY(PasswordHash::Matches(StoredAdministratorPassword(), QStringLiteral("KVOTE")));
    }

private:
    static QLineEdit* Edit(PasswordWindow& window, const char* name)
    {
        return window.findChild<QLineEdit*>(QString::fromUtf8(name));
    }

    static void Fill(PasswordWindow& window, const QString& oldPassword, const QString& newPassword,
                     const QString& confirmation)
    {
        Edit(window, "编辑框_原密码")->setText(oldPassword);
        Edit(window, "编辑框_新密码")->setText(newPassword);
        Edit(window, "编辑框_确认密码")->setText(confirmation);
    }

    // Exactly these messages, none of them naming a typed password.
    void ExpectShown(const QList<Shown>& shown, const QStringList& typed) const
    {
        // The counts are compared first, so indexing calls() below stays in range.
        QCOMPARE(m_prompter->calls().size(), size_t(shown.size()));
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const PromptCall& call = m_prompter->calls()[size_t(i)];
            QCOMPARE(call.title, shown[i].title);
            QCOMPARE(call.text, shown[i].text);
            QCOMPARE(call.icon, shown[i].icon);
            for (const QString& password : typed)
                QVERIFY(password.size() < 2 || !call.text.contains(password));
        }
    }

    QString StoredAdministratorPassword() const
    {
        const QList<QStringList> accounts = AccountFiles::Accounts(*m_state);
        // Cell 2 is 密码 in the column order that Accounts selects. The result is empty when
        // user.mdb cannot be read.
        return accounts.isEmpty() ? QString() : accounts.front()[2];
    }

    SemesterFixture m_semester;
    ProgramState* m_state = nullptr;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

LUMORA_TEST_MAIN(PasswordWindowTest)
#include "PasswordWindowTest.moc"
