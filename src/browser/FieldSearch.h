#pragma once

#include "ListQuery.h"

#include <QString>

struct RecordKind;

// What the search bar's choices ask of a kind's records: one column compared with the text
// typed, an order by that column, or both.
struct FieldSearch
{
    enum class Verdict
    {
        Query, // query holds the search
        NoChoice, // neither a comparison nor an order was chosen
        NoColumn, // the field is none of the kind's columns
    };

    Verdict verdict = Verdict::Query;
    // The chosen field is a whole number (its missing choice is told apart).
    bool numericField = false;
    // A query that does not open when the text is no number or date where one belongs;
    // refusal then says so.
    ListQuery query;
    QString refusal;

    // comparison is "=", ">", "<" or anything else for none; order is "ASC", "DESC" or anything
    // else for none.
    static FieldSearch Read(const RecordKind& kind, const QString& field, const QString& comparison,
                            const QString& order, const QString& text);
};
