#pragma once

#include "TableRowSource.h"

#include <QList>

// Rows already in memory, for tables of a known small size such as a timetable.
class RowListSource : public TableRowSource
{
public:
    explicit RowListSource(QList<QStringList> rows);

    bool Restart(QString& error) override;
    bool Next(QStringList& cells) override;

private:
    QList<QStringList> m_rows;
    qsizetype m_next = 0;
};
