#pragma once

#include <QColor>
#include <QDialog>

class ProgramState;
class Prompter;
class QComboBox;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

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
    // The colours of a 禁止 cell, so that a denied permission stands out by more than its word.
    // The skin sets them (qproperty-deniedBackground in its style sheet).
    Q_PROPERTY(QColor deniedBackground READ DeniedBackground WRITE SetDeniedBackground)
    Q_PROPERTY(QColor deniedText READ DeniedText WRITE SetDeniedText)

public:
    PermissionMatrixWindow(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr);

    // Button "＋": unless an account window is open already, closes this window (which saves) and
    // asks its opener for the account window.
    void RequestAccountWindow();
    bool accountWindowRequested() const { return m_accountWindowRequested; }

    // A double click on a cell (or Enter, F2 or the space bar on the current one): the chooser
    // over it, holding the cell's value. The first column holds the action names, which the
    // permission check looks rows up by: it is never edited.
    void BeginCellChoice(int row, int column);
    // The chooser handed back: its value into the cell, the grid into the table.
    void EndCellChoice();

    // Every way of closing comes here: the grid is saved first.
    void done(int result) override;

    QColor DeniedBackground() const { return m_deniedBackground; }
    void SetDeniedBackground(const QColor& colour);
    QColor DeniedText() const { return m_deniedText; }
    void SetDeniedText(const QColor& colour);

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
    // A cell holding the text, coloured as 禁止 when it says so.
    void SetCell(int row, int column, const QString& text);
    void ColourCell(QTableWidgetItem* cell) const;
    // Rows as high as the chooser needs to show its text, and never lower than 25 pixels.
    void FitRowsToChooser();
    // Wide enough for every column's title.
    void FitWidthToHeaders();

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
    QColor m_deniedBackground;
    QColor m_deniedText;
};
