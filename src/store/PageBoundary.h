#pragma once

#include "RecordQuery.h"

#include <QString>
#include <QVariant>

// Where a page shown begins and ends in its query's order: the value of the sorted column and the
// record's number of its first and last rows. Handed back with the request for the page after or
// before it, it lets an engine read that page from there instead of counting every row before it
// (and a record added or deleted meanwhile on the pages before neither repeats nor skips a row).
// It names the page and query it was read for; an engine reads any other request by its number.
struct PageBoundary
{
    QString kind;
    RecordQuery query;
    int page = 0;
    int rowsPerPage = 0;
    QVariant firstKey; // the sorted column's value; invalid when unsorted or empty
    qint64 firstId = 0;
    QVariant lastKey;
    qint64 lastId = 0;
};
