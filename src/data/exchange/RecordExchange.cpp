/*
 * Moves the records of a kind's table between a database file and workbooks or pasted text. Rows
 * come in from ReadImportRows or PastedRows. CheckRows converts each non-blank row through
 * RowConverter, then reads the existing records once through an ExistingRecords to refuse taken
 * unique values and to count identical rows for the person's question. AddRows then opens its own
 * session and inserts the rows in runs of kProgressStep inside one transaction through WriteRows.
 * Export goes the other way: ExportRows counts the rows and opens a record set, and WriteWorkbook
 * pulls the records one at a time into the cells of a single sheet. The records read for the
 * checks are released before the writing session opens.
 */
#include "RecordExchange.h"

#include "AmountText.h"
#include "DateText.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "DbSession.h"
#include "DbTransaction.h"
#include "RecordKinds.h"
#include "SheetCells.h"
#include "SqlName.h"
#include "TabSeparatedText.h"
#include "Workbook.h"
#include "XlsxSheetParser.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace RecordExchange {

namespace {

using SheetCells::DateOf;
using SheetCells::IntegerOf;
using SheetCells::IsBlank;
using SheetCells::ShownText;
using Workbook::Cell;

// Export names its one sheet with this name, and import messages name it as the sheet read.
const QString& kSheetName = SheetCells::kImportSheet;
// The action word of import messages, as in "没有导入任何记录".
const QString kImportAction = QStringLiteral("导入");
// Rows between two reports of progress.
constexpr qint64 kProgressStep = 256;
// Rows an Excel 97-2003 sheet holds below its header.
constexpr qint64 kXlsRowsBelowHeader = 65535;
// The tables' INTEGER columns hold 32-bit numbers.
constexpr qint64 kSmallestInteger = -2147483648LL;
// RowConverter refuses whole numbers outside these bounds rather than cutting them down.
constexpr qint64 kLargestInteger = 2147483647LL;

// consequence closes the error: that nothing was imported, or exported.
Result Failed(const QString& cause, const QString& consequence)
{
    // cause is kept on its own; error joins the two, e.g. "无法打开记录数据库：…" followed by "，没有导出。".
    Result result;
    result.outcome = Result::Failed;
    result.cause = cause;
    result.error = cause + consequence;
    return result;
}

Result Cancelled()
{
    // A cancelled result carries no error text and no row count.
    Result result;
    result.outcome = Result::Cancelled;
    return result;
}

// "[班级],[姓名],..." in table order.
QString ColumnsInStatement(const RecordKind& kind)
{
    // The order of kind.columns is the order RowConverter and ValuesOf give values in, so an
    // insert's placeholders and a select's fields line up with the values.
    QStringList names;
    for (const RecordColumn& column : kind.columns)
        names << SqlName::Known(column.name).InStatement();
    return names.join(u',');
}

// Turns the sheet's cells into the values of the kind's columns, or says which cell is wrong.
class RowConverter
{
public:
    // Keeps references to kind and place, so the converter must not outlive either.
    RowConverter(const RecordKind& kind, const QString& place)
        : m_kind(kind)
        , m_place(place)
    {
    }

