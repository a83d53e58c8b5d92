#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Reading one sheet of a workbook into typed rows, and writing tables as named sheets. The
// format follows the file's extension: ".xls" is Excel 97-2003 (BIFF8), ".xlsx" is Office Open
// XML. Nothing is thrown; a failure answers false with a message a person can read (Chinese,
// naming the file and, where it helps, the sheet, row and column).
namespace Workbook {

struct Cell
{
    enum Type
    {
        Empty,
        Text,
        Integer,
        Number,
        Date,
    };
    Type type = Empty;
    QString text;
    qint64 integer = 0;
    double number = 0;
    QDateTime date; // a calendar value (DateText::CalendarValue); a date alone has the time 00:00

    static Cell FromText(const QString& value);
    static Cell FromInteger(qint64 value);
    static Cell FromNumber(double value);
    static Cell FromDate(const QDateTime& value);
};

using Row = std::vector<Cell>;

// One sheet as read: its first row (the column names, as text) and the rows below it. Rows
// keep their position: an empty row in the middle of the sheet is an empty Row.
struct Sheet
{
    QString name;
    QStringList header;
    std::vector<Row> rows;
};

// Called now and then while a sheet is read, with how far the read has come (done of total, in
// a unit of the reader's own); answering false stops the read, which then fails.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

// The names of the workbook's sheets, in the workbook's order.
bool SheetNames(const QString& path, QStringList& names, QString& error);

// Reads the sheet of that name. A formula cell reads as its cached result; a formula cell
// without one is an error that names the cell, never an empty value. A read the progress
// stopped answers false; the caller knows why.
bool ReadSheet(const QString& path, const QString& sheetName, Sheet& sheet, QString& error,
               const ReadProgress& progress = {});

// Sheet names for a message: all of them when they are few, else the first few and how many
// more there are ("无" when there are none). A workbook may have thousands.
QString ListedSheetNames(const QStringList& names);

// A sheet to write: its name, its column names, and its rows handed out one at a time (the
// callback fills row and answers true, or answers false when there are no more rows), so
// that writing never holds a whole table in memory.
//
// A source that has to stop early (the user cancelled, or reading its rows failed) answers
// false from nextRow and true from cancelled, which is asked each time nextRow answers false:
// the whole workbook is then given up.
struct SheetSource
{
    QString name;
    QStringList header;
    std::function<bool(Row& row)> nextRow;
    std::function<bool()> cancelled = {};
};

// Writes a new workbook holding the sheets in order, replacing any file at the path only once
// the whole workbook is written. Refuses sheet names the format does not allow (more than 31
// characters, one of []:*?/\ , empty, or twice the same) and sheets beyond the format's size
// (.xls: 65,536 rows and 256 columns, the header row included). A write a source cancelled
// answers false and leaves the path as it was, with no temporary file beside it.
bool WriteWorkbook(const QString& path, const std::vector<SheetSource>& sheets, QString& error);

} // namespace Workbook
