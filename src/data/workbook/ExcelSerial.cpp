/*
 * Converts an Excel serial shown under a date format into a cell. A 1904-system serial is moved
 * onto the 1900 base, and values outside 0 to 9999-12-31 give nothing. The whole days and the
 * rounded milliseconds are split apart, and Excel's phantom 29 February 1900 becomes text.
 */
#include "ExcelSerial.h"

#include "DateText.h"

#include <cmath>

namespace ExcelSerial {

namespace {

// Days from 1899-12-30 to 1904-01-01.
constexpr double k1904Offset = 1462;
// The first serial after 9999-12-31.
constexpr double kEndOfTime = 2958466;
constexpr qint64 kMsecsPerDay = 86400000;

} // namespace

std::optional<Workbook::Cell> DateCell(double serial, bool date1904)
{
    if (!std::isfinite(serial))
        return std::nullopt;
    if (date1904)
        serial += k1904Offset;
    if (serial < 0 || serial >= kEndOfTime)
        return std::nullopt;
    qint64 days = static_cast<qint64>(std::floor(serial));
    // Rounding to the millisecond can lift a fraction just short of a day to a full day: serial
    // 0.9999999999 gives 86,400,000, which the next step turns into 00:00 of the following day.
    qint64 msecs = std::llround((serial - static_cast<double>(days)) * static_cast<double>(kMsecsPerDay));
    if (msecs >= kMsecsPerDay) {
        ++days;
        msecs -= kMsecsPerDay;
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
    if (!date1904 && days == 60) {
        // Excel's 29 February 1900.
        return Workbook::Cell::FromText(time == QTime(0, 0)
                                            ? QStringLiteral("1900-02-29")
                                            : QStringLiteral("1900-02-29 ") + time.toString(u"HH:mm:ss"));
    }
    if (!date1904 && days >= 1 && days < 60)
        ++days; // Excel counts a 29 February 1900 that never was
    static const QDate epoch(1899, 12, 30);
    return Workbook::Cell::FromDate(DateText::CalendarValue(epoch.addDays(days), time));
}

} // namespace ExcelSerial
