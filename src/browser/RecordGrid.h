#pragma once

#include "PageCommand.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTableWidget>

class QLabel;
class QLineEdit;
struct RecordKind;

// The record grid: the columns of one record kind, the rows of one page, and the cell editor laid
// over a cell that is edited in place. It keeps where the last double click landed; what an edit
// means for the records is its owner's business.
class RecordGrid : public QTableWidget
{
    Q_OBJECT

public:
    // The last double click on a cell, kept until the next one.
    struct CellHit
    {
        QPoint at; // in the viewport
        int row = -1;
        int column = -1;
        QString kind;
        // The row's key values as it was double-clicked, before the edit could change one of them.
        QStringList keyTexts;
    };

    explicit RecordGrid(QWidget* parent = nullptr);

    // The kind's columns, with the widths the kind gives them, and no rows.
    void ShowColumns(const RecordKind& kind);
    // No rows and no columns.
    void Empty();
    // The kind whose columns are shown; empty when none are.
    const QString& ColumnsKind() const { return m_columnsKind; }
    // Replaces the rows, each given as the texts of its cells.
    void ShowRows(const QList<QStringList>& rows);
    QString CellText(int row, int column) const;
    QStringList RowTexts(int row) const;
    void SetCellText(int row, int column, const QString& text);
    // The selected rows, in the grid's order, under the header row: tab-separated text that a
    // spreadsheet pastes as columns. A cell holding a tab, a line break or a quote is quoted.
    QString SelectedRowsText() const;

    // A hint shown over the empty rows (what to do first); hidden for an empty text.
    void ShowHint(const QString& text);
    QString Hint() const;

    // Reads the row height from the layout and sizes the cell editor to it.
    void MeasureRowHeight();
    int RowHeight() const { return m_rowHeight; }
    // How many rows a page holds at the grid's height: two rows' worth go to the header and the
    // margins, and a page never has fewer than one row.
    int RowsPerPage() const;
    // The header's arrow on a column sorted ascending or descending; none for column -1.
    void ShowSortArrow(int column, bool descending);
    // The grid's font at a step of the font-size slider (1 to 5).
    void ApplyFontStep(int position);

    // Keeps the cell at a point of the viewport as the last hit, with the key of its row; false
    // when no cell is there.
    bool RecordHit(const QPoint& at, const RecordKind& kind);
    const CellHit& LastHit() const { return m_hit; }
    // Lays the editor over the hit cell with the cell's text; shown and focused when editing.
    void PlaceEditor(bool editing);
    bool Editing() const { return m_editing; }
    // Ends the edit in progress and answers its text; the caller writes it where it belongs.
    QString StopEditing();
    // Ends the edit in progress without keeping it: the cell keeps its text.
    void CancelEditing();

signals:
    void cellDoubleClicked(const QPoint& at);
    // Enter in the cell editor, or the focus leaving it.
    void editCommitted();
    // A roll of the mouse wheel over the rows (the next page or the previous one), PageUp and
    // PageDown, Ctrl+Home and Ctrl+End (the first and the last page).
    void pageRequested(PageCommand command);
    // A click on a column's header.
    void sortRequested(int column);
    // Ctrl+V, with the clipboard's text.
    void pasteRequested(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rows as high as the font asks, and never lower than the cell editor laid over a row needs
    // to show a whole line of it.
    void FitRowsToFont();

    QLineEdit* m_cellEditor;
    QLabel* m_hint;
    CellHit m_hit;
    bool m_editing = false;
    int m_rowHeight = 0;
    QString m_columnsKind;
};
