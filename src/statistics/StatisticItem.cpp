#include "StatisticItem.h"

#include <QHeaderView>
#include <QTableWidget>

StatisticItem::StatisticItem(const QString& text, const QVariant& sortValue, bool totalRow)
    : QTableWidgetItem(text)
    , m_sortValue(sortValue)
    , m_totalRow(totalRow)
{
}

bool StatisticItem::operator<(const QTableWidgetItem& other) const
{
    const auto* statistic = dynamic_cast<const StatisticItem*>(&other);
    if (!statistic)
        return QTableWidgetItem::operator<(other);
    if (m_totalRow != statistic->m_totalRow) {
        // The view reverses the comparison for a descending sort: the total row must then be
        // the lesser to stay last.
        const bool descending
            = tableWidget() && tableWidget()->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
        return m_totalRow == descending;
    }
    return QVariant::compare(m_sortValue, statistic->m_sortValue) == QPartialOrdering::Less;
}
