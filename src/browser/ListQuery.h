#pragma once

#include <QString>
#include <QVariantList>

// A source of the record grid: a statement with the values bound to its "?". A query that
// could not be built from what the user typed (a word where a number or a date belongs) is
// kept as one that does not open, so the grid shows it as a source without records.
struct ListQuery
{
    QString statement;
    QVariantList values;
    bool opens = true;
    // The class the class filter limits the rows to; empty for every class.
    QString shownClass = {};

    bool IsEmpty() const { return statement.isEmpty(); }
};