    // rowNumber as the person counts the rows of the place.
    bool Convert(const Workbook::Row& row, qint64 rowNumber, QVariantList& values, QString& error) const
    {
        // Cleared so that a list reused from row to row starts empty.
        values.clear();
        const size_t columns = m_kind.columns.size();
        for (size_t c = 0; c < columns; ++c) {
            // A row shorter than the kind reads its missing cells as m_empty, which is blank and
            // so gives an empty field.
            const Cell& cell = c < row.size() ? row[c] : m_empty;
            const RecordColumn& column = m_kind.columns[c];
            // A blank cell is an empty field in any column type; the type is checked only for
            // cells that hold something.
            if (IsBlank(cell)) {
                values << QVariant();
                continue;
            }
            switch (column.type) {
            case ColumnType::Integer: {
                const std::optional<qint64> value = IntegerOf(cell);
                if (!value) {
                    error = CellError(rowNumber, c, cell, QStringLiteral("不是整数"));
                    return false;
                }
                // Example: 3000000000 reads as a whole number but lies above 2147483647, so the
                // row is refused here.
                if (*value < kSmallestInteger || *value > kLargestInteger) {
                    error = CellError(rowNumber, c, cell,
                                      QStringLiteral("超出了整数的范围（-2147483648 到 2147483647）"));
                    return false;
                }
                values << *value;
                break;
            }
            case ColumnType::Amount: {
                // The amount comes as whole cents and goes in as its text in 元 through
                // AmountText::Yuan.
                const std::optional<qint64> cents = SheetCells::AmountOf(cell);
                if (!cents) {
                    error = CellError(rowNumber, c, cell, QStringLiteral("不是金额（最多两位小数）"));
                    return false;
                }
                values << AmountText::Yuan(*cents);
                break;
            }
            case ColumnType::Date: {
                const std::optional<QDateTime> value = DateOf(cell);
                if (!value) {
                    error = CellError(rowNumber, c, cell, QStringLiteral("不是日期"));
                    return false;
                }
                values << *value;
                break;
            }
            case ColumnType::Text:
                // A text cell keeps its own text; a number or date cell in a text column gives the
                // text ShownText makes of it.
                values << (cell.type == Cell::Text ? cell.text : ShownText(cell));
                break;
            }
        }
        // Values beyond the kind's columns would be lost without a word.
        for (size_t c = columns; c < row.size(); ++c) {
            // Blank cells past the kind's columns are allowed, so a wide row with empty trailing
            // cells still passes.
            if (!IsBlank(row[c])) {
                error = QStringLiteral("%1第 %2 行 %3 列有内容“%4”，超出了“%5”的 %6 列")
                            .arg(m_place, QString::number(rowNumber), XlsxSheetParser::ColumnName(static_cast<int>(c)),
                                 ShownText(row[c]), m_kind.name, QString::number(columns));
                return false;
            }
        }
        return true;
    }

private:
    QString CellError(qint64 rowNumber, size_t column, const Cell& cell, const QString& problem) const
    {
        // Reads as place, row number, column letter, the column's name in brackets, the cell as
        // shown, then the problem.
        return QStringLiteral("%1第 %2 行 %3 列（%4）的“%5”%6")
            .arg(m_place, QString::number(rowNumber), XlsxSheetParser::ColumnName(static_cast<int>(column)),
                 m_kind.columns[column].name, ShownText(cell), problem);
    }

    const RecordKind& m_kind;
    const QString& m_place;
    // A default Cell, which IsBlank treats as empty; it stands in for cells a short row lacks.
    const Cell m_empty;
};

QString OpenFailure(const DbSession& session)
{
    // The text comes from the outcome of the session's opening.
    return QStringLiteral("无法打开记录数据库：%1").arg(session.Opened().Error());
}

// The number of records of the kind, or nothing with the error set.
std::optional<qint64> CountRows(const DbConnection& connection, const RecordKind& kind, QString& error,
                                const RowSelection& selection = {})
{
    // The selection's condition is appended after " where " and its values are bound to its
    // placeholders, so the count matches an export that uses the same selection.
    DbRecordset counter;
    counter.Bind(connection);
    QString statement = QStringLiteral("select count(*) from %1").arg(SqlName::Known(kind.name).InStatement());
    if (!selection.condition.isEmpty())
        statement += QStringLiteral(" where ") + selection.condition;
    if (!counter.Open(statement, selection.values)) {
        error = QStringLiteral("无法读取“%1”表：%2").arg(kind.name, connection.LastErrorText());
        return std::nullopt;
    }
    // The count is read as a double and truncated to a whole number.
    const auto rows = static_cast<qint64>(counter.GetDouble(0));
    counter.Close();
    return rows;
}

// A record's values as one text, the same for a row about to be inserted and for the record it
// would become: whole numbers, dates as stored and texts as they are. An empty text field reads
// like an empty text, as the grid shows both; an empty number or date is apart from every value.
class RecordKey
{
public:
    // Holds a reference to the kind; it must outlive the key.
    explicit RecordKey(const RecordKind& kind)
        : m_kind(kind)
    {
    }

