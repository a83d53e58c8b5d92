#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class ProgramState;
class Prompter;
class QComboBox;
class QLineEdit;

// The dialog that registers one student in 学生信息 of the current semester, or rewrites the
// student whose row it was opened on. It knows nothing of the record grid: the caller hands it
// the row's cells and refreshes its list on recordsChanged. Its confirm asks the permission check
// for its mode on 学生信息 before it writes, whatever was allowed when it opened.
class StudentForm : public QDialog
{
    Q_OBJECT

public:
    // mode: "新增" (add) or "修改" (modify), as the caller's currentAction says. In modify mode,
    // row holds the cells of the selected 学生信息 grid row in table order (14 texts, as the grid
    // shows them; dates as 2015-3-7).
    StudentForm(ProgramState& state, Prompter& prompter, const QString& mode, const QStringList& row = {},
                QWidget* parent = nullptr);

signals:
    // Emitted after a successful write, before the success message.
    void recordsChanged();

private:
    void BuildControls();
    void FillFromRow(const QStringList& row);
    void Confirm();
    // The fourteen values in table order, or nothing after the refusal has been shown.
    std::optional<QVariantList> CollectValues();
    // Shows why the form did not do what was asked: what was refused, and the value or reason.
    void Refuse(const QString& what, const QString& why);

    ProgramState& m_state;
    Prompter& m_prompter;
    const bool m_modify;

    QLineEdit* m_classBox = nullptr;
    QLineEdit* m_nameBox = nullptr;
    QLineEdit* m_numberBox = nullptr;
    QComboBox* m_sexChoice = nullptr;
    QLineEdit* m_birthBox = nullptr;
    QLineEdit* m_formerNameBox = nullptr;
    QComboBox* m_nationChoice = nullptr;
    QComboBox* m_typeChoice = nullptr;
    QComboBox* m_boardingChoice = nullptr;
    QLineEdit* m_dutyBox = nullptr;
    QLineEdit* m_hobbyBox = nullptr;
    QComboBox* m_politicsChoice = nullptr;
    QLineEdit* m_contactBox = nullptr;
    QLineEdit* m_addressBox = nullptr;
};
