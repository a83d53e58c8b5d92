#pragma once

#include "Result.h"
#include "StatisticRange.h"
#include "StatisticTable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class StatisticsStore;

// How a statistic's figures are drawn beside its table.
enum class StatisticChart
{
    BarPerRow, // a group of bars per row (a student, a weekday)
    LineOverRows, // a line per figure over the rows in their order (months, days, the ledger)
};

// One statistic of the 统计分析 page: its title, the record kind it reads (whose 查看 right it
// needs), how it is read from the store and how it is drawn.
struct StatisticDefinition
{
    QString title;
    QString kind;
    StatisticChart chart;
    std::function<Result<StatisticTable>(StatisticsStore& store, const StatisticRange& range)> read;
    // The figure columns drawn; empty for every figure column but 合计 (or 合计 when it is the
    // only one).
    QStringList drawnColumns = {};
    // The date range does not apply (the duty rota has no dates).
    bool undated = false;
};

// The statistics in the order the page offers them.
const std::vector<StatisticDefinition>& StatisticDefinitions();

// The figure columns of the table the chart draws, by the definition.
QList<int> DrawnColumns(const StatisticDefinition& definition, const StatisticTable& table);
