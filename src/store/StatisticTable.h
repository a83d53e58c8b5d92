#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The answer of a statistic: a table whose first labelColumns columns name each row (a student,
// a month, a day) and whose other columns hold the figures. Counts are whole numbers, amounts
// whole 分 (their columns are listed in amountColumns), days are QDate, names are texts. A total
// row, when there is one, is the last and says "合计" in its first column.
struct StatisticTable
{
    QStringList columns;
    QList<QVariantList> rows;
    int labelColumns = 0;
    QList<int> amountColumns;
    bool hasTotalRow = false;

    bool IsAmountColumn(int column) const { return amountColumns.contains(column); }
    // The figure at a row and column as a number (an amount in 元).
    double Figure(int row, int column) const
    {
        const double value = rows.value(row).value(column).toDouble();
        return IsAmountColumn(column) ? value / 100.0 : value;
    }
};
