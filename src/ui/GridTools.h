#pragma once

#include <QModelIndex>
#include <QPoint>
#include <QStringList>

class QComboBox;
class QTableView;
class QTableWidget;

// Sizes and positions shared by the report-style grids (the permission matrix, the timetables).
// Positions are in the grid's viewport coordinates, so they follow its scrolling.

// Every row of the grid exactly that many pixels high, whatever the font asks for; the person
// cannot resize them.
void SetGridRowHeight(QTableView* grid, int pixels);

// The distance from the top of row 0 to the top of row 1: the height a row really takes. 0 when
// the grid has fewer than two rows.
int MeasureRowPitch(const QTableView* grid);

// A chooser laid over a grid cell: exactly that many pixels high, so that it fills the row. A
// height below 1 pixel (a grid without rows measures 0) leaves the chooser as it is.
void SetComboEditHeight(QComboBox* chooser, int pixels);

// The cell under a point of the viewport; an invalid index below the last row or right of the
// last column.
QModelIndex HitTestCell(const QTableView* grid, QPoint viewportPoint);

// Where a row starts: x is negative while the grid is scrolled to the right, y is the top of the
// row. A row that does not exist gives (0, 0).
QPoint RowPosition(const QTableView* grid, int row);

// Each of the first count columns as wide as its longest text or its header.
void AutoSizeColumns(QTableView* grid, int count);

// The first row in view (0 for an empty grid), and how many whole rows fit in the view.
int TopRow(const QTableView* grid);
int RowsPerPage(const QTableView* grid);

// Paints the rows in view again.
void RedrawVisibleRows(QTableView* grid);

// The texts of every cell, row by row, left to right; a cell without an item gives an empty text.
QList<QStringList> RowTexts(const QTableWidget* grid);