    QString Of(const QVariantList& values) const
    {
        QString key;
        for (size_t c = 0; c < m_kind.columns.size(); ++c) {
            const QVariant& value = values.at(static_cast<qsizetype>(c));
            // A null in a text column falls through: toString gives an empty text, so it keys like
            // an empty text.
            if (value.isNull() && m_kind.columns[c].type != ColumnType::Text) {
                // No separator follows kNull; since kNull cannot appear in a value the key still
                // parts its fields unambiguously.
                key += kNull;
                continue;
            }
            switch (m_kind.columns[c].type) {
            case ColumnType::Integer:
                key += QString::number(static_cast<qint64>(value.toDouble()));
                break;
            case ColumnType::Amount:
                key += QString::number(AmountText::CentsOfValue(value.toDouble()));
                break;
            case ColumnType::Date:
                // A date column's text that reads as no date is apart from every date.
                key += value.typeId() == QMetaType::QString ? QString() : DateText::Stored(value.toDateTime());
                break;
            case ColumnType::Text:
                key += value.toString();
                break;
            }
            // Example: integers 1 and 23 key as "1", separator, "23", separator, which differs
            // from 12 and 3.
            key += kSeparator;
        }
        return key;
    }

private:
    // Neither can be part of a value the sheet gives.
    static constexpr QChar kSeparator = QChar(0x1f);
    static constexpr QChar kNull = QChar(0x1e);

    const RecordKind& m_kind;
};

// How many of the rows are identical to a record of the kind's table, or nothing with the error
// set. The records are read once; only the rows' texts are kept.
std::optional<qint64> CountIdentical(ExistingRecords& existing, const RecordKind& kind,
                                     const std::vector<CheckedRow>& rows, QString& error)
{
    // pending maps each key to how many rows have it, so duplicates among the rows are counted,
    // not stored twice.
    const RecordKey keys(kind);
    QHash<QString, qint64> pending; // rows by their text, with how many rows have it
    for (const CheckedRow& row : rows)
        ++pending[keys.Of(row.values)];
    qint64 identical = 0;
    const bool read = existing.EachRecord(
        [&](const QVariantList& values) {
            const auto found = pending.constFind(keys.Of(values));
            if (found != pending.cend()) {
                // All rows of a key count once its first matching record is found; erasing the key
                // keeps later records with the same key from counting them again. Example: rows A,
                // A, B and records A, A give 2.
                identical += found.value();
                pending.erase(found);
            }
            // Reading stops as soon as every row's key has been matched.
            return !pending.isEmpty();
        },
        error);
    if (!read)
        return std::nullopt;
    return identical;
}

// The values of the kind's unique column that the rows give, each once.
QList<qint64> UniqueValues(const RecordKind& kind, const std::vector<CheckedRow>& rows)
{
    // The field of the unique column is found by its name in the kind's column order.
    const auto column = static_cast<qsizetype>(kind.ColumnNames().indexOf(kind.uniqueColumn));
    QSet<qint64> values;
    for (const CheckedRow& row : rows) {
        if (const QVariant& value = row.values.at(column); !value.isNull())
            values.insert(value.toLongLong());
    }
    // The set drops repeated values; the list's order is that of the set, not of the rows.
    return {values.cbegin(), values.cend()};
}

// The first row whose value of the kind's unique column a record or an earlier row already has,
// as an error; empty when there is none.
QString TakenUniqueValue(const RecordKind& kind, const QString& place, const std::vector<CheckedRow>& rows,
                         const QHash<qint64, QString>& holders)
{
    const auto column = static_cast<qsizetype>(kind.ColumnNames().indexOf(kind.uniqueColumn));
    QHash<qint64, qint64> earlierRows; // value -> the sheet row that has it
    for (const CheckedRow& row : rows) {
        const QVariant& value = row.values.at(column);
        if (value.isNull())
            continue;
        const qint64 number = value.toLongLong();
        // Rows are checked in order and the first clash ends the check; a value held by a record
        // wins over one given by an earlier row.
        if (const auto holder = holders.constFind(number); holder != holders.cend()) {
            return QStringLiteral("%1第 %2 行的%3 %4 已经登记给了 %5，同一学期里%3不能重复")
                .arg(place, QString::number(row.number), kind.uniqueColumn, QString::number(number), holder.value());
        }
        if (const auto earlier = earlierRows.constFind(number); earlier != earlierRows.cend()) {
            // Example: rows 2 and 5 both give 1001, no record holding it: the error is on row 5
            // and names row 2.
            return QStringLiteral("%1第 %2 行的%3 %4 与第 %5 行的相同，同一学期里%3不能重复")
                .arg(place, QString::number(row.number), kind.uniqueColumn, QString::number(number),
                     QString::number(earlier.value()));
        }
        earlierRows.insert(number, row.number);
    }
    return {};
}

// A record of the database as the exchange's values (see ExistingRecords): numbers as read, dates
// as dates or, when they read as none, as their text.
QVariantList ValuesOf(const DbRecordset& record, const RecordKind& kind)
{
    QVariantList values;
    for (size_t c = 0; c < kind.columns.size(); ++c) {
        // Field numbers equal the kind's column numbers only because the select lists the columns
        // through ColumnsInStatement.
        const int field = static_cast<int>(c);
        if (record.IsNull(field)) {
            values << QVariant();
            continue;
        }
        switch (kind.columns[c].type) {
        case ColumnType::Integer:
        case ColumnType::Amount:
            // Integers and amounts both come as doubles, which RecordKey and CellOf accept for
            // either.
            values << record.GetDouble(field);
            break;
        case ColumnType::Date:
            if (const QDateTime date = record.GetDate(field); date.isValid())
                values << date;
            else
                values << record.GetText(field);
            break;
        case ColumnType::Text:
            values << record.GetText(field);
            break;
        }
    }
    return values;
}

// The records of a kind's table in a database file, held open while the checks read them.
class FileRecords : public ExistingRecords
{
public:
    // The session is opened by the constructor and stays open as long as the object lives.
    FileRecords(const RecordKind& kind, const QString& databasePath)
        : m_kind(kind)
        , m_session(databasePath)
    {
    }

