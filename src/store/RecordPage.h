#pragma once

#include "RowStamp.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rows of one page as the grid writes them (integers as numbers, dates as the list's date
// text), with the count of the whole query. page is 0 when the query has no records.
struct RecordPage
{
    QStringList columns;
    QList<QStringList> rows;
    int recordCount = 0;
    int pageCount = 0;
    int page = 0;
    // One per row, on an engine that tells versions apart (the school server); empty otherwise.
    QList<RowStamp> stamps;
};
