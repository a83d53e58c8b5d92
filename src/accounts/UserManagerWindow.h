#pragma once

#include <QDate>
#include <QDialog>

class ProgramState;
class Prompter;
class QComboBox;
class QLineEdit;
class QTableWidget;

// The account dialog "用户管理操作界面": lists the accounts of user.mdb (never their passwords),
// creates an account of one of the three groups and deletes the selected one. Creating the first
// account of a group gives the group its permission table in the current semester.
//
// Every command opens user.mdb and closes it again before the list is reloaded: the file is held
// exclusively while open.
class UserManagerWindow : public QDialog
{
    Q_OBJECT

public:
    // today is the date the new account's 最后登录 starts with.
    UserManagerWindow(ProgramState& state, Prompter& prompter, const QDate& today, QWidget* parent = nullptr);

    // Menu 新建: the account the inputs describe; a name already taken is refused.
    void CreateAccount();
    // Menu 删除: every account named like the selected row; nothing without a selection.
    void DeleteSelectedAccount();

private:
    void LoadAccountList();
    // The table of the new account's group in the current semester, as the group has it in its
    // most recent semester; empty when it has none.
    void GiveGroupItsTable();

    ProgramState& m_state;
    Prompter& m_prompter;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_group = nullptr;
    QLineEdit* m_lastLogin = nullptr;
    QTableWidget* m_list = nullptr;
};
