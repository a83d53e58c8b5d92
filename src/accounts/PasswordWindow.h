#pragma once

#include <QDialog>

class ProgramState;
class Prompter;
class QLineEdit;
class QPushButton;

// The dialog "修改密码操作界面": the logged-in user changes his or her own password. The old
// password is checked against the one typed at login (state.user.password), then the new one
// against its confirmation; the stored form of the new password goes into user.mdb for
// state.user.userName, and only once it is stored does state.user.password follow it.
class PasswordWindow : public QDialog
{
    Q_OBJECT

public:
    PasswordWindow(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr);

    // The button 提交修改, and Enter in 确认密码. Closes the window once the password is changed.
    void SubmitChange();

private:
    // Writes the stored form for the logged-in account; false when user.mdb could not be opened,
    // refused the update or holds no such account.
    bool StorePassword(const QString& password);

    ProgramState& m_state;
    Prompter& m_prompter;
    QPushButton* m_submit = nullptr;
    QLineEdit* m_oldPassword = nullptr;
    QLineEdit* m_newPassword = nullptr;
    QLineEdit* m_confirmation = nullptr;
};
