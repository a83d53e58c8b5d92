#pragma once

#include "Workbook.h"

#include <optional>

// Excel's day counts (serials) under a date format, read the same way from both formats.
namespace ExcelSerial {

// What a serial shown with a date or time format reads as:
// - a date: days after 1899-12-30 (1900 system; serials 1 to 59 count from 1900-01-01, as
//   Excel counts them) or after 1904-01-01 (1904 system), with the fraction as the time of day;
//   a serial below 1 is a time alone, on 1899-12-30;
// - the text "1900-02-29" (with its time of day, if any) for serial 60 in the 1900 system: the
//   day Excel shows for it never was, so no date holds it, and the text is what the sheet shows;
// - nothing for a serial Excel shows no date for (negative, or after 9999-12-31).
std::optional<Workbook::Cell> DateCell(double serial, bool date1904);

} // namespace ExcelSerial
