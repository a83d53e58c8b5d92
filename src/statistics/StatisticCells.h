#pragma once

#include "PrintTable.h"
#include "StatisticTable.h"
#include "Workbook.h"

#include <QString>

// A statistic's cells as the page, the printed table and the workbook write them: days as
// 2015-3-7, amounts as 12.50, counts and texts as they are.
namespace StatisticCells {

QString Text(const StatisticTable& table, int row, int column);
Workbook::Cell WorkbookCell(const StatisticTable& table, int row, int column);
// Figures line up on the right, the rest on the left.
PrintAlignment Alignment(const StatisticTable& table, int column);
// The label of a row on a chart's axis: its label columns' texts, without the class number
// when a name follows.
QString RowLabel(const StatisticTable& table, int row);

} // namespace StatisticCells
