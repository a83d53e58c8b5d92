/*
 * Builds the account dialog: a 文件 menu with 新建 and 删除, an input tab holding name, password, group
 * and last-login fields, and a read-only four-column list of accounts. Both commands go through
 * the account store held by ProgramState and then rebuild the list from that store, so the list
 * always shows what the store holds and not what was typed. Creating checks the name against the
 * store, adds the account and, only after that succeeds, gives every group with accounts its
 * permission table in the current semester.
 */
#include "UserManagerWindow.h"

#include "AccountStore.h"
#include "DateText.h"
#include "GroupPermissionTables.h"
#include "GroupTablesOf.h"
#include "MaskedEdit.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "ReportFailure.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The groups an account can be created in; each also names the group's permission table.
constexpr const char* kGroups[] = {"课代表", "值日班干", "管理员"};

// One list column: its header text and its width in pixels.
struct Column
{
    const char* title;
    int width;
};

constexpr Column kColumns[] = {{"序号", 50}, {"用户组", 120}, {"用户名", 120}, {"最后登录时间", 140}};
// Index of the 用户名 entry in kColumns; deleting reads the account name from this column, so it must
// move with that entry.
constexpr int kNameColumn = 2;

} // namespace

UserManagerWindow::UserManagerWindow(ProgramState& state, Prompter& prompter, const QDate& today, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("用户管理操作界面"));
    resize(570, 385);

    auto* menuBar = new QMenuBar(this);
    QMenu* fileMenu = menuBar->addMenu(QStringLiteral("文件(&F)"));
    QAction* createAction = fileMenu->addAction(QStringLiteral("新建"));
    fileMenu->addSeparator();
    QAction* deleteAction = fileMenu->addAction(QStringLiteral("删除"));

    auto* tabs = new QTabWidget(this);
    auto* inputs = new QWidget(tabs);
    auto* areas = new QHBoxLayout(inputs);

    auto* accountArea = new QGroupBox(inputs);
    auto* accountFields = new QFormLayout(accountArea);
    m_name = new QLineEdit(accountArea);
    m_name->setObjectName(QStringLiteral("编辑框_用户名"));
    m_password = MaskedEdit(QStringLiteral("编辑框_密码"), accountArea);
    accountFields->addRow(QStringLiteral("用户名："), m_name);
    accountFields->addRow(QStringLiteral("密码："), m_password);

    auto* groupArea = new QGroupBox(inputs);
    auto* groupFields = new QFormLayout(groupArea);
    m_group = new QComboBox(groupArea);
    m_group->setObjectName(QStringLiteral("组合框_组别"));
    for (const char* group : kGroups)
        m_group->addItem(QString::fromUtf8(group));
    // The first entry of kGroups, 课代表, is preselected.
    m_group->setCurrentIndex(0);
    // Prefilled with today's date as the list shows dates; the field stays editable, and whatever
    // text it holds is stored as the new account's last login.
    m_lastLogin = new QLineEdit(DateText::ListDateText(today), groupArea);
    m_lastLogin->setObjectName(QStringLiteral("编辑框_最后登录"));
    groupFields->addRow(QStringLiteral("用户组："), m_group);
    groupFields->addRow(QStringLiteral("最后登录："), m_lastLogin);

    areas->addWidget(accountArea);
    areas->addWidget(groupArea);
    tabs->addTab(inputs, QStringLiteral("新建账号信息"));

    // The column count comes from kColumns, so a new entry there adds a column, and the loop below
    // gives it its header and width.
    m_list = new QTableWidget(0, static_cast<int>(std::size(kColumns)), this);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setAccessibleName(QStringLiteral("账号列表"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list only displays accounts; every change goes through the store and a reload.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        m_list->setHorizontalHeaderItem(i, new QTableWidgetItem(QString::fromUtf8(kColumns[i].title)));
        m_list->setColumnWidth(i, kColumns[i].width);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(tabs);
    layout->addWidget(m_list, 1);

    connect(createAction, &QAction::triggered, this, &UserManagerWindow::CreateAccount);
    connect(deleteAction, &QAction::triggered, this, &UserManagerWindow::DeleteSelectedAccount);

    // The list is filled from the store as soon as the dialog is built.
    LoadAccountList();
}

void UserManagerWindow::LoadAccountList()
{
    // Emptied first so that a reload replaces the rows instead of appending to them; when the
    // store cannot be read, the list stays empty.
    m_list->setRowCount(0);
    // An account file that cannot be read lists no accounts; adding one then says why.
    const Result<QList<Account>> accounts = m_state.Accounts().Accounts();
    if (!accounts)
        return;
    for (const Account& account : *accounts) {
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        // 序号 is the row's position in the store's order, not a stored value: the third account
        // listed shows 3.
        m_list->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        m_list->setItem(row, 1, new QTableWidgetItem(account.group));
        m_list->setItem(row, 2, new QTableWidgetItem(account.name));
        m_list->setItem(row, 3, new QTableWidgetItem(account.lastLogin));
    }
}

void UserManagerWindow::CreateAccount()
{
    const QString group = m_group->currentText();
    const QString name = m_name->text();

    // A file that cannot be read is no taken name: adding the account says why it failed.
    const Result<bool> exists = m_state.Accounts().Exists(name);
    // A failed lookup counts as not taken, so the account is still attempted and the failure of
    // Add is what gets reported.
    const bool taken = exists && *exists;
    if (taken) {
        m_prompter.ShowMessage(this, QStringLiteral("系统提示"), QStringLiteral("用户名重复，请重新输入"),
                               MessageIcon::Warning);
        return;
    }

    // The password is handed to the store apart from the group, name and last-login text that make
    // up the listed account.
    const bool created = m_state.Accounts().Add({group, name, m_lastLogin->text()}, m_password->text()).Ok();
    // Reloaded before the result is checked, so the list matches the store whether or not the add
    // succeeded.
    LoadAccountList();
    if (!created) {
        ReportFailure(m_prompter, this, QStringLiteral("账号没有建成"), QStringLiteral("用户数据库无法写入！"));
        return;
    }
    // Reached only after the account was written.
    GiveGroupItsTable();
}

void UserManagerWindow::GiveGroupItsTable()
{
    // Without a current semester there is no permission file yet: entering one gives every group
    // with accounts its table there.
    if (m_state.user.semester.IsEmpty())
        return;
    // A group new to every semester starts with an empty table, which allows everything until the
    // permission matrix writes its rows.
    QString error;
    // Any failure is described in error; the account itself has already been created at this point
    // and is kept.
    if (!GroupPermissionTables::GiveGroupsTheirTables(GroupTablesOf(m_state, m_state.user.semester), {}, error)) {
        ReportFailure(m_prompter, this, QStringLiteral("账号已建成，但用户组的权限表没有建成"), error);
    }
}

void UserManagerWindow::DeleteSelectedAccount()
{
    // Without a selection nothing is deleted, not even an account whose name is empty.
    const QModelIndexList selected = m_list->selectionModel()->selectedRows(kNameColumn);
    if (selected.isEmpty())
        return;
    // Only the text shown in the name column identifies the account that gets deleted.
    const QString name = selected.first().data().toString();
    // The list is reloaded even when deleting fails, so it still reflects the store.
    if (const Outcome deleted = m_state.Accounts().Delete(name); !deleted)
        ReportFailure(m_prompter, this, QStringLiteral("账号没有删除"), deleted.Error());
    LoadAccountList();
}
