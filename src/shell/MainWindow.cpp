#include "MainWindow.h"

#include "BackupCommands.h"
#include "EditCommands.h"
#include "LessonNotesWindow.h"
#include "LinkLabel.h"
#include "LoginStep.h"
#include "ModalRunner.h"
#include "PasswordWindow.h"
#include "PermissionCheck.h"
#include "PermissionMatrixWindow.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordBrowser.h"
#include "RecordKinds.h"
#include "RecordToolbar.h"
#include "ReportFailure.h"
#include "SemesterCatalog.h"
#include "SemesterDialog.h"
#include "SemesterEntry.h"
#include "StartMemory.h"
#include "StatisticsPage.h"
#include "TimetableWindow.h"
#include "TodayPage.h"
#include "UploadCommand.h"
#include "UserManagerWindow.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace {

const QString kRootText = QStringLiteral("导航菜单");
const QString kAdministratorGroup = QStringLiteral("管理员");

// The navigation tree: level-2 items with their level-3 items.
struct NavigationGroup
{
    const char* text;
    std::initializer_list<const char*> items;
};

const NavigationGroup kNavigation[] = {
    {"今日", {}},
    {"基本档案", {"学生信息", "学期信息"}},
    {"班级常规", {"考勤管理", "值日卫生", "值班记录", "班会记录"}},
    {"班级管理", {"班干管理", "宿舍管理", "奖惩记录", "收支明细"}},
    {"教学动态", {"谈话记录", "作业记录", "批改记录"}},
    {"统计分析", {}},
    {"电子办公", {"查看课表", "备课笔记"}},
    {"学校工作", {"留空待定"}},
    {"管理员工具", {"用户管理", "权限管理"}},
    {"更改我的密码", {}},
    {"注销", {}},
};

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
    , m_backups(std::make_unique<BackupCommands>(state, prompter, runner))
    , m_upload(std::make_unique<UploadCommand>(state, prompter))
{
    setWindowTitle(QStringLiteral("Lumora"));
    setObjectName(QStringLiteral("主窗口"));
    BuildMenus();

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
    BuildNavigation(leftFrame);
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

    // The account tools. 用户管理 and 权限管理 have passed the administrator test before they run.
    const auto openAccountWindow = [this] {
        UserManagerWindow window(m_state, m_prompter, QDate::currentDate(), this);
        m_runner.Run(window);
    };
    SetRoute(QStringLiteral("用户管理"), openAccountWindow);
    SetRoute(QStringLiteral("权限管理"), [this, openAccountWindow] {
        bool accountWindowRequested = false;
        {
            PermissionMatrixWindow window(m_state, m_prompter, this);
            m_runner.Run(window);
            accountWindowRequested = window.accountWindowRequested();
        }
        if (accountWindowRequested)
            openAccountWindow();
    });
    SetRoute(QStringLiteral("更改我的密码"), [this] {
        PasswordWindow window(m_state, m_prompter, this);
        m_runner.Run(window);
    });
    SetRoute(QStringLiteral("查看课表"), [this] {
        TimetableWindow window(m_state, m_prompter, m_runner, this);
        m_runner.Run(window);
    });
    SetRoute(QStringLiteral("备课笔记"), [this] {
        LessonNotesWindow window(m_state, m_prompter, this);
        m_runner.Run(window);
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(QStringLiteral("新建"));
    file->addSeparator();
    // Backups hold every teacher's records and the accounts: the administrator's.
    connect(file->addAction(QStringLiteral("备份全部数据")), &QAction::triggered, this, [this] {
        if (RequireAdministrator())
            m_backups->BackUpNow(this);
    });
    connect(file->addAction(QStringLiteral("从备份恢复")), &QAction::triggered, this, [this] {
        if (!RequireAdministrator() || !m_backups->RestoreFromBackup(this))
            return;
        m_restartRequested = true;
        EndProgram();
    });
    connect(file->addAction(QStringLiteral("自动备份设置…")), &QAction::triggered, this, [this] {
        if (RequireAdministrator())
            m_backups->ChangeSettings(this);
    });
    file->addSeparator();
    // This PC's data goes up as the logged-in account's own: in 本机 mode, with a server named.
    QAction* upload = file->addAction(QStringLiteral("上传到学校服务器"));
    connect(upload, &QAction::triggered, this, [this] { m_upload->Run(this); });
    connect(file, &QMenu::aboutToShow, this, [this, upload] { upload->setEnabled(m_upload->Available()); });
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("退出"));
    connect(quit, &QAction::triggered, this, &MainWindow::EndProgram);
    // A step taken back or made again shows its kind again when that is the kind on view.
    m_edits = new EditCommands(m_state, m_prompter, m_runner, this, [this](const QString& kind) {
        if (m_browser && m_state.user.currentKind == kind)
            m_browser->ShowKind(kind);
    });
    menuBar()->addMenu(m_edits->Menu());
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(QStringLiteral("说明文档"));
    help->addSeparator();
    help->addAction(QStringLiteral("检查更新"));
    QAction* keys = help->addAction(QStringLiteral("快捷键"));
    connect(keys, &QAction::triggered, this, [this] {
        m_prompter.ShowMessage(this, QStringLiteral("快捷键"), RecordToolbar::ShortcutList(), MessageIcon::Information);
    });
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("关于"));
    connect(about, &QAction::triggered, this, [this] {
        m_prompter.ShowMessage(
            this, QStringLiteral("关于"),
            QStringLiteral("Lumora 班主任工作平台\n版本 %1").arg(QCoreApplication::applicationVersion()),
            MessageIcon::Information);
    });
}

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
        if (m_state.user.loggedIn)
            SwitchSemester();
    });
    connect(logout, &LinkLabel::activated, this, &MainWindow::Logout);
}