    // The file and its table can be read; otherwise the error.
    QString Open()
    {
        // Open proves the file and the table readable by counting the rows; the count itself is
        // dropped.
        if (!m_session.IsOpen())
            return OpenFailure(m_session);
        QString error;
        if (!CountRows(m_session.Connection(), m_kind, error))
            return error;
        return {};
    }

    // Every holder: a student register is read whole in no time.
    std::optional<QHash<qint64, QString>> UniqueHolders(const QList<qint64>&, QString& error) override
    {
        // The values asked for are not used: every record's unique value is read.
        DbRecordset records;
        records.Bind(m_session.Connection());
        if (!records.Open(QStringLiteral("select %1, [班级], [姓名] from %2")
                              .arg(SqlName::Known(m_kind.uniqueColumn).InStatement(),
                                   SqlName::Known(m_kind.name).InStatement()))) {
            error = QStringLiteral("无法读取“%1”表：%2").arg(m_kind.name, m_session.Connection().LastErrorText());
            return std::nullopt;
        }
        QHash<qint64, QString> holders;
        while (!records.AtEof()) {
            if (!records.IsNull(0)) {
                // The value is read as a double and truncated to a whole number, as RecordKey does
                // with integers.
                const auto value = static_cast<qint64>(records.GetDouble(0));
                // Only the first record in stored order with a value names its holder.
                if (!holders.contains(value))
                    holders.insert(value, QStringLiteral("%1 班的%2").arg(records.GetText(1), records.GetText(2)));
            }
            // A read that fails midway leaves the record set where it was: said, not repeated.
            if (!records.MoveNext()) {
                error = QStringLiteral("无法读取“%1”表：%2").arg(m_kind.name, m_session.Connection().LastErrorText());
                return std::nullopt;
            }
        }
        records.Close();
        return holders;
    }

