#include "MainWindow.h"

#include "LinkLabel.h"
#include "LoginStep.h"
#include "MainMenus.h"
#include "ModalRunner.h"
#include "NavigationRoutes.h"
#include "NavigationTree.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordBrowser.h"
#include "ReportFailure.h"
#include "SemesterCatalog.h"
#include "SemesterDialog.h"
#include "SemesterEntry.h"
#include "StartMemory.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace {

QLabel* Label(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

MainWindow::MainWindow(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent)
    : QMainWindow(parent)
    , m_state(state)
    , m_prompter(prompter)
    , m_runner(runner)
{
    setWindowTitle(QStringLiteral("Lumora"));
    setObjectName(QStringLiteral("主窗口"));
    // A step taken back or made again shows its kind again when that is the kind on view.
    m_menus = new MainMenus(state, prompter, runner, *this, [this](const QString& kind) {
        if (m_browser && m_state.user.currentKind == kind)
            m_browser->ShowKind(kind);
    });
    connect(m_menus, &MainMenus::restoredFromBackup, this, [this] {
        m_restartRequested = true;
        EndProgram();
    });
    connect(m_menus, &MainMenus::quitChosen, this, &MainWindow::EndProgram);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    BuildHeader();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(body, 1);

    auto* leftFrame = new QFrame(central);
    leftFrame->setObjectName(QStringLiteral("外形框_左"));
    leftFrame->setFrameShape(QFrame::StyledPanel);
    auto* leftLayout = new QVBoxLayout(leftFrame);
    leftLayout->setContentsMargins(4, 4, 4, 4);
    m_navigation = new NavigationTree(leftFrame);
    connect(m_navigation, &NavigationTree::itemChosen, this, &MainWindow::OnNavigationSelect);
    leftLayout->addWidget(m_navigation);
    leftFrame->setFixedWidth(190);
    body->addWidget(leftFrame);

    m_workArea = new QTabWidget(central);
    m_workArea->setObjectName(QStringLiteral("选择夹1"));
    m_workArea->setAccessibleName(QStringLiteral("工作区"));
    // The work area keeps its four pages; only the first is in use, so its tabs stay hidden.
    auto* recordPage = new QWidget(m_workArea);
    m_workArea->addTab(recordPage, QStringLiteral("0"));
    auto* recordLayout = new QVBoxLayout(recordPage);
    m_breadcrumb = Label(QStringLiteral("透明标签4"), QStringLiteral("导航菜单 >.."), recordPage);
    // Labels are read out by their text: an accessible name would be read in its place.
    m_breadcrumb->setAccessibleDescription(QStringLiteral("当前位置"));
    recordLayout->addWidget(m_breadcrumb);
    // Toolbars of the design that carry no command.
    for (const char* name : {"工具条_导航", "工具条1"}) {
        auto* unused = new QToolBar(recordPage);
        unused->setObjectName(QString::fromUtf8(name));
        unused->hide();
    }
    m_browser = new RecordBrowser(m_state, m_prompter, m_runner, recordPage);
    connect(m_browser, &RecordBrowser::navigationResetRequested, this, &MainWindow::SelectNavigationRoot);
    recordLayout->addWidget(m_browser, 1);
    // Pages 1 and 2 hold the statistics and the today page, made when first shown: a page laid
    // out while hidden would keep the sizes of a font changed since.
    for (const char* tab : {"1", "2", "3"}) {
        auto* page = new QWidget(m_workArea);
        new QVBoxLayout(page);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        m_workArea->addTab(page, QString::fromLatin1(tab));
    }
    m_workArea->tabBar()->hide();
    body->addWidget(m_workArea, 1);

    auto* status = statusBar();
    status->setObjectName(QStringLiteral("状态条1"));
    status->setAccessibleName(QStringLiteral("状态栏"));
    for (int part = 0; part < 6; ++part) {
        m_statusParts[part] = Label(QStringLiteral("状态条1_%1").arg(part), QString(), status);
        status->addPermanentWidget(m_statusParts[part], part == 5 ? 1 : 0);
    }
    // Made after the login: it names whoever is logged in.
    ShowUserCaption();

    m_routes = new NavigationRoutes(m_state, m_prompter, m_runner, *m_browser, *m_workArea, this,
                                    {[this] { OpenSemesterDialog(); }, [this] { Logout(); },
                                     [this] { SelectNavigationRoot(); },
                                     [this](const QString& text) { SelectNavigationItem(text); }});
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildHeader()
{
    auto* header = new QFrame(centralWidget());
    header->setObjectName(QStringLiteral("图片框1"));
    header->setProperty("header", true);
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(12, 6, 12, 4);

    auto* top = new QHBoxLayout;
    top->addWidget(Label(QStringLiteral("透明标签1"),
                         QStringLiteral("新版2.0全新起航，热忱期待您的参与，不求最华丽，但求最实用！！！"), header));
    top->addStretch(1);
    top->addWidget(Label(QStringLiteral("透明标签5"), QStringLiteral("Lumora 班主任工作平台"), header));
    rows->addLayout(top);

    auto* notice = Label(QStringLiteral("标签1"), QString(), header);
    auto* bottom = new QHBoxLayout(notice);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(Label(QStringLiteral("透明标签2"), QStringLiteral(" 公告："), notice));
    m_welcome = Label(
        QStringLiteral("透明标签3"),
        QStringLiteral("欢迎使用本软件，反馈交流群：%1（官方唯一）！").arg(m_state.settings.feedbackGroup), notice);
    m_welcome->setAccessibleDescription(QStringLiteral("公告"));
    bottom->addWidget(m_welcome, 1);
    auto* website = new LinkLabel(QStringLiteral("超级链接框1"), QStringLiteral("访问官网"), notice);
    auto* switchSemester = new LinkLabel(QStringLiteral("超级链接框2"), QStringLiteral("切换学期"), notice);
    auto* logout = new LinkLabel(QStringLiteral("超级链接框3"), QStringLiteral("注销系统"), notice);
    auto* maker = Label(QStringLiteral("超级链接框4"), QStringLiteral("本软件免费使用"), notice);
    for (QLabel* link : std::initializer_list<QLabel*> {website, switchSemester, logout, maker}) {
        bottom->addSpacing(10);
        bottom->addWidget(link);
    }
    rows->addWidget(notice);
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(header);

    connect(website, &LinkLabel::activated, this, [this] {
        m_prompter.ShowMessage(this, QStringLiteral("出错啦"), QStringLiteral("暂时木有官网，求好心人收留！：-P"),
                               MessageIcon::Warning);
    });
    connect(switchSemester, &LinkLabel::activated, this, [this] {
        // The dialog itself ends the program when the person chose to leave.
        if (m_state.user.loggedIn)
            (void)SwitchSemester();
    });
    connect(logout, &LinkLabel::activated, this, &MainWindow::Logout);
}

void MainWindow::SetRoute(const QString& itemText, std::function<void()> action)
{
    m_routes->SetRoute(itemText, std::move(action));
}

void MainWindow::OnNavigationSelect(QTreeWidgetItem* item)
{
    UserContext& user = m_state.user;
    user.currentKind = item->text(0);
    user.currentAction = QStringLiteral("查看");
    m_breadcrumb->setText(NavigationTree::BreadcrumbOf(*item));
    m_routes->Open(item->text(0));
}

void MainWindow::SelectNavigationRoot()
{
    m_navigation->SelectRoot();
}

bool MainWindow::SelectNavigationItem(const QString& text)
{
    return m_navigation->SelectItem(text);
}

QString MainWindow::Breadcrumb() const
{
    return m_breadcrumb->text();
}

QString MainWindow::StatusCaption() const
{
    return m_statusParts[5]->text();
}

void MainWindow::ShowLoginDialog()
{
    // Whether someone logged in is read from the state by the caller.
    (void)LoginStep::Run(m_state, m_prompter, m_runner, this);
    ShowUserCaption();
}

void MainWindow::ShowUserCaption()
{
    const UserContext& user = m_state.user;
    m_statusParts[0]->setText(user.loggedIn ? QStringLiteral("当前用户：%1（%2）").arg(user.userName, user.group)
                                            : QString());
}

QString MainWindow::UserCaption() const
{
    return m_statusParts[0]->text();
}

bool MainWindow::EnterFirstSemester()
{
    if (EnterLastSemester())
        return true;
    return !m_ending && SwitchSemester() && !m_ending;
}

bool MainWindow::EnterLastSemester()
{
    const StartMemory memory(m_state.paths.settingsIni);
    const QString last = memory.LastSemester(m_state.user.userName);
    if (!memory.EntersLastSemester() || last.isEmpty())
        return false;
    // A semester gone from the list since, or a list that cannot be read: the semester window, as
    // without a remembered semester, shows what there is.
    const Result<bool> listed = m_state.Semesters().Exists(last);
    if (!listed || !*listed)
        return false;
    if (const QStringList problems = SemesterEntry::Enter(m_state, last); !problems.isEmpty()) {
        ReportFailure(m_prompter, this, QStringLiteral("没有进入学期“%1”").arg(last), u'\n' + problems.join(u'\n'));
        if (!m_state.user.loggedIn)
            LogInAgain();
        return false;
    }
    ShowSemesterCaption(last);
    SelectNavigationItem(QStringLiteral("今日"));
    return true;
}

void MainWindow::ShowSemesterCaption(const QString& semester)
{
    m_statusParts[5]->setText(QStringLiteral("当前操作学期为「%1」").arg(semester));
}

bool MainWindow::SwitchSemester()
{
    if (CheckPermission(QStringLiteral("学期信息"), QStringLiteral("查看"), m_state.user, m_prompter, this) != u"允许")
        return true;
    return OpenSemesterDialog();
}

void MainWindow::Logout()
{
    m_state.user.loggedIn = false;
    LogInAgain();
}

void MainWindow::LogInAgain()
{
    // Whoever logs in next sees nothing of the last user's records: not behind the login dialog,
    // and not by paging on from them.
    SelectNavigationRoot();
    m_browser->ClearRecordList();
    ShowLoginDialog();
    if (!m_state.user.loggedIn)
        EndProgram();
}

bool MainWindow::OpenSemesterDialog()
{
    bool keepGoing = true;
    bool entered = false;
    {
        SemesterDialog dialog(m_state, m_prompter, this);
        m_runner.Run(dialog);
        if (!dialog.enteredSemester().isEmpty())
            ShowSemesterCaption(dialog.enteredSemester());
        keepGoing = !dialog.quitRequested();
        entered = !dialog.enteredSemester().isEmpty();
    }
    // The login was lost entering a semester (the server's stores could not be made): log in
    // again, then choose again.
    if (!m_state.user.loggedIn) {
        LogInAgain();
        return !m_ending && OpenSemesterDialog();
    }
    // A semester entered opens on its day at a glance.
    if (entered)
        SelectNavigationItem(QStringLiteral("今日"));
    else
        SelectNavigationRoot();
    if (!keepGoing)
        EndProgram();
    return keepGoing;
}

void MainWindow::EndProgram()
{
    m_ending = true;
    emit quitRequested();
    close();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The window stays maximised: restoring it from there puts it back, while minimising and
    // restoring from the taskbar work as usual.
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMaximized = change->oldState() & Qt::WindowMaximized;
    if (wasMaximized && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        QTimer::singleShot(0, this, [this] { setWindowState(windowState() | Qt::WindowMaximized); });
}
