#include "ClassStudentPicker.h"

#include "DateText.h"
#include "NameFilterPopup.h"
#include "RecordStore.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

void Refill(QComboBox* choice, const QStringList& items)
{
    if (!choice)
        return;
    choice->clear();
    choice->addItems(items);
    choice->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

} // namespace

ClassStudentPicker::ClassStudentPicker(RecordStore& records, const Inputs& inputs, const QDate& today, QObject* parent)
    : QObject(parent)
    , m_records(records)
    , m_inputs(inputs)
{
    if (!m_inputs.classChoice)
        return;
    m_inputs.classChoice->setFocus();
    if (m_inputs.dateBox)
        m_inputs.dateBox->setText(DateText::ListDateText(today));
    FillClasses();
    if (!HasStudentChoices())
        return;
    ClassStep();
    NameStep();
    // activated, not currentIndexChanged: only the person's choice runs a step, never a refill.
    connect(m_inputs.classChoice, &QComboBox::activated, this, [this] {
        ClassStep();
        NameStep();
    });
    connect(m_inputs.nameChoice, &QComboBox::activated, this, &ClassStudentPicker::NameStep);
    // A name found by typing is chosen like one picked from the list.
    connect(new NameFilterPopup(m_inputs.nameChoice), &NameFilterPopup::chosen, this, &ClassStudentPicker::NameStep);
    if (m_inputs.officerChoice)
        new NameFilterPopup(m_inputs.officerChoice);
}

bool ClassStudentPicker::HasStudentChoices() const
{
    return m_inputs.nameChoice && m_inputs.numberChoice;
}

// A record database that cannot be read leaves a choice empty, silently: the form's 确认 then
// tries the same database and says why it could not keep the record.
void ClassStudentPicker::FillClasses()
{
    QStringList classes;
    if (const Result<QList<int>> stored = m_records.Classes(QStringLiteral("学生信息"))) {
        for (const int classNumber : *stored)
            classes << QString::number(classNumber);
    }
    Refill(m_inputs.classChoice, classes);
}

void ClassStudentPicker::ClassStep()
{
    bool isNumber = false;
    const int classNumber = m_inputs.classChoice->currentText().toInt(&isNumber);
    QStringList names;
    if (isNumber) {
        if (const Result<QStringList> stored = m_records.StudentNames(classNumber))
            names = *stored;
    }
    Refill(m_inputs.nameChoice, names);
    Refill(m_inputs.officerChoice, names);
}

void ClassStudentPicker::NameStep()
{
    bool isNumber = false;
    const int classNumber = m_inputs.classChoice->currentText().toInt(&isNumber);
    QStringList numbers;
    if (isNumber && m_inputs.nameChoice->currentIndex() >= 0) {
        if (const Result<QList<int>> stored
            = m_records.StudentNumbers(classNumber, m_inputs.nameChoice->currentText())) {
            for (const int number : *stored)
                numbers << QString::number(number);
        }
    }
    Refill(m_inputs.numberChoice, numbers);
}