    bool EachRecord(const std::function<bool(const QVariantList& values)>& each, QString& error) override
    {
        DbRecordset records;
        records.Bind(m_session.Connection());
        if (!records.Open(QStringLiteral("select %1 from %2")
                              .arg(ColumnsInStatement(m_kind), SqlName::Known(m_kind.name).InStatement()))) {
            error = QStringLiteral("无法读取“%1”表：%2").arg(m_kind.name, m_session.Connection().LastErrorText());
            return false;
        }
        while (!records.AtEof()) {
            // each answering false ends the reading early, and EachRecord still answers true.
            if (!each(ValuesOf(records, m_kind)))
                break;
            if (!records.MoveNext()) {
                error = QStringLiteral("无法读取“%1”表：%2").arg(m_kind.name, m_session.Connection().LastErrorText());
                return false;
            }
        }
        records.Close();
        return true;
    }

private:
    const RecordKind& m_kind;
    DbSession m_session;
};

Cell CellOf(ColumnType type, const QVariant& value)
{
    // An empty field becomes an empty cell in every column type.
    if (!value.isValid() || value.isNull())
        return {};
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Amount:
        // A whole number becomes an integer cell and any other a number cell: 3.0 gives 3, 12.5
        // stays 12.5.
        if (const double number = value.toDouble(); number == std::trunc(number))
            return Cell::FromInteger(static_cast<qint64>(number));
        else
            return Cell::FromNumber(number);
    case ColumnType::Date:
        // Only a real date value gives a date cell; the text of a date that read as none falls
        // through to a text cell.
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
            if (const QDateTime date = value.toDateTime(); date.isValid())
                return Cell::FromDate(date);
        }
        break;
    case ColumnType::Text:
        break;
    }
    const QString text = value.toString();
    // An empty text gives an empty cell, not a text cell with nothing in it.
    return text.isEmpty() ? Cell() : Cell::FromText(text);
}

bool IsBlankRow(const Workbook::Row& row)
{
    // A row with no cells at all counts as blank.
    return std::all_of(row.begin(), row.end(), IsBlank);
}

} // namespace

qint64 SheetRows::FilledRows() const
{
    // Rows whose cells are all blank are not counted.
    return static_cast<qint64>(
        std::count_if(rows.begin(), rows.end(), [](const Workbook::Row& row) { return !IsBlankRow(row); }));
}

SheetRows PastedRows(const RecordKind& kind, const QString& text)
{
    // The fields in order are the action, the place, the place named when the width is wrong, the
    // width, the number of the first row, and the rows.
    SheetRows pasted {QStringLiteral("粘贴"), QStringLiteral("粘贴的内容"), QStringLiteral("粘贴的内容"), 0, 1, {}};
    QList<QStringList> lines = TabSeparatedText::Rows(text);
    const auto columns = static_cast<qsizetype>(kind.columns.size());
    if (!lines.isEmpty()) {
        QStringList first;
        for (const QString& caption : lines.first())
            first << caption.trimmed();
        // When the first line, trimmed and cut to its header width, equals the kind's column
        // names, it is a header: it is dropped, the width is the kind's, and rows are counted from
        // 2.
        if (first.mid(0, SheetCells::HeaderWidth(first)) == kind.ColumnNames()) {
            lines.removeFirst();
            pasted.widthPlace = QStringLiteral("粘贴内容的标题行");
            pasted.width = columns;
            pasted.firstRow = 2;
        }
    }
    qsizetype filledWidth = 0;
    for (const QStringList& line : std::as_const(lines)) {
        Workbook::Row row;
        row.reserve(static_cast<size_t>(line.size()));
        // Every pasted cell is text; RowConverter turns it into the column's type.
        for (const QString& cell : line)
            row.push_back(cell.isEmpty() ? Cell() : Cell::FromText(cell));
        // Without a header the width is measured from the filled lines; blank lines add nothing to
        // it.
        if (pasted.firstRow == 1 && !IsBlankRow(row)) {
            // A spreadsheet copies every column of the selection, empty ones too; columns past the
            // kind's that hold nothing are no columns given.
            pasted.width = std::max(pasted.width, line.size());
            // Scans from the right for the last cell that holds something.
            for (qsizetype c = line.size(); c > 0; --c) {
                if (!IsBlank(row[static_cast<size_t>(c - 1)])) {
                    filledWidth = std::max(filledWidth, c);
                    break;
                }
            }
        }
        pasted.rows.push_back(std::move(row));
    }
    // Example: a kind of 4 columns pasted with 6 copied and only 4 filled gives 4, which passes;
    // with the fifth filled it gives 5, and CheckRows refuses the paste.
    if (pasted.width > columns)
        pasted.width = std::max(filledWidth, columns);
    return pasted;
}

Result AddFailed(const QString& action, const QString& cause)
{
    // Example: action "导入" gives the ending "，没有导入任何记录。".
    return Failed(cause, QStringLiteral("，没有%1任何记录。").arg(action));
}

Result ExportFailed(const QString& cause)
{
    return Failed(cause, QStringLiteral("，没有导出。"));
}

