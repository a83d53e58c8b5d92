#pragma once

#include "ExistingRecords.h"
#include "Workbook.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <span>
#include <vector>

struct RecordKind;

// Moving a record kind's table to and from a workbook. Sheet1 carries the table: its first row
// names the columns, the rows below it are the records, column by column in table order. The
// format follows the workbook's extension (.xls or .xlsx).
namespace RecordExchange {

// Called as rows are done (first with 0, then every few hundred rows, last with done == total),
// with the rows done and the rows in all; answering false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Asked before anything is written when rows of the workbook are identical, column for column,
// to records already in the table (the same workbook imported again), with how many; answering
// false cancels.
using ConfirmIdentical = std::function<bool(qint64 identical)>;

struct Result
{
    enum Outcome
    {
        Done,
        Cancelled, // by the progress callback: nothing was changed
        Failed, // nothing was changed; error says why
    };
    Outcome outcome = Failed;
    qint64 rows = 0; // rows imported or exported
    QString error; // a sentence a teacher can act on: file, sheet, row and column where it helps
    // What went wrong, without the error's closing words that nothing was changed: for a caller
    // that says so itself.
    QString cause;
};

// Rows to add to a kind's table, as read from a workbook's sheet or from text pasted from a
// spreadsheet, with how the messages about them name where they came from.
struct SheetRows
{
    QString action; // what adds them: "导入", "粘贴"
    QString place; // where the rows are: "工作表“Sheet1”", "粘贴的内容"
    QString widthPlace; // what gave their columns: "工作表“Sheet1”的第 1 行", "粘贴的内容"
    qsizetype width = 0; // how many columns the rows were given in
    qint64 firstRow = 1; // the number of the first row as the person counts them (2 below a header)
    std::vector<Workbook::Row> rows;

