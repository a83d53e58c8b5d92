#pragma once

#include "RecordQuery.h"

#include <QString>

// A source of the record grid: a query on one record kind. A query that could not be built from
// what the user typed (a word where a number or a date belongs) is kept as one that does not
// open, so the grid shows it as a source without records.
struct ListQuery
{
    QString kind;
    RecordQuery query;
    bool opens = true;
    // The class the class filter limits the rows to; empty for every class.
    QString shownClass = {};

    bool IsEmpty() const { return kind.isEmpty(); }
    bool operator==(const ListQuery&) const = default;
};
