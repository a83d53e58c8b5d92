#pragma once

#include "RecordQuery.h"

#include <QString>

// One page of a kind's records: the query, the page number (1 for the first; one beyond the last
// gives the last) and how many rows a page holds.
struct PageRequest
{
    QString kind;
    RecordQuery query;
    int page = 1;
    int rowsPerPage = 1;
};
