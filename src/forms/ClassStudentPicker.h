#pragma once

#include <QDate>
#include <QObject>
#include <QString>

class QComboBox;
class QLineEdit;
class RecordStore;

// Lets a record form identify its student by choosing among the registered students, never by
// typing a name of its own: a class, a name among that class's students (found in the list or
// by typing its pinyin, NameFilterPopup), then the number among the students of that class with
// that name. The lists come from the semester's record store (学生信息), asked
// afresh at each step.
class ClassStudentPicker : public QObject
{
    Q_OBJECT

public:
    // The form's inputs; every one but the class choice may be missing. A form with a class
    // choice alone records a whole class: choosing a class there runs no step.
    struct Inputs
    {
        QComboBox* classChoice = nullptr;
        QComboBox* nameChoice = nullptr;
        QComboBox* numberChoice = nullptr;
        // The officer on duty: the class's names again, refilled on a class choice only.
        QComboBox* officerChoice = nullptr;
        QLineEdit* dateBox = nullptr;
    };

    // Prepares the inputs at once: focus on the class choice, today's date in the date box
    // (2015-3-7), the classes, then the names and numbers of the first class.
    ClassStudentPicker(RecordStore& records, const Inputs& inputs, const QDate& today, QObject* parent = nullptr);

private:
    bool HasStudentChoices() const;
    void FillClasses();
    // On a class choice: the names (and officers) of the class on show.
    void ClassStep();
    // On a name choice: the numbers of the students of the class and name on show.
    void NameStep();
    RecordStore& m_records;
    const Inputs m_inputs;
};