Result CheckRows(const RecordKind& kind, SheetRows sheet, const OpenExisting& openExisting,
                 const ConfirmIdentical& confirmIdentical, CheckedRows& checked)
{
    // total counts every row given, blank ones included; WriteRows reports progress against it.
    checked = {sheet.action, sheet.place, sheet.firstRow, static_cast<qint64>(sheet.rows.size()), {}};
    const auto expected = static_cast<qsizetype>(kind.columns.size());
    // The width is checked before any row, so a sheet of the wrong width names the columns the
    // kind expects.
    if (sheet.width != expected) {
        return AddFailed(sheet.action,
                         QStringLiteral("%1有 %2 列，而“%3”有 %4 列，依次为：%5")
                             .arg(sheet.widthPlace, QString::number(sheet.width), kind.name, QString::number(expected),
                                  kind.ColumnNames().join(u'、')));
    }

    // Every row is converted and checked before anything is written, so that the question about
    // identical rows comes before the writing and a bad row anywhere leaves the table untouched.
    QString error;
    const RowConverter converter(kind, sheet.place);
    std::vector<CheckedRow>& rows = checked.rows;
    rows.reserve(sheet.rows.size());
    for (qint64 i = 0; i < checked.total; ++i) {
        const Workbook::Row& row = sheet.rows[static_cast<size_t>(i)];
        if (IsBlankRow(row))
            continue;
        // The row number as the person counts it: with firstRow 2, the first row given is row 2.
        CheckedRow converted {sheet.firstRow + i, {}};
        if (!converter.Convert(row, converted.number, converted.values, error))
            return AddFailed(sheet.action, error);
        rows.push_back(std::move(converted));
    }
    // The sheet's cells are no longer needed; a large sheet should not be held twice.
    sheet.rows = {};

    std::optional<qint64> identical;
    {
        // openExisting answers null with the error set when the records cannot be read.
        const std::unique_ptr<ExistingRecords> existing = openExisting(error);
        if (!existing)
            return AddFailed(sheet.action, error);
        // Only kinds with a unique column are checked for taken values.
        if (!kind.uniqueColumn.isEmpty()) {
            const std::optional<QHash<qint64, QString>> holders
                = existing->UniqueHolders(UniqueValues(kind, rows), error);
            if (!holders)
                return AddFailed(sheet.action, error);
            if (const QString taken = TakenUniqueValue(kind, sheet.place, rows, *holders); !taken.isEmpty())
                return AddFailed(sheet.action, taken);
        }
        // Without confirmIdentical no identical rows are counted and nothing is asked.
        if (confirmIdentical) {
            identical = CountIdentical(*existing, kind, rows, error);
            if (!identical)
                return AddFailed(sheet.action, error);
        }
    }
    // The question waits for the person: the records are not held meanwhile.
    if (identical && *identical > 0 && !confirmIdentical(*identical))
        return Cancelled();
    Result result;
    // The rows stay in checked for WriteRows; CheckRows writes nothing.
    result.outcome = Result::Done;
    return result;
}

Result WriteRows(const CheckedRows& checked, const Progress& progress, const WriteRun& write)
{
    const std::vector<CheckedRow>& rows = checked.rows;
    qint64 added = 0;
    // Rows go to write in runs of at most kProgressStep, with progress asked before each run.
    for (size_t first = 0; first < rows.size(); first += kProgressStep) {
        // Reported by the rows given, blank ones included, as the total counts them.
        const qint64 done = rows[first].number - checked.firstRow;
        // A stop asked for before a run writes nothing more of it.
        if (progress && !progress(done, checked.total))
            return Cancelled();
        const size_t count = std::min(static_cast<size_t>(kProgressStep), rows.size() - first);
        if (const QString refused = write(std::span(rows).subspan(first, count)); !refused.isEmpty())
            return AddFailed(checked.action, refused);
        added += static_cast<qint64>(count);
    }
    // A stop at this last report still cancels, after every run has been written.
    if (progress && !progress(checked.total, checked.total))
        return Cancelled();
    Result result;
    result.outcome = Result::Done;
    // rows is how many rows were written, blank ones not included.
    result.rows = added;
    return result;
}

