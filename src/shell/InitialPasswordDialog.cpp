/*
 * Builds the 修改初始密码 dialog with two masked boxes, and runs SubmitChange on 修改密码 or on Enter in the
 * second box. SubmitChange checks the new password first, refusing an empty one or the initial
 * one, then checks that the confirmation matches. Only after both checks does it write the
 * password through the account store. state.user.password changes only after that write succeeds,
 * so a failed write leaves the session as it was. 跳过 rejects the dialog without touching anything.
 */
#include "InitialPasswordDialog.h"

#include "AccountStore.h"
#include "MaskedEdit.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "ReportFailure.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSystemTip = QStringLiteral("系统提示");

} // namespace

InitialPasswordDialog::InitialPasswordDialog(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("修改初始密码"));

    auto* explanation = new QLabel(
        QStringLiteral("您正在使用初始密码登录。初始密码写在登录窗口上，人人都能看到，请设置一个新密码。"), this);
    explanation->setObjectName(QStringLiteral("标签_说明"));
    explanation->setWordWrap(true);

    m_newPassword = MaskedEdit(QStringLiteral("编辑框_新密码"), this);
    m_confirmation = MaskedEdit(QStringLiteral("编辑框_确认密码"), this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("新密码："), m_newPassword);
    fields->addRow(QStringLiteral("确认密码："), m_confirmation);

    auto* submit = new QPushButton(QStringLiteral("修改密码"), this);
    submit->setObjectName(QStringLiteral("按钮_修改"));
    auto* skip = new QPushButton(QStringLiteral("跳过"), this);
    skip->setObjectName(QStringLiteral("按钮_跳过"));
    // Enter in 确认密码 submits on its own; a default button would submit a second time.
    for (QPushButton* button : {submit, skip}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(submit);
    buttons->addWidget(skip);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    m_newPassword->setMinimumWidth(220);

    // Tab runs from the new password to the confirmation, then to 修改密码 and 跳过.
    setTabOrder(m_newPassword, m_confirmation);
    setTabOrder(m_confirmation, submit);
    setTabOrder(submit, skip);
    // Focus starts in the new password so the person can type at once.
    m_newPassword->setFocus();

    connect(submit, &QPushButton::clicked, this, &InitialPasswordDialog::SubmitChange);
    connect(m_confirmation, &QLineEdit::returnPressed, this, &InitialPasswordDialog::SubmitChange);
    connect(skip, &QPushButton::clicked, this, &QDialog::reject);
}

void InitialPasswordDialog::SubmitChange()
{
    const QString newPassword = m_newPassword->text();
    // An empty password, or the initial one again, would leave the account as open as before.
    if (newPassword.isEmpty() || newPassword == m_state.settings.initialAdministratorPassword) {
        m_prompter.ShowMessage(this, kSystemTip, QStringLiteral("新密码不能为空，也不能与初始密码相同！"),
                               MessageIcon::Warning);
        return;
    }
    // The comparison is exact: "abc " and "abc" differ, and nothing is trimmed.
    if (newPassword != m_confirmation->text()) {
        m_prompter.ShowMessage(this, kSystemTip, QStringLiteral("两次输入的密码不一样，请重新输入！"),
                               MessageIcon::Warning);
        return;
    }
    // The password is set for the logged-in account by its name, and the store's error text is
    // shown as the reason.
    if (const Outcome stored = m_state.Accounts().SetPassword(m_state.user.userName, newPassword); !stored) {
        ReportFailure(m_prompter, this, QStringLiteral("密码没有改成"), stored.Error());
        return;
    }
    // Keeps the session's password in line with the one now stored.
    m_state.user.password = newPassword;
    m_prompter.ShowMessage(this, kSystemTip, QStringLiteral("修改成功！"), MessageIcon::Information);
    // Each earlier return keeps the dialog open with what was typed; only a stored password closes
    // it.
    accept();
}
