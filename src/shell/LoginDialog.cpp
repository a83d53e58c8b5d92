/*
 * Builds the 登录系统 dialog and logs in either against the accounts on this PC or against the school
 * server named in settings.ini. Login first clears state.user.loggedIn, then lets LogInOnDesktop
 * or LogInOnServer check the name and password and switch the state to that side. Only when the
 * check passes does it fill state.user and remember the name and the choice through StartMemory,
 * which supplies them again at the next start. The first time the dialog is shown, a deferred
 * check puts the initial administrator password on the dialog while the seeded account still has
 * it.
 */
#include "LoginDialog.h"

#include "AccountStore.h"
#include "LinkLabel.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "ServerConnection.h"
#include "ServerLogin.h"
#include "StartMemory.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("系统提示");
// The account that a new user.mdb is seeded with.
const QString kSeededAdministrator = QStringLiteral("ADMIN");

} // namespace

LoginDialog::LoginDialog(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("登录系统"));

    auto* heading = new QLabel(QStringLiteral("用户登录"), this);
    auto* subheading = new QLabel(QStringLiteral("User Login"), this);
    // Large, in the regular face: a bold face of the Chinese font is a file of its own, and reading
    // it would hold up the first window of every start.
    QFont headingFont = heading->font();
    // For example, a 9 point font becomes 14.4 points.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    heading->setFont(headingFont);

    const StartMemory memory(m_state.paths.settingsIni);
    const QString lastUserName = memory.LastUserName();
    // With no remembered name, the box starts with "admin".
    m_account = new QLineEdit(lastUserName.isEmpty() ? QStringLiteral("admin") : lastUserName, this);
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

    m_desktop = new QRadioButton(QStringLiteral("本机"), this);
    m_desktop->setObjectName(QStringLiteral("单选框_本机"));
    m_server = new QRadioButton(QStringLiteral("学校服务器"), this);
    m_server->setObjectName(QStringLiteral("单选框_学校服务器"));
    auto* where = new QButtonGroup(this);
    where->addButton(m_desktop);
    where->addButton(m_server);
    // A host that is only spaces counts as none. The server button is then disabled, and its
    // tooltip says what settings.ini needs.
    const bool serverNamed = !m_state.settings.server.host.trimmed().isEmpty();
    if (serverNamed) {
        m_server->setToolTip(QStringLiteral("以你在学校服务器上的账号登录 %1:%2")
                                 .arg(m_state.settings.server.host)
                                 .arg(m_state.settings.server.port));
    } else {
        m_server->setEnabled(false);
        m_server->setToolTip(QStringLiteral("settings.ini 里没有学校服务器的地址。请在数据文件夹的 settings.ini 的 "
                                            "[server] 一节写上 host（以及 port、database、rootCertificate），"
                                            "再启动 Lumora。"));
    }
    (serverNamed && memory.LastLoginOnServer() ? m_server : m_desktop)->setChecked(true);
    auto* whereLabel = new QLabel(QStringLiteral("登录到："), this);
    auto* whereRow = new QHBoxLayout;
    whereRow->addWidget(m_desktop);
    whereRow->addWidget(m_server);
    whereRow->addStretch();

    m_loginButton = new QPushButton(QStringLiteral("授  权  登  录"), this);
    m_loginButton->setObjectName(QStringLiteral("按钮_登录"));
    // Enter in the password box logs in on its own; a default button would log in a second
    // time from the same key press.
    m_loginButton->setAutoDefault(false);
    m_loginButton->setDefault(false);

    m_initialPasswordHint = new QLabel(this);
    m_initialPasswordHint->setObjectName(QStringLiteral("标签_初始密码"));
    m_initialPasswordHint->setWordWrap(true);
    // Hidden until ShowInitialPasswordHint finds the seeded account still on its initial password.
    m_initialPasswordHint->hide();

    auto* registerLink = new LinkLabel(QStringLiteral("超级链接框1"), QStringLiteral("注册帐号"), this);
    auto* recoveryLink = new LinkLabel(QStringLiteral("超级链接框2"), QStringLiteral("找回密码"), this);

    auto* form = new QFormLayout;
    form->addRow(accountLabel, m_account);
    form->addRow(passwordLabel, m_password);
    form->addRow(whereLabel, whereRow);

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
    layout->addWidget(m_initialPasswordHint);
    layout->addWidget(m_loginButton);
    layout->addLayout(links);
    m_account->setMinimumWidth(220);

    setTabOrder(m_account, m_password);
    setTabOrder(m_password, m_desktop);
    setTabOrder(m_desktop, m_server);
    setTabOrder(m_server, m_loginButton);
    setTabOrder(m_loginButton, registerLink);
    setTabOrder(registerLink, recoveryLink);
    // A remembered name leaves only the password to type.
    if (lastUserName.isEmpty())
        m_account->setFocus();
    else
        m_password->setFocus();

    connect(m_loginButton, &QPushButton::clicked, this, &LoginDialog::Login);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginDialog::Login);
    connect(registerLink, &LinkLabel::activated, this, &LoginDialog::ShowRegisterHint);
    connect(recoveryLink, &LinkLabel::activated, this, &LoginDialog::ShowRecoveryHint);
}

