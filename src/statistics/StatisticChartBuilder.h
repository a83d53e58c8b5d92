#pragma once

#include "StatisticDefinitions.h"

class QChart;
class QPalette;

// The chart beside a statistic's table, drawn in the palette's colours (the skin sets the
// palette): a group of bars per row, or a line per figure over the rows. The total row is
// left out; it would dwarf the rows it sums.
QChart* BuildStatisticChart(const StatisticDefinition& definition, const StatisticTable& table,
                            const QPalette& palette);
