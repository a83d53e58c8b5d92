#pragma once

#include "PageBoundary.h"
#include "RowStamp.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
    // Where the page begins and ends, on an engine that reads the next page on from there (the
    // school server); none otherwise.
    std::optional<PageBoundary> boundary;
};
