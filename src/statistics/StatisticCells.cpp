/*
 * Turns one cell of a StatisticTable into page text, a workbook cell, an alignment or a chart axis
 * label. Rows and columns out of range read as an invalid QVariant and give an empty result.
 * Amount columns hold whole numbers, which AmountText formats or converts.
 */
#include "StatisticCells.h"

#include "AmountText.h"
#include "DateText.h"

namespace StatisticCells {

QString Text(const StatisticTable& table, int row, int column)
{
    // QList::value answers a default QVariant for an index out of range, so a missing row or a
    // short row gives an empty cell.
    const QVariant value = table.rows.value(row).value(column);
    if (!value.isValid() || value.isNull())
        return {};
    if (table.IsAmountColumn(column))
        return AmountText::Text(value.toLongLong());
    if (value.typeId() == QMetaType::QDate)
        return DateText::ListDateText(value.toDate());
    return value.toString();
}

Workbook::Cell WorkbookCell(const StatisticTable& table, int row, int column)
{
    const QVariant value = table.rows.value(row).value(column);
    if (!value.isValid() || value.isNull())
        return {};
    // Amount columns are written as numbers through AmountText::Yuan; other cells are typed by the
    // value's own type.
    if (table.IsAmountColumn(column))
        return Workbook::Cell::FromNumber(AmountText::Yuan(value.toLongLong()));
    switch (value.typeId()) {
    case QMetaType::QDate:
        return Workbook::Cell::FromDate(DateText::CalendarValue(value.toDate()));
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Workbook::Cell::FromInteger(value.toLongLong());
    default:
        break;
    }
    return Workbook::Cell::FromText(value.toString());
}

PrintAlignment Alignment(const StatisticTable& table, int column)
{
    // Columns before labelColumns are labels; every column from there on is a figure.
    return column >= table.labelColumns ? PrintAlignment::Right : PrintAlignment::Left;
}

QString RowLabel(const StatisticTable& table, int row)
{
    // When a 姓名 column exists, that column alone labels the row.
    const int named = table.columns.indexOf(QStringLiteral("姓名"));
    if (named >= 0)
        return Text(table, row, named);
    // Days within one semester: the month and day say enough on an axis.
    if (const QVariant first = table.rows.value(row).value(0); first.typeId() == QMetaType::QDate)
        return first.toDate().toString(QStringLiteral("M-d"));
    return Text(table, row, 0);
}

} // namespace StatisticCells
