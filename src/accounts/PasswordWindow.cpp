/*
 * Builds the password-change dialog and carries out the change. The constructor puts the submit
 * button above three masked fields and wires both the button and Enter in the confirmation field
 * to SubmitChange. SubmitChange checks the old password against the one held in the program state,
 * then the new one against its confirmation, writes it through StorePassword, and only after a
 * successful write updates the in-memory password and accepts. Each refusal shows a message and
 * returns, leaving the dialog open with what was typed.
 */
#include "PasswordWindow.h"

#include "AccountStore.h"
#include "MaskedEdit.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "ReportFailure.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSystemTip = QStringLiteral("系统提示");

} // namespace

PasswordWindow::PasswordWindow(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("修改密码操作界面"));
    resize(504, 255);

    m_submit = new QPushButton(QStringLiteral("提交修改"), this);
    m_submit->setObjectName(QStringLiteral("按钮_提交"));
    // Enter in 确认密码 submits on its own; a default button would submit a second time.
    m_submit->setAutoDefault(false);
    m_submit->setDefault(false);

    m_oldPassword = MaskedEdit(QStringLiteral("编辑框_原密码"), this);
    m_newPassword = MaskedEdit(QStringLiteral("编辑框_新密码"), this);
    m_confirmation = MaskedEdit(QStringLiteral("编辑框_确认密码"), this);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("原密码："), m_oldPassword);
    fields->addRow(QStringLiteral("新密码："), m_newPassword);
    fields->addRow(QStringLiteral("确认密码："), m_confirmation);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_submit, 0, Qt::AlignLeft);
    layout->addLayout(fields);
    layout->addStretch(1);

    // Tab runs old, new, confirmation, then the button, although the layout places the button
    // above the fields.
    setTabOrder(m_oldPassword, m_newPassword);
    setTabOrder(m_newPassword, m_confirmation);
    setTabOrder(m_confirmation, m_submit);
    // Focus starts in the old-password field with its text selected, so typing replaces whatever
    // it holds.
    m_oldPassword->setFocus();
    m_oldPassword->selectAll();

    connect(m_submit, &QPushButton::clicked, this, &PasswordWindow::SubmitChange);
    connect(m_confirmation, &QLineEdit::returnPressed, this, &PasswordWindow::SubmitChange);
}

void PasswordWindow::SubmitChange()
{
    // Exact comparisons: the old password as typed at login, not as the database compares text.
    if (m_oldPassword->text() != m_state.user.password) {
        m_prompter.ShowMessage(this, kSystemTip, QStringLiteral("原密码不正确，请重新输入！"), MessageIcon::Warning);
        return;
    }
    const QString newPassword = m_newPassword->text();
    if (newPassword != m_confirmation->text()) {
        m_prompter.ShowMessage(this, kSystemTip, QStringLiteral("两次输入的密码不一样，请重新输入！"),
                               MessageIcon::Warning);
        return;
    }
    if (!StorePassword(newPassword)) {
        ReportFailure(m_prompter, this, QStringLiteral("密码没有改成"), QStringLiteral("用户数据库无法写入！"));
        return;
    }
    // Set only after the store succeeds, so a failed write leaves this window still checking
    // against the previous password.
    m_state.user.password = newPassword;
    m_prompter.ShowMessage(this, kSystemTip, QStringLiteral("修改成功！"), MessageIcon::Question);
    accept();
}

bool PasswordWindow::StorePassword(const QString& password)
{
    // The account is picked by the logged-in user's name, and only the result's Ok() reaches the
    // caller.
    return m_state.Accounts().SetPassword(m_state.user.userName, password).Ok();
}
