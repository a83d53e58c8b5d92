/*
 * Decides what a navigation item opens, going by the item's text. Open runs the 查看 permission
 * check first. It then tries, in this order: the today and statistics pages, made on first showing
 * on work-area pages 2 and 1; record kinds, shown in the browser on page 0; the semester dialog
 * and logout, both reached through Frame callbacks; and last, the window actions kept in m_routes
 * under their item text. The constructor registers the built-in windows.
 */
#include "NavigationRoutes.h"

#include "AdministratorOnly.h"
#include "LessonNotesWindow.h"
#include "ModalRunner.h"
#include "PasswordWindow.h"
#include "PermissionCheck.h"
#include "PermissionMatrixWindow.h"
#include "ProgramState.h"
#include "RecordBrowser.h"
#include "RecordKinds.h"
#include "StatisticsPage.h"
#include "TimetableWindow.h"
#include "TodayPage.h"
#include "UserManagerWindow.h"

#include <QDate>
#include <QLayout>
#include <QTabWidget>

NavigationRoutes::NavigationRoutes(ProgramState& state, Prompter& prompter, ModalRunner& runner, RecordBrowser& browser,
                                   QTabWidget& workArea, QWidget* window, Frame frame)
    : QObject(window)
    , m_state(state)
    , m_prompter(prompter)
    , m_runner(runner)
    , m_browser(browser)
    , m_workArea(workArea)
    , m_window(window)
    , m_frame(std::move(frame))
{
    AddWindowRoutes();
}

void NavigationRoutes::AddWindowRoutes()
{
    // The account tools. 用户管理 and 权限管理 have passed the administrator test before they run.
    const auto openAccountWindow = [this] {
        // The date is read each time the window opens, so a window opened after midnight works
        // with the new day.
        UserManagerWindow window(m_state, m_prompter, QDate::currentDate(), m_window);
        m_runner.Run(window);
    };
    SetRoute(QStringLiteral("用户管理"), openAccountWindow);
    SetRoute(QStringLiteral("权限管理"), [this, openAccountWindow] {
        bool accountWindowRequested = false;
        {
            PermissionMatrixWindow window(m_state, m_prompter, m_window);
            m_runner.Run(window);
            accountWindowRequested = window.accountWindowRequested();
        }
        if (accountWindowRequested)
            openAccountWindow();
    });
    SetRoute(QStringLiteral("更改我的密码"), [this] {
        PasswordWindow window(m_state, m_prompter, m_window);
        m_runner.Run(window);
    });
    SetRoute(QStringLiteral("查看课表"), [this] {
        TimetableWindow window(m_state, m_prompter, m_runner, m_window);
        m_runner.Run(window);
    });
    SetRoute(QStringLiteral("备课笔记"), [this] {
        LessonNotesWindow window(m_state, m_prompter, m_window);
        m_runner.Run(window);
    });
}

void NavigationRoutes::SetRoute(const QString& itemText, std::function<void()> action)
{
    // The map's operator[] replaces any action already stored for the same text, so a later
    // SetRoute overrides the built-in window.
    m_routes[itemText] = std::move(action);
}

void NavigationRoutes::Open(const QString& text)
{
    // Only the answer 禁止 stops here; any other answer lets the item open.
    if (CheckPermission(text, QStringLiteral("查看"), m_state.user, m_prompter, m_window) == u"禁止")
        return;
    // Each statistic asks for the 查看 right of the kind it reads.
    if (text == u"今日") {
        ShowToday();
        return;
    }
    if (text == u"统计分析") {
        ShowStatistics();
        return;
    }
    // Every path below shows page 0 first. A dialog, or an emptied list, therefore appears over
    // the record page and not over the today or statistics page.
    m_workArea.setCurrentIndex(0);

    // Record kinds come before the named routes, so a text that is also a record kind opens in the
    // browser.
    if (FindRecordKind(text)) {
        m_browser.ShowKind(text);
        return;
    }
    if (text == u"学期信息") {
        m_browser.ClearRecordList();
        m_frame.openSemesterDialog();
        return;
    }
    if (text == u"注销") {
        m_frame.logout();
        return;
    }
    // Only these two items get the extra administrator test, after the permission check.
    if ((text == u"用户管理" || text == u"权限管理") && !AdministratorOnly::Allowed(m_state.user, m_prompter, m_window))
        return;
    const auto route = m_routes.find(text);
    if (route != m_routes.end()) {
        route->second();
        // After the window's modal run returns, the tree goes back to its root.
        m_frame.selectRoot();
        return;
    }
    // Text with no route only empties the record list.
    m_browser.ClearRecordList();
}

void NavigationRoutes::ShowToday()
{
    m_browser.ClearRecordList();
    QWidget* page = m_workArea.widget(2);
    // The page is made once, on first showing, and reused after that.
    if (!m_today) {
        m_today = new TodayPage(m_state, page);
        page->layout()->addWidget(m_today);
        connect(m_today, &TodayPage::listRequested, this,
                [this](const QString& listed) { m_frame.selectItem(listed); });
    }
    // Refreshed with today's date every time it is shown.
    m_today->Refresh(QDate::currentDate());
    m_workArea.setCurrentIndex(2);
}

void NavigationRoutes::ShowStatistics()
{
    m_browser.ClearRecordList();
    QWidget* page = m_workArea.widget(1);
    // Made on first showing, as the today page is; afterwards only refreshed.
    if (!m_statistics) {
        m_statistics = new StatisticsPage(m_state, m_prompter, m_runner, page);
        page->layout()->addWidget(m_statistics);
    }
    m_statistics->Refresh();
    m_workArea.setCurrentIndex(1);
}
