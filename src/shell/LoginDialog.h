#pragma once

#include <QDialog>

class ProgramState;
class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The login dialog "登录系统": checks the typed account against 用户列表 in user.mdb and, on
// success, fills the logged-in part of the user context, remembers the name for the next start
// and accepts. It never ends the program itself: whoever runs it decides what closing it without
// a login means.
//
// The login goes to 本机 (the accounts file of this PC) or to 学校服务器 (the school server named in
// settings.ini, as the account's own role there); the choice is remembered like the name. Without a
// server in settings.ini only 本机 can be chosen.
//
// While the seeded administrator still has the initial password, the dialog says what that
// password is: on a first start nobody else could tell the teacher.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    LoginDialog(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr);

    // The button "授  权  登  录" and Enter in the password box. Exactly one account whose
    // name (without regard to Latin case) and password match logs in; no account or more than
    // one shows the failure and leaves the dialog open with its texts as they were.
    void Login();

    // Whether 学校服务器 is chosen.
    bool ServerChosen() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool LogInOnDesktop(const QString& name, const QString& typed, QString& group);
    bool LogInOnServer(const QString& name, const QString& typed, QString& group);
    void ShowInitialPasswordHint();
    void ShowRegisterHint();
    void ShowRecoveryHint();

    ProgramState& m_state;
    Prompter& m_prompter;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_loginButton = nullptr;
    QRadioButton* m_desktop = nullptr;
    QRadioButton* m_server = nullptr;
    QLabel* m_initialPasswordHint = nullptr;
    bool m_hintChecked = false;
};