    // The rows that are not blank in every cell: those that would be added.
    qint64 FilledRows() const;
};

// The rows of text copied from a spreadsheet (TabSeparatedText), for the kind: a first line that
// names the kind's columns in table order is the header and left out; otherwise the rows hold the
// kind's columns in table order. Their columns are as many as the widest row has, less columns
// beyond the kind's that are empty in every row.
SheetRows PastedRows(const RecordKind& kind, const QString& text);

// A row that passed the checks: its values in the kind's column order (whole numbers, amounts in
// 元, dates, texts; an empty cell an invalid QVariant), with its number as the person counts the
// rows of its place.
struct CheckedRow
{
    qint64 number = 0;
    QVariantList values;
};

// Rows converted and checked, ready to be written, with what the messages about them need.
struct CheckedRows
{
    QString action;
    QString place;
    qint64 firstRow = 1;
    qint64 total = 0; // the rows given, blank ones included, as progress counts them
    std::vector<CheckedRow> rows; // the rows to add, blank ones left out
};

// Opens the records the checks read, or answers nothing with error set.
using OpenExisting = std::function<std::unique_ptr<ExistingRecords>(QString& error)>;

// The checks of rows to add, before anything is written, on either engine: the columns given,
// each cell against its column's type, the kind's unique column against the records there and the
// earlier rows, then the question about identical rows (asked once the records are no longer
// held). Done with the rows in checked; otherwise the result to answer: Failed (the error names
// the place, row and column; nothing is added) or Cancelled (the person declined the identical rows).
Result CheckRows(const RecordKind& kind, SheetRows sheet, const OpenExisting& openExisting,
                 const ConfirmIdentical& confirmIdentical, CheckedRows& checked);

// Writes a run of checked rows; answers why one could not be written, as a sentence naming its
// place and row, or an empty text.
using WriteRun = std::function<QString(std::span<const CheckedRow> run)>;

// Writes the checked rows in runs of a few hundred, reporting progress before each run (and at
// the end) as the rows given count. Done, Cancelled by progress, or Failed with the write's error;
// the caller's transaction makes it all or nothing, committed only after Done.
Result WriteRows(const CheckedRows& checked, const Progress& progress, const WriteRun& write);

// The result of rows that were not added: the cause, closed by the words that nothing was added
// by the action ("导入", "粘贴").
Result AddFailed(const QString& action, const QString& cause);
// The result of an export that wrote nothing: the cause, closed by the words that nothing was
// exported.
Result ExportFailed(const QString& cause);

// Gives the next record to export (values as ExistingRecords gives them): true with values set,
// false at the end or, with error set, when the records cannot be read further.
using NextRecord = std::function<bool(QVariantList& values, QString& error)>;

// Writes a new workbook at workbookPath whose sheet Sheet1 holds the column names, then the total
// records next gives, by ExportRows's rules (the .xls size, replacing a file only when complete,
// progress and cancel).
Result WriteWorkbook(const RecordKind& kind, const QString& workbookPath, qint64 total, const NextRecord& next,
                     const Progress& progress);

// Both open the (unkeyed) record database themselves: no connection may hold it open meanwhile,
// as openings are exclusive.

// Appends the rows to the kind's table in the database file as ImportRows appends a sheet's:
// CheckRows, then WriteRows in one transaction of the file. The school server's records take the
// same two steps (ServerRecordExchange).
Result AddRows(const RecordKind& kind, const QString& databasePath, SheetRows rows, const Progress& progress = {},
               const ConfirmIdentical& confirmIdentical = {});

// Appends the rows of the workbook's sheet Sheet1 to the kind's table in the database,
// taking the sheet's columns by position in the kind's column order; the names in its first row
// are not compared. All or nothing: one bad value (a 班级 that is no number, a date that is no
// date), a value of the kind's unique column that a record or an earlier row already has, a
// missing Sheet1, a sheet with the wrong number of columns or a file that is no workbook adds
// nothing, and the error names the sheet, row and column of the first bad value (and the student
// who has a taken number). Rows whose cells are all empty are left out.
//
// Cells take the column's type: an integer column whole numbers and texts of digits, a date
// column date cells and texts such as 2015-3-7 or 2015/03/07, a text column anything, numbers
// and dates as the grid shows them (12, 2.5, 2015-3-7). Empty cells leave the field empty.
//
// Reading the workbook comes first and reports to reading (how much of the sheet is read, in
// the reader's own unit); the rows then report to progress. Either one cancels by answering
// false.
Result ImportRows(const RecordKind& kind, const QString& databasePath, const QString& workbookPath,
                  const Progress& progress = {}, const ConfirmIdentical& confirmIdentical = {},
                  const Workbook::ReadProgress& reading = {});

// Reads the workbook's sheet Sheet1 as rows to import, as ImportRows reads it: Done with the rows,
// Cancelled by reading, or Failed (a missing Sheet1, a file that is no workbook).
Result ReadImportRows(const QString& workbookPath, const Workbook::ReadProgress& reading, SheetRows& rows);

// Writes a new workbook at workbookPath whose sheet Sheet1 holds the kind's table: the column
// names in its first row, then every record in stored order. A table with more rows than the
// format holds (.xls: 65,535 below the header) is refused before anything is written. An existing
// file at the path is replaced only once the new workbook is complete; a failed or cancelled
// export leaves it as it was and leaves nothing else behind. Integer fields become number cells,
// dates date cells, texts text cells and empty fields empty cells.
Result ExportRows(const RecordKind& kind, const QString& databasePath, const QString& workbookPath,
                  const Progress& progress = {});

// Which records an export writes, in the engine's terms: a condition with "?" for each value
// (empty for every record) and an order (empty for stored order), both written by the caller
// from the kind's own column names only.
struct RowSelection
{
    QString condition;
    QVariantList values;
    QString order;
};

// ExportRows for the records of the selection, in its order.
Result ExportRows(const RecordKind& kind, const QString& databasePath, const QString& workbookPath,
                  const Progress& progress, const RowSelection& selection);

} // namespace RecordExchange