bool LoginDialog::ServerChosen() const
{
    return m_server->isChecked();
}

void LoginDialog::Login()
{
    const QString name = m_account->text();
    const QString typed = m_password->text();
    const bool onServer = ServerChosen();

    QString group;
    // Cleared before trying, so a failed attempt leaves nobody logged in, even someone who was
    // before.
    m_state.user.loggedIn = false;
    // group is filled only by a check that passes.
    if (!(onServer ? LogInOnServer(name, typed, group) : LogInOnDesktop(name, typed, group)))
        return;

    UserContext& user = m_state.user;
    user.loggedIn = true;
    user.userName = name;
    user.password = typed;
    user.group = group;
    // Remembered only after a successful login, so a mistyped name is not offered next time.
    StartMemory memory(m_state.paths.settingsIni);
    memory.RememberUserName(name);
    memory.RememberLoginOnServer(onServer);
    accept();
}

bool LoginDialog::LogInOnDesktop(const QString& name, const QString& typed, QString& group)
{
    // The state is switched to the desktop before Accounts() is asked, and a failed check leaves
    // it switched.
    m_state.UseDesktop();
    // Three outcomes: an error means the file could not be read, an empty answer means the name or
    // password is wrong, and a value is the account's group.
    const Result<std::optional<QString>> verified = m_state.Accounts().Verify(name, typed);
    // A file that cannot be read is no wrong password: the person needs to know which it is.
    if (!verified) {
        ReportFailure(m_prompter, this, QStringLiteral("无法登录，账号文件读不出。"), verified.Error());
        return false;
    }
    if (!verified.Value()) {
        m_prompter.ShowMessage(this, QStringLiteral("出错啦"), QStringLiteral("登录失败，请重新检查用户名和密码！"),
                               MessageIcon::Warning);
        return false;
    }
    group = *verified.Value();
    return true;
}

bool LoginDialog::LogInOnServer(const QString& name, const QString& typed, QString& group)
{
    // The message ServerLogin returns is shown as it is, as the reason.
    Result<ServerSession> session = ServerLogin::LogIn(m_state.settings.server, name, typed);
    if (!session) {
        m_prompter.ShowMessage(this, QStringLiteral("出错啦"), session.Error(), MessageIcon::Warning);
        return false;
    }
    group = session->group;
    // The group is copied before the connection is moved out of the session. The state takes the
    // connection only on a successful login.
    m_state.UseServer(std::move(session.Value().connection));
    return true;
}

void LoginDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Checking a password costs as much as a login: the dialog is on the screen before it is done.
    if (!m_hintChecked) {
        m_hintChecked = true;
        QTimer::singleShot(0, this, &LoginDialog::ShowInitialPasswordHint);
    }
}

void LoginDialog::ShowInitialPasswordHint()
{
    const QString initial = m_state.settings.initialAdministratorPassword;
    // An account file that cannot be read shows no hint: the login says what is wrong with it.
    const Result<bool> stillInitial = m_state.Accounts().HasPassword(kSeededAdministrator, initial);
    // A read failure, or a password already changed, leaves the hint hidden.
    if (!stillInitial || !*stillInitial)
        return;
    m_initialPasswordHint->setText(QStringLiteral("首次使用：管理员账号 %1，初始密码 %2。登录后请设置新密码。")
                                       .arg(kSeededAdministrator, initial));
    m_initialPasswordHint->show();
    // The dialog grows by the hint's lines rather than squeezing the boxes.
    adjustSize();
}

void LoginDialog::ShowRegisterHint()
{
    m_prompter.ShowMessage(this, kTitle, QStringLiteral("该功能必须以管理员身份登录系统，登录后即可注册账号！"),
                           MessageIcon::Warning);
}

void LoginDialog::ShowRecoveryHint()
{
    // The group comes from settings and is put into the message as it is.
    m_prompter.ShowMessage(this, kTitle,
                           QStringLiteral("请登录官方指定交流群：") + m_state.settings.feedbackGroup
                               + QStringLiteral("，并联系群主解决！"),
                           MessageIcon::Warning);
}
