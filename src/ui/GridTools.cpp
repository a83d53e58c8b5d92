#include "GridTools.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

void SetGridRowHeight(QTableView* grid, int pixels)
{
    QHeaderView* rows = grid->verticalHeader();
    // The minimum follows the font and would win over a smaller default size.
    rows->setMinimumSectionSize(pixels);
    rows->setDefaultSectionSize(pixels);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    const int rowCount = grid->model() ? grid->model()->rowCount() : 0;
    for (int row = 0; row < rowCount; ++row)
        grid->setRowHeight(row, pixels);
}

void SetComboEditHeight(QComboBox* chooser, int pixels)
{
    chooser->setFixedHeight(pixels);
}
