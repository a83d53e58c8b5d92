#pragma once

#include <QMainWindow>

class ModalRunner;
class Prompter;
class QActionGroup;
class QComboBox;
class TimetableGrid;

// Tavlo's main window "Tavlo V1.6": the personal or the class timetable (组合框_课表) in the grid,
// each with its own chooser list, the export of both timetables to one workbook, the parameter
// window, and the skin menu (科技前卫 when the window opens; the choice is not kept).
//
// Its database is R/timetable/tavlo.mdb, made ready when the window opens. Every edit rewrites the
// whole table of the timetable shown; a write that fails is reported.
class TavloMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr const char16_t* kTitle = u"Tavlo V1.6";
    static constexpr const char16_t* kStartSkin = u"科技前卫";

    // root: the data directory R.
    TavloMainWindow(const QString& root, const QString& authorContact, Prompter& prompter, ModalRunner& runner,
                    QWidget* parent = nullptr);
    // A choice still open is handed back and saved while this window can still save it.
    ~TavloMainWindow() override;

    QString DatabasePath() const { return m_databasePath; }
    QString CurrentTimetable() const { return m_currentTimetable; }
    QString CurrentSkin() const { return m_currentSkin; }

    void ChooseTimetable(const QString& type);
    // "另存为Excel": both timetables to a workbook, then the workbook in the file manager.
    void ExportWorkbook();
    // "打印": both timetables as saved, an A4 page each, previewed for the printer or a PDF file.
    void PrintTimetables();
    // "参数": the parameter window, unless it is open already.
    void OpenParameterWindow();
    void ApplySkinNamed(const QString& name);
    void ShowAbout();

protected:
    // An open choice is handed back (and saved) before the window goes.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void LoadTimetable(const QString& type);
    void SaveCurrentTimetable();
    // The entries of a parameter table into the chooser; never seeds.
    void LoadParameters(const QString& parameterTable);

    QString m_root;
    QString m_databasePath;
    QString m_authorContact;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    QComboBox* m_timetableChoice = nullptr;
    TimetableGrid* m_grid = nullptr;
    QActionGroup* m_skins = nullptr;
    QString m_currentTimetable;
    QString m_currentSkin;
    bool m_parameterWindowOpen = false;
};
