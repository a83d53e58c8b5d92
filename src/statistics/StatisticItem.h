#pragma once

#include <QTableWidgetItem>

// A cell of a statistic's table that sorts by its value (numbers as numbers, days as days)
// rather than its text, and keeps the 合计 row at the bottom whichever way the column sorts.
class StatisticItem : public QTableWidgetItem
{
public:
    StatisticItem(const QString& text, const QVariant& sortValue, bool totalRow);

    bool operator<(const QTableWidgetItem& other) const override;

private:
    QVariant m_sortValue;
    bool m_totalRow;
};
