/*
 * Free helpers over QTableView and QTableWidget that fix row heights, measure row positions in
 * viewport coordinates and read cell texts. They share no state; several treat a grid without a
 * model as empty.
 */
#include "GridTools.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>

void SetGridRowHeight(QTableView* grid, int pixels)
{
    QHeaderView* rows = grid->verticalHeader();
    // The minimum follows the font and would win over a smaller default size.
    rows->setMinimumSectionSize(pixels);
    rows->setDefaultSectionSize(pixels);
    // Fixed mode stops the person dragging rows; the loop also resizes rows already present, which
    // may have been sized before.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    const int rowCount = grid->model() ? grid->model()->rowCount() : 0;
    for (int row = 0; row < rowCount; ++row)
        grid->setRowHeight(row, pixels);
}

int MeasureRowPitch(const QTableView* grid)
{
    if (!grid->model() || grid->model()->rowCount() < 2)
        return 0;
    return grid->rowViewportPosition(1) - grid->rowViewportPosition(0);
}

void SetComboEditHeight(QComboBox* chooser, int pixels)
{
    if (pixels < 1)
        return;
    chooser->setFixedHeight(pixels);
}

QModelIndex HitTestCell(const QTableView* grid, QPoint viewportPoint)
{
    return grid->indexAt(viewportPoint);
}

QPoint RowPosition(const QTableView* grid, int row)
{
    if (!grid->model() || row < 0 || row >= grid->model()->rowCount())
        return {};
    // The header offset is the distance scrolled, so x is -40 after scrolling 40 pixels right.
    return {-grid->horizontalHeader()->offset(), grid->rowViewportPosition(row)};
}

void AutoSizeColumns(QTableView* grid, int count)
{
    const int columns = grid->model() ? std::min(count, grid->model()->columnCount()) : 0;
    for (int column = 0; column < columns; ++column)
        grid->resizeColumnToContents(column);
}

int TopRow(const QTableView* grid)
{
    const int row = grid->rowAt(0);
    // rowAt answers -1 when no row lies at the top, as in an empty grid; that becomes 0.
    return row < 0 ? 0 : row;
}

int RowsPerPage(const QTableView* grid)
{
    const int pitch = grid->verticalHeader()->defaultSectionSize();
    // The default section size stands for the row height, as SetGridRowHeight fixes it; integer
    // division counts whole rows, so 250 pixels with 24-pixel rows gives 10.
    return pitch > 0 ? grid->viewport()->height() / pitch : 0;
}

void RedrawVisibleRows(QTableView* grid)
{
    grid->viewport()->update();
}

QList<QStringList> RowTexts(const QTableWidget* grid)
{
    QList<QStringList> rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem* cell = grid->item(row, column);
            // A cell never given an item is null, hence the empty text.
            cells << (cell ? cell->text() : QString());
        }
        rows << cells;
    }
    return rows;
}
