#pragma once

#include <QDialog>

class ProgramState;
class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog "登录系统": checks the typed account against 用户列表 in user.mdb and, on
// success, fills the logged-in part of the user context, remembers the name for the next start
// and accepts. It never ends the program itself: whoever runs it decides what closing it without
// a login means.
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowInitialPasswordHint();
    void ShowRegisterHint();
    void ShowRecoveryHint();

    ProgramState& m_state;
    Prompter& m_prompter;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_loginButton = nullptr;
    QLabel* m_initialPasswordHint = nullptr;
    bool m_hintChecked = false;
};
