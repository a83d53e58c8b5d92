#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Which records of a kind a page shows, in the program's terms: a class, one column compared with
// a value, and an order. Every column named here is one of the kind's columns; values are typed
// as their column is (an integer, a date, a text).
struct RecordQuery
{
    enum class Comparison
    {
        Equal,
        Greater,
        Less,
    };
    struct Condition
    {
        QString column;
        Comparison comparison = Comparison::Equal;
        QVariant value;

        bool operator==(const Condition&) const = default;
    };
    struct Order
    {
        QString column;
        bool descending = false;

        bool operator==(const Order&) const = default;
    };

    std::optional<int> classNumber; // 班级 = n
    std::optional<Condition> condition;
    std::optional<Order> order;
    // The quick search's text: a record matches when one of its text columns contains it (Latin
    // letters in any case), a whole-number column equals it, a date column holds it read as a
    // date, or its 姓名 matches it as pinyin (PinyinPattern: initials, full pinyin). Empty for any
    // record.
    QString quickText = {};

    bool operator==(const RecordQuery&) const = default;
};
