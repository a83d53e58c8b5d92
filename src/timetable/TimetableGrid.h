#pragma once

#include <QList>
#include <QStringList>
#include <QTableWidget>

class QComboBox;

// The weekly grid of both timetable programs: eight columns (节次, 星期一 … 星期日), fixed-height
// rows, and the chooser 组合框1 that a double click lays over a cell. The chooser offers only the
// entries given to SetChoices: nothing typed is ever written. When it loses the focus, its
// selected entry goes into the cell; a right click empties a cell. After either, the grid emits
// edited() and its owner saves the whole table.
class TimetableGrid : public QTableWidget
{
    Q_OBJECT

public:
    // What differs between the two programs.
    struct Rules
    {
        int weekdayColumnWidth = 87;
        // Tavlo lets the period labels be chosen; the separator rows never are.
        bool periodColumnEditable = false;
        // Tavlo's right click empties any cell, labels and separator rows included; Lumora's keeps
        // to the cells that may be chosen.
        bool clearsAnyCell = false;
        // Tavlo's chooser opens on the entry that the cell holds, when the list has it.
        bool chooserStartsOnCellText = false;
    };

    // Where the last click landed; the chooser and the right click act on that cell.
    struct CellHit
    {
        int x = 0;
        int y = 0;
        int flags = 0;
        int row = -1; // -1: no row
        int column = -1;
    };

    static constexpr int kRowHeight = 19;

    explicit TimetableGrid(Rules rules, QWidget* parent = nullptr);

    const CellHit& LastHit() const { return m_hit; }

    void SetRows(const QList<QStringList>& rows);
    QList<QStringList> Rows() const;

    // The chooser's entries; the first is selected.
    void SetChoices(const QStringList& choices);
    QComboBox* Chooser() const { return m_chooser; }

    // A double click at a point of the viewport: the chooser over the cell, unless the cell is
    // excluded. Answers whether the chooser opened.
    bool BeginChoiceAt(QPoint viewportPoint);
    // The chooser handed back: its selected entry into the cell of the hit record, then edited().
    void EndChoice();
    // A right click at a point of the viewport: empties the cell, unless it is excluded, then
    // edited(). Answers whether a cell was emptied.
    bool ClearAt(QPoint viewportPoint);
    bool IsChoosing() const { return m_choosing; }

signals:
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HitTest(QPoint viewportPoint);
    bool MayEditHitCell() const;
    bool MayClearHitCell() const;
    void PlaceChooser();
    // Rows kRowHeight pixels high, or as high as the chooser needs to show a whole line in the
    // style of the moment (Tavlo's skins change it while the grid is up).
    void FitRowsToChooser();

    Rules m_rules;
    CellHit m_hit;
    QComboBox* m_chooser = nullptr;
    bool m_choosing = false;
};
