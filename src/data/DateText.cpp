/*
 * Converts between DATE values, their texts and day-count serials. ParseParts reads both UTF-16
 * and UTF-8 text through one template, filling a Parts record that IsValid checks against the
 * calendar. Parse then makes a UTC calendar value from it, while StoredFromUtf8 formats the stored
 * text directly without a QDateTime. Stored, ListDateText, ToSerial and FromSerial go the other
 * way, reading a QDateTime only through date() and time().
 */
#include "DateText.h"

#include <cmath>
#include <cstdio>

namespace DateText {

namespace {

// Serial day 0; serials count whole days from here in both directions.
const QDate kSerialEpoch(1899, 12, 30);

struct Parts
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool hasTime = false;
};

char32_t Code(char c)
{
    // Goes through unsigned char so that every UTF-8 byte compares as its value 0 to 255.
    return static_cast<unsigned char>(c);
}

char32_t Code(QChar c)
{
    return c.unicode();
}

template <typename Text> size_t Size(const Text& text)
{
    return static_cast<size_t>(text.size());
}

// Reads an unsigned decimal number of at most maxDigits digits at text[i].
template <typename Text> int ReadNumber(const Text& text, size_t& i, int maxDigits, int& value)
{
    int digits = 0;
    value = 0;
    while (i < Size(text) && digits < maxDigits) {
        const auto c = Code(text[i]);
        if (c < U'0' || c > U'9')
            break;
        value = value * 10 + static_cast<int>(c - U'0');
        ++i;
        ++digits;
    }
    return digits;
}

template <typename Text> bool IsChar(const Text& text, size_t i, char32_t c)
{
    return i < Size(text) && Code(text[i]) == c;
}

// Accepts the forms described in the header. Text is a sequence of code units compared with
// ASCII characters; the Chinese separators are passed in because their encoding differs.
template <typename Text>
bool ParseParts(const Text& text, Parts& parts, const Text& yearWord, const Text& monthWord, const Text& dayWord)
{
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < Size(text) && (Code(text[i]) == U' ' || Code(text[i]) == U'\t'))
            ++i;
    };
    auto matchWord = [&](const Text& word) {
        if (Size(text) - i < Size(word))
            return false;
        for (size_t k = 0; k < Size(word); ++k) {
            if (text[i + k] != word[k])
                return false;
        }
        i += Size(word);
        return true;
    };
    skipBlanks();
    // Four-digit years only: "15-3-7" names no century.
    if (ReadNumber(text, i, 4, parts.year) != 4)
        return false;
    bool chinese = false;
    char32_t separator = 0;
    if (matchWord(yearWord)) {
        chinese = true;
    } else if (IsChar(text, i, U'-') || IsChar(text, i, U'/') || IsChar(text, i, U'.')) {
        separator = Code(text[i]);
        ++i;
    } else {
        return false;
    }
    if (!ReadNumber(text, i, 2, parts.month))
        return false;
    if (chinese) {
        if (!matchWord(monthWord))
            return false;
    } else if (IsChar(text, i, separator)) {
        ++i;
    } else {
        return false;
    }
    if (!ReadNumber(text, i, 2, parts.day))
        return false;
    // The closing 日 is optional, so "2015年3月7" also reads.
    if (chinese)
        matchWord(dayWord);
    const size_t beforeTime = i;
    if (IsChar(text, i, U'T'))
        ++i;
    skipBlanks();
    // A time needs a "T" or blanks between it and the day, so "2015-3-7 8:05" and "2015-3-7T08:05"
    // read, while digits running on past two day digits are left for the final check to refuse.
    if (i < Size(text) && i > beforeTime) {
        if (!ReadNumber(text, i, 2, parts.hour) || !IsChar(text, i, U':'))
            return false;
        ++i;
        if (!ReadNumber(text, i, 2, parts.minute))
            return false;
        if (IsChar(text, i, U':')) {
            ++i;
            if (!ReadNumber(text, i, 2, parts.second))
                return false;
        }
        parts.hasTime = true;
        skipBlanks();
    }
    // Anything other than trailing blanks left over makes the whole text no date.
    return i == Size(text);
}

bool IsValid(const Parts& parts)
{
    // Catches what the digit counts let through: year 0000, "2015-2-29", month 13, hour 24, minute
    // 60. Without a time the zero hour, minute and second pass.
    return parts.year >= 1 && QDate::isValid(parts.year, parts.month, parts.day)
        && QTime::isValid(parts.hour, parts.minute, parts.second);
}

std::optional<QDateTime> FromParts(const Parts& parts)
{
    if (!IsValid(parts))
        return std::nullopt;
    return CalendarValue(QDate(parts.year, parts.month, parts.day), QTime(parts.hour, parts.minute, parts.second));
}

} // namespace

QDateTime CalendarValue(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

QString Stored(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    // Midnight is written as the date alone, so a day typed with "00:00:00" and one typed without
    // a time store the same text.
    if (value.time() == QTime(0, 0))
        return Stored(value.date());
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Stored(const QDate& value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

std::optional<QDateTime> Parse(QStringView text)
{
    static const QString year = QStringLiteral("年"), month = QStringLiteral("月"), day = QStringLiteral("日");
    Parts parts;
    if (!ParseParts<QStringView>(text, parts, year, month, day))
        return std::nullopt;
    return FromParts(parts);
}

std::optional<std::string> StoredFromUtf8(std::string_view text)
{
    Parts parts;
    if (!ParseParts<std::string_view>(text, parts, "年", "月", "日"))
        return std::nullopt;
    // No QDateTime here: this check runs on every stored date, and the parts are all it needs.
    if (!IsValid(parts))
        return std::nullopt;
    char buffer[32];
    // Mirrors Stored: a time of 00:00:00 is dropped, so "2015年3月7日 8:05" gives "2015-03-07
    // 08:05:00" and "2015/3/7 0:00" gives "2015-03-07". Years have at most four digits, so the
    // longest output, 19 characters, fits the buffer.
    const int n = parts.hasTime && (parts.hour || parts.minute || parts.second)
        ? std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", parts.year, parts.month, parts.day,
                        parts.hour, parts.minute, parts.second)
        : std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    return std::string(buffer, static_cast<size_t>(n));
}

QString ListDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

double ToSerial(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    // Example: 1899-12-31 18:00 gives 1 + 0.75 = 1.75; 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
    const double days = static_cast<double>(kSerialEpoch.daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts forward from the (negative) day, as the earlier
    // databases stored it.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime FromSerial(double serial)
{
    // Non-finite serials and magnitudes beyond 2958466 give an invalid QDateTime.
    if (!std::isfinite(serial) || std::fabs(serial) > 2958466.0)
        return {};
    const double whole = std::trunc(serial);
    // The fraction is taken as positive and added forward from the truncated day, undoing
    // ToSerial: -1.25 gives 1899-12-29 plus 6 hours. A fraction that rounds to a whole day of
    // milliseconds carries into the next day through addMSecs.
    const double fraction = std::fabs(serial - whole);
    const QDate date = kSerialEpoch.addDays(static_cast<qint64>(whole));
    const int msecs = static_cast<int>(std::llround(fraction * 86400000.0));
    return CalendarValue(date).addMSecs(msecs);
}

} // namespace DateText
