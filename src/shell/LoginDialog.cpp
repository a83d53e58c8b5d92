#include "LoginDialog.h"

#include "AccountStore.h"
#include "LinkLabel.h"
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

const QString kTitle = QStringLiteral("系统提示");

} // namespace

LoginDialog::LoginDialog(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("登录系统"));

    auto* heading = new QLabel(QStringLiteral("用户登录"), this);
    auto* subheading = new QLabel(QStringLiteral("User Login"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    heading->setFont(headingFont);

    m_account = new QLineEdit(QStringLiteral("admin"), this);
    m_account->setObjectName(QStringLiteral("编辑框_账号"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("编辑框_密码"));
    m_password->setEchoMode(QLineEdit::Password);
    // The earlier program masked with "*"; styles differ in their own choice.
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    auto* accountLabel = new QLabel(QStringLiteral("登录账号："), this);
    accountLabel->setBuddy(m_account);
    auto* passwordLabel = new QLabel(QStringLiteral("登录密码："), this);
    passwordLabel->setBuddy(m_password);

    m_loginButton = new QPushButton(QStringLiteral("授  权  登  录"), this);
    m_loginButton->setObjectName(QStringLiteral("按钮_登录"));
    // Enter in the password box logs in on its own; a default button would log in a second
    // time from the same key press.
    m_loginButton->setAutoDefault(false);
    m_loginButton->setDefault(false);

    auto* registerLink = new LinkLabel(QStringLiteral("超级链接框1"), QStringLiteral("注册帐号"), this);
    auto* recoveryLink = new LinkLabel(QStringLiteral("超级链接框2"), QStringLiteral("找回密码"), this);

    auto* form = new QFormLayout;
    form->addRow(accountLabel, m_account);
    form->addRow(passwordLabel, m_password);

    auto* links = new QHBoxLayout;
    links->addStretch();
    links->addWidget(registerLink);
    links->addSpacing(12);
    links->addWidget(recoveryLink);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(subheading);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addWidget(m_loginButton);
    layout->addLayout(links);
    m_account->setMinimumWidth(220);

    setTabOrder(m_account, m_password);
    setTabOrder(m_password, m_loginButton);
    setTabOrder(m_loginButton, registerLink);
    setTabOrder(registerLink, recoveryLink);
    m_account->setFocus();

    connect(m_loginButton, &QPushButton::clicked, this, &LoginDialog::Login);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginDialog::Login);
    connect(registerLink, &LinkLabel::activated, this, &LoginDialog::ShowRegisterHint);
    connect(recoveryLink, &LinkLabel::activated, this, &LoginDialog::ShowRecoveryHint);
}

void LoginDialog::Login()
{
    const QString name = m_account->text();
    const QString typed = m_password->text();

    const Result<std::optional<QString>> verified = m_state.Accounts().Verify(name, typed);
    // A file that cannot be read is no wrong password: the person needs to know which it is.
    if (!verified) {
        m_state.user.loggedIn = false;
        ReportFailure(m_prompter, this, QStringLiteral("无法登录，账号文件读不出。"), verified.Error());
        return;
    }
    const std::optional<QString> group = verified.Value();
    if (!group) {
        m_state.user.loggedIn = false;
        m_prompter.ShowMessage(this, QStringLiteral("出错啦"), QStringLiteral("登录失败，请重新检查用户名和密码！"),
                               MessageIcon::Warning);
        return;
    }

    UserContext& user = m_state.user;
    user.loggedIn = true;
    user.userName = name;
    user.password = typed;
    user.group = *group;
    accept();
}

void LoginDialog::ShowRegisterHint()
{
    m_prompter.ShowMessage(this, kTitle, QStringLiteral("该功能必须以管理员身份登录系统，登录后即可注册账号！"),
                           MessageIcon::Warning);
}

void LoginDialog::ShowRecoveryHint()
{
    m_prompter.ShowMessage(this, kTitle,
                           QStringLiteral("请登录官方指定交流群：") + m_state.settings.feedbackGroup
                               + QStringLiteral("，并联系群主解决！"),
                           MessageIcon::Warning);
}
