#pragma once

#include <QtGlobal>

// How much of a workbook the readers take in before refusing it. No workbook a school keeps
// comes near these; a few kilobytes of crafted, highly compressible file could otherwise cost
// minutes and gigabytes. Each refusal names the limit it met.
namespace WorkbookLimits {

// Cells a sheet may hold (a cell element or record, with a value or not), and strings a shared
// string table may hold: a fixed allowance of 1,048,576 (a 75,000-row, 14-column register), plus
// two for every byte the sheet or table takes in the file. Real cells and strings take several
// bytes each even compressed (their positions and texts differ), so a real sheet never meets the
// limit, while a file made to be far larger inside than outside meets it within about a second
// and well under 200 MB.
constexpr quint64 kAllowance = quint64(1) << 20;
constexpr quint64 kPerStoredByte = 2;
constexpr quint64 ItemsAllowed(quint64 storedBytes)
{
    return kAllowance + kPerStoredByte * storedBytes;
}

// Elements of XML a part may hold for each item it is allowed (a cell is its element, its value,
// its text and its formula), so that a part of nothing but empty elements ends as soon as one of
// real cells would.
constexpr quint64 kElementsPerItem = 8;

// Cell formats and number formats in the styles (Excel itself makes at most 64,000), and sheets
// in a workbook and relationships in a part (workbooks hold at most some hundreds).
constexpr quint64 kMaxStyles = quint64(1) << 20;
constexpr quint64 kMaxSheets = quint64(1) << 16;

} // namespace WorkbookLimits
