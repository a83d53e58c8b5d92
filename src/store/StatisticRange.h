#pragma once

#include <QDate>

#include <optional>

// Which records a statistic counts: one class or all, and the days from and to (both included).
// An invalid date leaves its end open.
struct StatisticRange
{
    std::optional<int> classNumber;
    QDate from;
    QDate to;
};
