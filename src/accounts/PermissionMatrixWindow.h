#pragma once

#include <QDialog>

class ProgramState;
class Prompter;
class QComboBox;
class QPushButton;
class QTableWidget;

// The dialog "权限管理": what each user group may do with each record kind in the current
// semester. One row per action, one column per field of the group's table in permission.mdb; a
// table without rows shows the seven actions, all allowed. A double click on a permission cell
// lays the chooser 允许/禁止 over it; when the chooser loses the focus its value goes into the
// cell and the whole grid is written back to the chosen group's table. Closing saves as well.
//
// Every user group with accounts is offered; a group without a table in this semester gets it on
// opening (GroupPermissionTables). Table names come only from the catalog of permission.mdb. The file is opened for
// each load and each save and closed again: it is never held between actions.
class PermissionMatrixWindow : public QDialog
{
    Q_OBJECT

public:
    PermissionMatrixWindow(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr);

    // Button "＋": unless an account window is open already, closes this window (which saves) and
    // asks its opener for the account window.
    void RequestAccountWindow();
    bool accountWindowRequested() const { return m_accountWindowRequested; }

    // A double click on a cell: the chooser over it, holding the cell's value. The first column
    // holds the action names, which the permission check looks rows up by: it is never edited.
    void BeginCellChoice(int row, int column);
    // The chooser handed back: its value into the cell, the grid into the table.
    void EndCellChoice();

    // Every way of closing comes here: the grid is saved first.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillGroupChoice();
    void LoadGrid(const QString& group);
    // Writes the grid as the whole table of the chosen group, all rows or none. Tells the person
    // when that failed.
    void SaveGrid();
    // Hides the chooser and puts its value into the remembered cell; false when no choice was open.
    bool TakeChooserValue();
    void PlaceChooser();
    void ApplyColumnWidths();

    ProgramState& m_state;
    Prompter& m_prompter;
    QComboBox* m_group = nullptr;
    QPushButton* m_addAccount = nullptr;
    QTableWidget* m_grid = nullptr;
    QComboBox* m_chooser = nullptr;
    bool m_choosing = false;
    int m_choiceRow = -1;
    int m_choiceColumn = -1;
    bool m_accountWindowRequested = false;
};
