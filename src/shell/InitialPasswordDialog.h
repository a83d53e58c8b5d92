#pragma once

#include <QDialog>

class ProgramState;
class Prompter;
class QLineEdit;
class QPushButton;

// "修改初始密码": shown after a login with the initial administrator password, which the login
// dialog shows to everyone on a first start. The new password goes into user.mdb for the
// logged-in account, and only once it is stored does state.user.password follow it. 跳过 (or
// closing) keeps the initial password; the next login with it asks again.
class InitialPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    InitialPasswordDialog(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr);

    // The button 修改密码, and Enter in 确认密码. Closes the dialog once the password is changed.
    void SubmitChange();

private:
    ProgramState& m_state;
    Prompter& m_prompter;
    QLineEdit* m_newPassword = nullptr;
    QLineEdit* m_confirmation = nullptr;
};
