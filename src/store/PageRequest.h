#pragma once

#include "PageBoundary.h"
#include "RecordQuery.h"

#include <QString>

#include <optional>

// One page of a kind's records: the query, the page number (1 for the first; one beyond the last
// gives the last) and how many rows a page holds. shown is the boundary of the page on screen, if
// the engine answered one: moving to the page next to it then reads on from there.
struct PageRequest
{
    QString kind;
    RecordQuery query;
    int page = 1;
    int rowsPerPage = 1;
    std::optional<PageBoundary> shown = {};
};
