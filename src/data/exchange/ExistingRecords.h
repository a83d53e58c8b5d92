#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// What the checks of rows about to be added read of the records a kind's table holds already, on
// either engine: the table as the person may see it. Open only while the checks read; nothing is
// held once it goes.
//
// A record's values come in the kind's column order: integers and amounts as numbers (an amount
// may come as its text in 元), dates as dates (a date column's text that reads as no date as that
// text), texts as texts, an empty field as an invalid QVariant.
class ExistingRecords
{
public:
    virtual ~ExistingRecords() = default;

    // Who has each of the values in the kind's unique column, as "3 班的王五" (the first record in
    // stored order that has it); a value no record has is left out. Nothing, with error set, when
    // the records cannot be read.
    virtual std::optional<QHash<qint64, QString>> UniqueHolders(const QList<qint64>& values, QString& error) = 0;
    // Gives each record's values to each, in stored order, until it answers false. False, with
    // error set, when the records cannot be read.
    virtual bool EachRecord(const std::function<bool(const QVariantList& values)>& each, QString& error) = 0;
};
