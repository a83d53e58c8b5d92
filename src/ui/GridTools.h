#pragma once

class QComboBox;
class QTableView;

// Sizes shared by the report-style grids (the permission matrix, the timetables).

// Every row of the grid exactly that many pixels high, whatever the font asks for; the person
// cannot resize them.
void SetGridRowHeight(QTableView* grid, int pixels);

// A chooser laid over a grid cell: exactly that many pixels high, so that it fills the row.
void SetComboEditHeight(QComboBox* chooser, int pixels);
