/*
 * Returns one value, or an invalid QVariant for a row or column out of range.
 */
#include "ServerRows.h"

QVariant ServerRows::Value(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    return m_rows[static_cast<size_t>(row)].value(column);
}