void MainWindow::BuildNavigation(QWidget* frame)
{
    m_navigation = new QTreeWidget(frame);
    m_navigation->setObjectName(QStringLiteral("树型框1"));
    m_navigation->setAccessibleName(QStringLiteral("导航菜单"));
    m_navigation->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(m_navigation, {kRootText});
    for (const NavigationGroup& group : kNavigation) {
        auto* groupItem = new QTreeWidgetItem(root, {QString::fromUtf8(group.text)});
        for (const char* item : group.items)
            new QTreeWidgetItem(groupItem, {QString::fromUtf8(item)});
    }
    m_navigation->expandAll();
    m_navigation->setCurrentItem(root);
    connect(m_navigation, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnNavigationSelect(current); });
}

void MainWindow::SetRoute(const QString& itemText, std::function<void()> action)
{
    m_routes[itemText] = std::move(action);
}

void MainWindow::OnNavigationSelect(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString text = item->text(0);
    UserContext& user = m_state.user;
    user.currentKind = text;
    user.currentAction = QStringLiteral("查看");

    QTreeWidgetItem* parentItem = item->parent();
    if (!parentItem)
        m_breadcrumb->setText(QStringLiteral("导航菜单 >.."));
    else if (!parentItem->parent())
        m_breadcrumb->setText(parentItem->text(0) + QStringLiteral(" > ") + text);
    else
        m_breadcrumb->setText(parentItem->parent()->text(0) + QStringLiteral(" > ") + parentItem->text(0)
                              + QStringLiteral(" > ") + text);

    if (CheckPermission(text, QStringLiteral("查看"), user, m_prompter, this) == u"禁止")
        return;
    // Each statistic asks for the 查看 right of the kind it reads.
    if (text == u"今日") {
        m_browser->ClearRecordList();
        if (!m_today) {
            m_today = new TodayPage(m_state, m_workArea->widget(2));
            m_workArea->widget(2)->layout()->addWidget(m_today);
            connect(m_today, &TodayPage::listRequested, this,
                    [this](const QString& listed) { SelectNavigationItem(listed); });
        }
        m_today->Refresh(QDate::currentDate());
        m_workArea->setCurrentIndex(2);
        return;
    }
    if (text == u"统计分析") {
        m_browser->ClearRecordList();
        if (!m_statistics) {
            m_statistics = new StatisticsPage(m_state, m_prompter, m_runner, m_workArea->widget(1));
            m_workArea->widget(1)->layout()->addWidget(m_statistics);
        }
        m_statistics->Refresh();
        m_workArea->setCurrentIndex(1);
        return;
    }
    m_workArea->setCurrentIndex(0);

    if (FindRecordKind(text)) {
        m_browser->ShowKind(text);
        return;
    }
    if (text == u"学期信息") {
        m_browser->ClearRecordList();
        OpenSemesterDialog();
        return;
    }
    if (text == u"注销") {
        Logout();
        return;
    }
    if ((text == u"用户管理" || text == u"权限管理") && !RequireAdministrator())
        return;
    const auto route = m_routes.find(text);
    if (route != m_routes.end()) {
        route->second();
        SelectNavigationRoot();
        return;
    }
    m_browser->ClearRecordList();
}

bool MainWindow::RequireAdministrator()
{
    if (m_state.user.group == kAdministratorGroup)
        return true;
    m_prompter.ShowMessage(this, QStringLiteral("系统提示"),
                           QStringLiteral("权限不足，请以管理员登录后，再进行相关操作！"), MessageIcon::Warning);
    return false;
}

void MainWindow::SelectNavigationRoot()
{
    m_navigation->setCurrentItem(m_navigation->topLevelItem(0));
}

bool MainWindow::SelectNavigationItem(const QString& text)
{
    const QList<QTreeWidgetItem*> found = m_navigation->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    m_navigation->setCurrentItem(found.first());
    return true;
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
    LoginStep::Run(m_state, m_prompter, m_runner, this);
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
    return SwitchSemester() && !m_ending;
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
