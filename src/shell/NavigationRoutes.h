#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>

class ModalRunner;
class ProgramState;
class Prompter;
class QTabWidget;
class RecordBrowser;
class StatisticsPage;
class TodayPage;

// What choosing a navigation item opens, once the person's 查看 right on it is checked: a record
// kind in the browser, the today or statistics page of the work area, the semester dialog, the
// logout, or a window (timetable, password, accounts, permissions, lesson notes). A window opened
// from the tree hands the selection back to the root when it closes.
class NavigationRoutes : public QObject
{
    Q_OBJECT

public:
    // What the main window does for the items that concern it.
    struct Frame
    {
        std::function<void()> openSemesterDialog;
        std::function<void()> logout;
        std::function<void()> selectRoot;
        std::function<void(const QString& text)> selectItem;
    };

    // workArea: page 0 holds the browser, pages 1 and 2 take the statistics and the today page.
    NavigationRoutes(ProgramState& state, Prompter& prompter, ModalRunner& runner, RecordBrowser& browser,
                     QTabWidget& workArea, QWidget* window, Frame frame);

    // Opens what the item of that text stands for.
    void Open(const QString& text);
    // The window an item opens: the action runs after the permission check.
    void SetRoute(const QString& itemText, std::function<void()> action);

    // Null until first shown.
    StatisticsPage* Statistics() const { return m_statistics; }
    TodayPage* Today() const { return m_today; }

private:
    void AddWindowRoutes();
    void ShowToday();
    void ShowStatistics();

    ProgramState& m_state;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    RecordBrowser& m_browser;
    QTabWidget& m_workArea;
    QWidget* m_window;
    Frame m_frame;
    StatisticsPage* m_statistics = nullptr;
    TodayPage* m_today = nullptr;
    std::map<QString, std::function<void()>> m_routes;
};
