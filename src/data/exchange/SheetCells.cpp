/*
 * These functions turn workbook cells into the shown texts, whole numbers, amounts in whole 分 and
 * dates that an import needs. Each reader answers nothing when the cell cannot be read that way,
 * and a text cell is trimmed before it is parsed. ReadImportSheet reads Sheet1 through a wrapped
 * progress callback that notes whether the caller stopped the read, and it lists the workbook's
 * sheets only after a read that failed without being stopped.
 */
#include "SheetCells.h"

#include "AmountText.h"
#include "DateText.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace SheetCells {

using Workbook::Cell;

namespace {

QString DateTimeText(const QDateTime& value)
{
    const QString date = DateText::ListDateText(value.date());
    // A midnight time is left out, so the cell shows only its date; any other time follows it with
    // an unpadded hour, as in " 9:05:00".
    return value.time() == QTime(0, 0) ? date : date + value.time().toString(QStringLiteral(" H:mm:ss"));
}

} // namespace

bool IsBlank(const Cell& cell)
{
    if (cell.type != Cell::Text)
        return cell.type == Cell::Empty;
    return std::all_of(cell.text.begin(), cell.text.end(), [](QChar c) { return c.isSpace(); });
}

QString NumberText(double value)
{
    // Whole values within the bound print as plain digits through qint64, so 12.0 gives "12";
    // other values take the shortest text that reads back, so 2.5 gives "2.5".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString ShownText(const Cell& cell)
{
    switch (cell.type) {
    case Cell::Empty:
        return {};
    case Cell::Text:
        return cell.text;
    case Cell::Integer:
        return QString::number(cell.integer);
    case Cell::Number:
        return NumberText(cell.number);
    case Cell::Date:
        return DateTimeText(cell.date);
    }
    return {};
}

std::optional<qint64> IntegerOf(const Cell& cell)
{
    switch (cell.type) {
    case Cell::Integer:
        return cell.integer;
    case Cell::Number:
        // The bound keeps the cast inside qint64's range; a fraction such as 3.5 gives nothing.
        if (std::isfinite(cell.number) && cell.number == std::trunc(cell.number) && std::fabs(cell.number) < 1e18)
            return static_cast<qint64>(cell.number);
        return std::nullopt;
    case Cell::Text: {
        bool ok = false;
        const qint64 value = cell.text.trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    }
    case Cell::Empty:
    case Cell::Date:
        break;
    }
    return std::nullopt;
}

std::optional<qint64> AmountOf(const Cell& cell)
{
    switch (cell.type) {
    case Cell::Integer:
        // The bound keeps the product by 100 inside qint64's range; 12 gives 1200.
        if (cell.integer > -1'000'000'000'000LL && cell.integer < 1'000'000'000'000LL)
            return cell.integer * 100;
        return std::nullopt;
    case Cell::Number: {
        // A workbook keeps 12.3 as the nearest binary fraction: a third decimal that is only
        // that fraction's noise is no third decimal.
        if (!std::isfinite(cell.number) || std::fabs(cell.number) >= 1e12)
            return std::nullopt;
        const double cents = cell.number * 100.0;
        // For 12.3, cents comes out as about 1230.0000000000002, which is within the tolerance and
        // is accepted; for 12.345, cents is about 1234.5, which is off by 0.5 and gives nothing.
        if (std::fabs(cents - std::round(cents)) > 1e-6)
            return std::nullopt;
        return AmountText::CentsOfValue(cell.number);
    }
    case Cell::Text:
        return AmountText::CentsOf(cell.text);
    case Cell::Empty:
    case Cell::Date:
        break;
    }
    return std::nullopt;
}

std::optional<QDateTime> DateOf(const Cell& cell)
{
    if (cell.type == Cell::Date && cell.date.isValid())
        return cell.date;
    if (cell.type == Cell::Text)
        return DateText::Parse(cell.text.trimmed());
    return std::nullopt;
}

qsizetype HeaderWidth(const QStringList& header)
{
    qsizetype width = header.size();
    // Trailing blank or space-only names are dropped, so {"A","B"," ",""} gives 2, and an empty
    // header gives 0.
    while (width > 0 && header[width - 1].trimmed().isEmpty())
        --width;
    return width;
}

bool ReadImportSheet(const QString& workbookPath, Workbook::Sheet& sheet, QString& error,
                     const Workbook::ReadProgress& progress)
{
    // Sheet names compare as Excel compares them, without regard to case. The sheet list is
    // read only when Sheet1 could not be: reading a workbook twice costs as much as the inserts.
    bool stopped = false;
    const Workbook::ReadProgress watched = [&](qint64 done, qint64 total) {
        // This records whether the caller answered false; without a progress callback, the read
        // never stops.
        stopped = progress && !progress(done, total);
        return !stopped;
    };
    if (Workbook::ReadSheet(workbookPath, kImportSheet, sheet, error, watched))
        return true;
    // A stopped read must not be reported as a missing sheet.
    if (stopped)
        return false;
    QStringList names;
    QString ignored;
    // When the names cannot be read, or Sheet1 does exist, the failure lies elsewhere, and
    // ReadSheet's error stands.
    if (!Workbook::SheetNames(workbookPath, names, ignored) || names.contains(kImportSheet, Qt::CaseInsensitive))
        return false;
    error = QStringLiteral("“%1”中没有工作表“Sheet1”（文件中的工作表：%2）。要导入的记录须放在名为 Sheet1 的工作表中")
                .arg(QFileInfo(workbookPath).fileName(), Workbook::ListedSheetNames(names));
    return false;
}

} // namespace SheetCells