Result AddRows(const RecordKind& kind, const QString& databasePath, SheetRows sheet, const Progress& progress,
               const ConfirmIdentical& confirmIdentical)
{
    CheckedRows checked;
    const Result checks = CheckRows(
        kind, std::move(sheet),
        [&](QString& error) -> std::unique_ptr<ExistingRecords> {
            // The check's records are opened here and released inside CheckRows, before the
            // session below opens.
            auto records = std::make_unique<FileRecords>(kind, databasePath);
            error = records->Open();
            // A records object whose opening failed is dropped and null is returned, with its
            // error already set.
            return error.isEmpty() ? std::move(records) : nullptr;
        },
        confirmIdentical, checked);
    if (checks.outcome != Result::Done)
        return checks;

    // A session of its own for the writing, opened only after the checks and the question are
    // done.
    DbSession session(databasePath);
    if (!session.IsOpen())
        return AddFailed(checked.action, OpenFailure(session));
    DbConnection& connection = session.Connection();
    // One placeholder per column, e.g. "values (?,?,?)" for three columns.
    const QString insert
        = QStringLiteral("insert into %1 (%2) values (%3)")
              .arg(SqlName::Known(kind.name).InStatement(), ColumnsInStatement(kind),
                   QStringList(static_cast<qsizetype>(kind.columns.size()), QStringLiteral("?")).join(u','));
    DbTransaction transaction(connection);
    if (!transaction.Begun()) {
        return AddFailed(checked.action,
                         QStringLiteral("无法开始%1：%2").arg(checked.action, transaction.Begun().Error()));
    }
    // Returning without a commit rolls the rows back.

    DbRecordset inserter;
    inserter.Bind(connection);
    const Result written = WriteRows(checked, progress, [&](std::span<const CheckedRow> run) -> QString {
        for (const CheckedRow& row : run) {
            // A statement that gives no rows leaves the record set closed; its outcome is the error text.
            static_cast<void>(inserter.Open(insert, row.values));
            // An empty error text means the insert went through; the first refused row ends the
            // run with its sheet row named.
            if (const QString refused = connection.LastErrorText(); !refused.isEmpty()) {
                return QStringLiteral("%1第 %2 行没能写入“%3”：%4")
                    .arg(checked.place, QString::number(row.number), kind.name, refused);
            }
        }
        return {};
    });
    // A failure or a cancel returns before the commit.
    if (written.outcome != Result::Done)
        return written;
    // Only a commit that succeeds makes the rows stay; a failed commit answers as a failed
    // addition.
    if (const Outcome committed = transaction.Commit(); !committed)
        return AddFailed(checked.action, QStringLiteral("无法保存%1的记录：%2").arg(checked.action, committed.Error()));
    return written;
}

Result ReadImportRows(const QString& workbookPath, const Workbook::ReadProgress& reading, SheetRows& rows)
{
    QString error;
    Workbook::Sheet sheet;
    bool stopped = false;
    // watched remembers whether the caller asked to stop, so a cancel can be told apart from a
    // read that failed.
    const Workbook::ReadProgress watched = [&](qint64 done, qint64 total) {
        stopped = reading && !reading(done, total);
        return !stopped;
    };
    if (!SheetCells::ReadImportSheet(workbookPath, sheet, error, watched))
        return stopped ? Cancelled() : AddFailed(kImportAction, error);
    const QString place = QStringLiteral("工作表“%1”").arg(kSheetName);
    // Row 1 of the sheet is its header, so data rows are counted from 2, and a wrong width names
    // row 1 as its place.
    rows = {kImportAction,        place, place + QStringLiteral("的第 1 行"), SheetCells::HeaderWidth(sheet.header), 2,
            std::move(sheet.rows)};
    Result result;
    result.outcome = Result::Done;
    return result;
}

Result ImportRows(const RecordKind& kind, const QString& databasePath, const QString& workbookPath,
                  const Progress& progress, const ConfirmIdentical& confirmIdentical,
                  const Workbook::ReadProgress& reading)
{
    SheetRows rows;
    // A failed or cancelled read returns its result as it is, before the database is touched.
    if (const Result read = ReadImportRows(workbookPath, reading, rows); read.outcome != Result::Done)
        return read;
    return AddRows(kind, databasePath, std::move(rows), progress, confirmIdentical);
}

Result ExportRows(const RecordKind& kind, const QString& databasePath, const QString& workbookPath,
                  const Progress& progress)
{
    // No selection: every record, in stored order.
    return ExportRows(kind, databasePath, workbookPath, progress, RowSelection {});
}

