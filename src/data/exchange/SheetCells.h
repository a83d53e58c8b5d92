#pragma once

#include "Workbook.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the cells of a sheet being imported into a table, shared by the record and table
// exchanges: what counts as blank, how a cell reads as a number, a date or shown text, and the
// sheet Sheet1 that every import takes its rows from.
namespace SheetCells {

// The sheet an import reads.
inline const QString kImportSheet = QStringLiteral("Sheet1");

// Empty, or a text of nothing but white space.
bool IsBlank(const Workbook::Cell& cell);

// A number as the grid shows it: integers without a fraction, others as short as they read back.
QString NumberText(double value);

// The cell as the grid would show it (12, 2.5, 2015-3-7), for a text column or a message.
QString ShownText(const Workbook::Cell& cell);

// Whole numbers and texts of digits; nothing for anything else.
std::optional<qint64> IntegerOf(const Workbook::Cell& cell);
// Numbers and texts with at most two decimals, as whole 分 (AmountText); nothing for anything else.
std::optional<qint64> AmountOf(const Workbook::Cell& cell);
// Date cells and texts such as 2015-3-7 or 2015/03/07; nothing for anything else.
std::optional<QDateTime> DateOf(const Workbook::Cell& cell);

// The header's columns up to its last named one.
qsizetype HeaderWidth(const QStringList& header);

// Reads the workbook's sheet Sheet1 (its name compared without regard to case). When the
// workbook has no such sheet the error lists the sheets it does have. A progress that answers
// false stops the read, which then answers false.
bool ReadImportSheet(const QString& workbookPath, Workbook::Sheet& sheet, QString& error,
                     const Workbook::ReadProgress& progress = {});

} // namespace SheetCells
