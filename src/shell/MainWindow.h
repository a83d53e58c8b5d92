#pragma once

#include "MainMenus.h"
#include "NavigationRoutes.h"

#include <QMainWindow>

#include <functional>

class ModalRunner;
class NavigationTree;
class ProgramState;
class Prompter;
class QLabel;
class QTabWidget;
class QTreeWidgetItem;
class RecordBrowser;

// Lumora's main window: a frame around the menus (MainMenus), the header with its links, the
// navigation tree (NavigationTree, what its items open: NavigationRoutes), the record browser and
// the status bar; and the way in: login, the first semester, logout.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent = nullptr);
    ~MainWindow() override;

    // After the login at start, once the window is up: straight into the user's last semester when the setting says so
    // and the semester is still listed, else the semester dialog. Answers false when the program is to end.
    bool EnterFirstSemester();

    // Logs out, empties the record list and shows the login dialog again; the program ends unless
    // someone logs in.
    void Logout();
    // Opens the semester dialog; answers false when the person chose to end the program.
    bool OpenSemesterDialog();
    // Every way into the semester dialog but its navigation item (which checks as every item
    // does): the permission check's 查看 on 学期信息, then the dialog. Answers as
    // OpenSemesterDialog, and true when the check refused.
    bool SwitchSemester();

    void SelectNavigationRoot();
    // Selects the navigation item with that text, as a click would.
    bool SelectNavigationItem(const QString& text);

    QString Breadcrumb() const;
    QString StatusCaption() const;
    // The status bar's first part: the logged-in user and group.
    QString UserCaption() const;
    RecordBrowser* Browser() const { return m_browser; }
    // Null until first shown.
    StatisticsPage* Statistics() const { return m_routes->Statistics(); }
    TodayPage* Today() const { return m_routes->Today(); }
    BackupCommands& Backups() const { return m_menus->Backups(); }
    EditCommands& Edits() const { return m_menus->Edits(); }
    // After a restore from a backup the program ends so that it can start afresh on the restored
    // data; main() starts it again.
    bool RestartRequested() const { return m_restartRequested; }

    // A window that later work provides for a navigation item (timetable, password, accounts,
    // permissions, lesson notes): the action runs after the permission check.
    void SetRoute(const QString& itemText, std::function<void()> action);

signals:
    // Emitted when the program is to end (a refused login, a confirmed leave).
    void quitRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void BuildHeader();
    void OnNavigationSelect(QTreeWidgetItem* item);
    void ShowLoginDialog();
    // Empties the record list and shows the login dialog; the program ends unless someone logs in.
    void LogInAgain();
    void ShowUserCaption();
    bool EnterLastSemester();
    void ShowSemesterCaption(const QString& semester);
    void EndProgram();

    ProgramState& m_state;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    MainMenus* m_menus = nullptr;
    NavigationTree* m_navigation = nullptr;
    NavigationRoutes* m_routes = nullptr;
    QTabWidget* m_workArea = nullptr;
    QLabel* m_breadcrumb = nullptr;
    QLabel* m_welcome = nullptr;
    QLabel* m_statusParts[6] = {};
    RecordBrowser* m_browser = nullptr;
    bool m_ending = false;
    bool m_restartRequested = false;
};