Result WriteWorkbook(const RecordKind& kind, const QString& workbookPath, qint64 total, const NextRecord& next,
                     const Progress& progress)
{
    // The .xls limit is checked before anything is written; the suffix is compared without regard
    // to case.
    if (QFileInfo(workbookPath).suffix().compare(u"xls", Qt::CaseInsensitive) == 0 && total > kXlsRowsBelowHeader) {
        return Failed(
            QStringLiteral("“%1”有 %2 条记录，而 Excel 97-2003 工作簿（.xls）的一个工作表在标题行以下最多只能放 "
                           "65,535 行，请改存为 Excel 工作簿（.xlsx）")
                .arg(kind.name, QLocale(QLocale::English).toString(total)),
            QStringLiteral("。没有导出。"));
    }

    const size_t columns = kind.columns.size();
    qint64 written = 0;
    bool cancelled = false;
    QString readError;
    QVariantList values;
    Workbook::SheetSource source;
    source.name = kSheetName;
    source.header = kind.ColumnNames();
    // Lets the workbook writer stop once the person cancelled or a record could not be read.
    source.cancelled = [&] { return cancelled || !readError.isEmpty(); };
    source.nextRow = [&](Workbook::Row& row) {
        // Progress is reported before each run of kProgressStep rows, starting with 0 done.
        if (progress && written % kProgressStep == 0 && !progress(written, total)) {
            cancelled = true;
            return false;
        }
        if (!next(values, readError))
            return false;
        // The row always has the kind's width; values.value gives an invalid QVariant for a
        // missing field, which CellOf makes an empty cell.
        row.resize(columns);
        for (size_t c = 0; c < columns; ++c)
            row[c] = CellOf(kind.columns[c].type, values.value(static_cast<qsizetype>(c)));
        ++written;
        return true;
    };
    QString error;
    const bool ok = Workbook::WriteWorkbook(workbookPath, {source}, error);
    // A cancel is reported first, then a read error, then a write error.
    if (cancelled)
        return Cancelled();
    if (!readError.isEmpty())
        return ExportFailed(readError);
    if (!ok)
        return ExportFailed(error);
    if (progress)
        progress(written, total);

    Result result;
    result.outcome = Result::Done;
    result.rows = written;
    return result;
}

Result ExportRows(const RecordKind& kind, const QString& databasePath, const QString& workbookPath,
                  const Progress& progress, const RowSelection& selection)
{
    QString error;
    DbSession session(databasePath);
    if (!session.IsOpen())
        return ExportFailed(OpenFailure(session));
    const DbConnection& connection = session.Connection();
    // Counted with the same selection as the read below, so the total the progress reports matches
    // the rows written.
    const std::optional<qint64> total = CountRows(connection, kind, error, selection);
    if (!total)
        return ExportFailed(error);

    DbRecordset reader;
    reader.Bind(connection);
    QString statement
        = QStringLiteral("select %1 from %2").arg(ColumnsInStatement(kind), SqlName::Known(kind.name).InStatement());
    if (!selection.condition.isEmpty())
        statement += QStringLiteral(" where ") + selection.condition;
    // The order is appended after the condition, as the statement requires.
    if (!selection.order.isEmpty())
        statement += QStringLiteral(" order by ") + selection.order;
    if (!reader.Open(statement, selection.values)) {
        return ExportFailed(QStringLiteral("无法读取“%1”表：%2").arg(kind.name, connection.LastErrorText()));
    }
    // The record set starts on its first record, so the first call reads without moving.
    bool first = true;
    const Result result = WriteWorkbook(
        kind, workbookPath, *total,
        [&](QVariantList& values, QString& readError) {
            // A move that fails at the end of the records is taken as the end, not as an error.
            if (!first && !reader.MoveNext() && !reader.AtEof()) {
                readError = QStringLiteral("读取“%1”表时出错：%2").arg(kind.name, connection.LastErrorText());
                return false;
            }
            first = false;
            if (reader.AtEof())
                return false;
            values = ValuesOf(reader, kind);
            return true;
        },
        progress);
    // The reader is closed after the workbook is written, whatever the outcome.
    reader.Close();
    return result;
}

} // namespace RecordExchange
