#pragma once

#include <QDialog>
#include <QString>

class ProgramState;
class Prompter;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// 回收站: the semester's deleted records, one kind at a time, with who deleted them and when. The
// selected records go back into their kind (a step that can be taken back like any change), and
// 清空回收站 removes every kind's deleted records for good after asking. Both, and seeing a kind's
// deleted records at all, need the 删除 right on the kind.
class RecycleBinWindow : public QDialog
{
    Q_OBJECT

public:
    RecycleBinWindow(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr);

    void ShowKind(const QString& kind);
    void RestoreSelected();
    void EmptyBin();

    QComboBox* KindChoice() const { return m_kindChoice; }
    QTableWidget* List() const { return m_list; }
    QLabel* Note() const { return m_note; }
    QPushButton* RestoreButton() const { return m_restoreButton; }
    QPushButton* EmptyButton() const { return m_emptyButton; }

signals:
    // Records of the kind are back among its records.
    void recordsRestored(const QString& kind);

private:
    ProgramState& m_state;
    Prompter& m_prompter;
    QComboBox* m_kindChoice;
    QLabel* m_note;
    QTableWidget* m_list;
    QPushButton* m_restoreButton;
    QPushButton* m_emptyButton;
};
