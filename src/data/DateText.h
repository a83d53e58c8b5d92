#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

// Dates as the database keeps them and as the programs write them into texts.
//
// A date with its time of day is a calendar value, not a moment: "2018-11-04 00:00" is that
// day at midnight wherever the program runs, even in a zone whose clocks skip that midnight.
// Every QDateTime made here is therefore in UTC, which has no gaps; callers read it through
// date() and time() and never convert it to local time.
namespace DateText {

// The calendar value of a day and a time of day (midnight when none is given).
QDateTime CalendarValue(const QDate& date, const QTime& time = QTime(0, 0));

// The stored form of a DATE value: "yyyy-MM-dd", or "yyyy-MM-dd HH:mm:ss" when it has a time
// of day. Stored dates therefore sort and compare as dates.
QString Stored(const QDateTime& value);
QString Stored(const QDate& value);

// Reads a date typed or stored as text: year, month and day joined by "-", "/" or ".", or as
// "2015年3月7日", optionally followed by a time "H:M[:S]" (after a blank or a "T"). Years run
// from 1 to 9999. Nothing else is a date.
std::optional<QDateTime> Parse(QStringView text);
// The same on UTF-8 bytes, answering the stored form; for the engine's hot path.
std::optional<std::string> StoredFromUtf8(std::string_view text);

// Year, month and day as decimal numbers without leading zeros, joined by "-" (2015-3-7).
QString ListDateText(const QDate& date);

// Days since 1899-12-30, the day count that workbooks and the earlier databases use.
double ToSerial(const QDateTime& value);
QDateTime FromSerial(double serial);

} // namespace DateText
