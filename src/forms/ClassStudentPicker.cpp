#include "ClassStudentPicker.h"

#include "DateText.h"
#include "DbConnection.h"
#include "DbRecordset.h"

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

ClassStudentPicker::ClassStudentPicker(const QString& database, const Inputs& inputs, const QDate& today,
                                       QObject* parent)
    : QObject(parent)
    , m_database(database)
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
}

bool ClassStudentPicker::HasStudentChoices() const
{
    return m_inputs.nameChoice && m_inputs.numberChoice;
}

void ClassStudentPicker::FillClasses()
{
    Refill(m_inputs.classChoice,
           Column(QStringLiteral("select distinct [班级] from [学生信息]"), {}, QStringLiteral("班级"), false));
}

void ClassStudentPicker::ClassStep()
{
    bool isNumber = false;
    const qlonglong classNumber = m_inputs.classChoice->currentText().toLongLong(&isNumber);
    const QStringList names = isNumber ? Column(QStringLiteral("select [姓名] from [学生信息] where [班级] = ?"),
                                                {classNumber}, QStringLiteral("姓名"), false)
                                       : QStringList();
    Refill(m_inputs.nameChoice, names);
    Refill(m_inputs.officerChoice, names);
}

void ClassStudentPicker::NameStep()
{
    bool isNumber = false;
    const qlonglong classNumber = m_inputs.classChoice->currentText().toLongLong(&isNumber);
    const QStringList numbers = isNumber && m_inputs.nameChoice->currentIndex() >= 0
        ? Column(QStringLiteral("select [学号] from [学生信息] where [班级] = ? and [姓名] = ?"),
                 {classNumber, m_inputs.nameChoice->currentText()}, QStringLiteral("学号"), true)
        : QStringList();
    Refill(m_inputs.numberChoice, numbers);
}

QStringList ClassStudentPicker::Column(const QString& statement, const QVariantList& values, const QString& column,
                                       bool asInteger) const
{
    QStringList items;
    DbConnection connection;
    // A database that cannot be opened leaves the choice empty.
    if (!connection.OpenDatabaseFile(m_database, QString(), false))
        return items;
    DbRecordset records;
    records.Bind(connection);
    if (records.Open(statement, values)) {
        while (!records.AtEof()) {
            items << (asInteger ? QString::number(records.GetInteger(column)) : records.GetText(column));
            records.MoveNext();
        }
        records.Close();
    }
    connection.Close();
    return items;
}
