#pragma once

#include <QDialog>

class ProgramState;
class Prompter;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The semester dialog "学期信息操作界面": lists the semesters of term.mdb, creates one (its row
// and its directory with the three databases; 文件 → 新建 or the button 新建学期) and enters one
// (a double-click on its row, or the button 进入 or Enter for the selected row). A new semester
// is offered as the school term of today; the semester the user entered last is offered selected,
// and a check box says whether the next login goes straight into it.
//
// Only entering changes the current semester (state.user.semester) and clears guide mode;
// creating prepares the new semester's files but leaves the current semester as it was. The
// dialog never reaches into the main window: whoever runs it reads enteredSemester() and
// quitRequested() afterwards.
class SemesterDialog : public QDialog
{
    Q_OBJECT

public:
    SemesterDialog(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr);

    // The name of the semester entered by a double-click (the dialog then accepted); empty
    // otherwise.
    QString enteredSemester() const { return m_enteredSemester; }
    // True when, in guide mode, the person confirmed leaving without entering a semester: the
    // program must end.
    bool quitRequested() const { return m_quitRequested; }

    // Closing by any means (the close button, Esc) comes here. In guide mode it asks first and
    // stays open on Cancel.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RefreshSemesterList();
    void ComputeWeeks();
    void CreateSemester();
    void DeleteSemester();
    void ShowAbout();
    void EnterSemester(int row);
    void EnterSelectedSemester();
    void OfferSemester();
    void ShowIncomplete();

    ProgramState& m_state;
    Prompter& m_prompter;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_classNumber = nullptr;
    QLineEdit* m_teacher = nullptr;
    QLineEdit* m_startDate = nullptr;
    QLineEdit* m_endDate = nullptr;
    QLineEdit* m_weeks = nullptr;
    QTableWidget* m_list = nullptr;
    QPushButton* m_enterButton = nullptr;
    QCheckBox* m_entersDirectly = nullptr;
    QString m_enteredSemester;
    bool m_quitRequested = false;
};
