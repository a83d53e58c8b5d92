#pragma once

#include <QtGlobal>

// Which version of a record a page showed: the record's own number and how many times it had been
// written. An engine shared by several teachers uses it to refuse a change of a record someone else
// changed since the page was read; the embedded engine, held by one program at a time, has none.
struct RowStamp
{
    qint64 id = 0;
    qint64 version = 0;

    bool operator==(const RowStamp&) const = default;
};
