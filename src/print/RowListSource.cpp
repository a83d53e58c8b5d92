/*
 * Hands out rows kept in memory, in order, and each Restart goes back to the first.
 */
#include "RowListSource.h"

RowListSource::RowListSource(QList<QStringList> rows)
    : m_rows(std::move(rows))
{
}

bool RowListSource::Restart(QString& /*error*/)
{
    m_next = 0;
    return true;
}

bool RowListSource::Next(QStringList& cells)
{
    if (m_next >= m_rows.size())
        return false;
    cells = m_rows[m_next++];
    return true;
}
