#pragma once

#include <QDialog>

class ModalRunner;
class ProgramState;
class Prompter;
class QTabBar;
class TimetableGrid;

// Lumora's window "查看课表": the personal timetable (tab 个人课表: which class is taught in each
// period) and the class timetable (tab 班级课表: which subject), twelve periods by seven weekdays,
// kept in the current semester's timetable.mdb. A cell is chosen from one parameter list (table
// 参数设定, seeded with 1班, 2班, 3班); the tab 参数设定 replaces that list from an input box.
//
// The grid is the working copy: every change rewrites the whole table of the selected tab at once.
// A write that fails is reported and leaves the table as it was. 打印 previews both timetables,
// one A4 page each, for the printer or a PDF file.
class TimetableWindow : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kPersonalTab = 0;
    static constexpr int kClassTab = 1;
    static constexpr int kParameterTab = 2;

    TimetableWindow(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent = nullptr);
    // A choice still open is handed back and saved while this window can still save it.
    ~TimetableWindow() override;

    // Every way of closing comes here: an open choice is handed back (and saved) first.
    void done(int result) override;
    // 打印: the personal and the class timetable as saved, a page each.
    void PrintTimetables();

signals:
    // The window has closed; the main window selects its navigation root again.
    void closed();

private:
    void LoadTimetable(const QString& table);
    void SaveTimetable(const QString& table);
    // The table the grid shows, that of the selected timetable tab.
    void SaveCurrentTimetable();
    // Seeds 参数设定 when it is empty and offers its entries in the chooser.
    void LoadParameters();
    void OnTabChosen(int index);
    void AskForParameters();

    ProgramState& m_state;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    QTabBar* m_tabs = nullptr;
    TimetableGrid* m_grid = nullptr;
    // Follows the tab once the grid is loaded, so that a choice still open when another tab is
    // picked goes into the table it was made in.
    QString m_shownTable;
};
