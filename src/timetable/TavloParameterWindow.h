#pragma once

#include <QDialog>

#include <optional>

class Prompter;
class QComboBox;
class QMenu;
class QTableWidget;

// Tavlo's window "参数设定": the entries one timetable type's chooser offers (classes for the
// personal timetable, subjects for the class timetable), with the commands 新建, 修改, 删除 and
// 清空. Every command writes at once and then emits parametersChanged, so that the main window's
// chooser offers the list just edited. An entry may not be entered twice.
class TavloParameterWindow : public QDialog
{
    Q_OBJECT

public:
    TavloParameterWindow(const QString& databasePath, Prompter& prompter, QWidget* parent = nullptr);

    // The type whose list is shown: "个人课表" or "班级课表".
    QString SelectedType() const;

    void CreateParameter();
    // Also a double click in the list. Works on the entry of the selected row, or on the empty
    // entry when no row is selected.
    void ChangeParameter();
    void DeleteParameter();
    void ClearParameters();

signals:
    void parametersChanged(const QString& type);

private:
    void ListParameters();
    void RefreshAfterChange();
    QString SelectedValue() const;
    QString ParameterTable() const;
    // Asks for a parameter name (both input boxes are titled 新建) and answers it only when the
    // list does not hold it yet; a name already held, or a list that cannot be read, is reported.
    std::optional<QString> AskFreeName(const QString& prompt, const QString& initialText);
    void ReportDuplicate();

    QString m_databasePath;
    Prompter& m_prompter;
    QComboBox* m_type = nullptr;
    QTableWidget* m_list = nullptr;
    QMenu* m_commands = nullptr;
};
