/*
 * Fills a read-only table, selected by whole rows, from a StatisticTable and lets callers map
 * sorted rows back to the statistic. Show turns sorting off while it builds the items and stores
 * each row's statistic index in its first cell. It then turns sorting back on with no sort
 * indicator, so the rows first appear in statistic order. SourceRow and ShownTexts read the
 * current order back out, sorted or not.
 */
#include "StatisticTableView.h"

#include "StatisticCells.h"
#include "StatisticItem.h"

#include <QHeaderView>

StatisticTableView::StatisticTableView(QWidget* parent)
    : QTableWidget(parent)
{
    setObjectName(QStringLiteral("表格_统计"));
    setAccessibleName(QStringLiteral("统计表"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
}

void StatisticTableView::Show(const StatisticTable& table)
{
    // With sorting on, setItem could move a row as soon as its first cell landed, and the later
    // cells of that row would go to the wrong place.
    setSortingEnabled(false);
    clear();
    setColumnCount(static_cast<int>(table.columns.size()));
    setHorizontalHeaderLabels(table.columns);
    setRowCount(static_cast<int>(table.rows.size()));
    for (int row = 0; row < table.rows.size(); ++row) {
        // Only the last row, and only when the table has one, is the total: with 5 rows that is
        // row 4.
        const bool total = table.hasTotalRow && row == table.rows.size() - 1;
        for (int column = 0; column < table.columns.size(); ++column) {
            auto* item
                = new StatisticItem(StatisticCells::Text(table, row, column), table.rows[row].value(column), total);
            // Only column 0 carries the statistic's row index, which is where SourceRow looks for
            // it.
            if (column == 0)
                item->setData(Qt::UserRole, row);
            if (column >= table.labelColumns)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (total) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            setItem(row, column, item);
        }
    }
    resizeColumnsToContents();
    // Section -1 clears the indicator, so enabling sorting next does not reorder the rows.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
}

void StatisticTableView::ShowNothing()
{
    clear();
    setRowCount(0);
    setColumnCount(0);
}

int StatisticTableView::SourceRow(int shownRow) const
{
    const auto* first = dynamic_cast<const StatisticItem*>(item(shownRow, 0));
    // Where the first cell is not a StatisticItem, the shown row is answered as it is.
    return first ? first->data(Qt::UserRole).toInt() : shownRow;
}

QList<QStringList> StatisticTableView::ShownTexts() const
{
    QList<QStringList> rows;
    for (int row = 0; row < rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < columnCount(); ++column) {
            const QTableWidgetItem* cell = item(row, column);
            cells << (cell ? cell->text() : QString());
        }
        rows << cells;
    }
    return rows;
}
