#pragma once

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>

class BackupCommands;
class EditCommands;
class ModalRunner;
class ProgramState;
class Prompter;
class QLabel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class RecordBrowser;
class StatisticsPage;
class TodayPage;
class UploadCommand;

// Lumora's main window: the header with its links, the navigation tree, the record browser,
// the status bar. Selecting a navigation item routes to the record list or to a window; every
// window opened from the tree hands the selection back to the root when it closes.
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
    StatisticsPage* Statistics() const { return m_statistics; }
    TodayPage* Today() const { return m_today; }
    BackupCommands& Backups() const { return *m_backups; }
    EditCommands& Edits() const { return *m_edits; }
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
    void BuildNavigation(QWidget* frame);
    void BuildMenus();
    void OnNavigationSelect(QTreeWidgetItem* item);
    bool RequireAdministrator();
    void ShowLoginDialog();
    void ShowUserCaption();
    bool EnterLastSemester();
    void ShowSemesterCaption(const QString& semester);
    void EndProgram();

    ProgramState& m_state;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    QTreeWidget* m_navigation = nullptr;
    QTabWidget* m_workArea = nullptr;
    QLabel* m_breadcrumb = nullptr;
    QLabel* m_welcome = nullptr;
    QLabel* m_statusParts[6] = {};
    RecordBrowser* m_browser = nullptr;
    StatisticsPage* m_statistics = nullptr;
    TodayPage* m_today = nullptr;
    std::map<QString, std::function<void()>> m_routes;
    std::unique_ptr<BackupCommands> m_backups;
    std::unique_ptr<UploadCommand> m_upload;
    EditCommands* m_edits = nullptr;
    bool m_ending = false;
    bool m_restartRequested = false;
};
