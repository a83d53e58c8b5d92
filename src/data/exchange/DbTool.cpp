/*
 * Moves data between the database file and workbooks, and also lists tables, renames them and
 * creates files. Imports read the import sheet through SheetCells and turn each cell into a value
 * of its column's kind with CellValue. InsertRows then inserts the rows one by one inside a
 * session transaction, and the first refused cell or row ends the import with its error. Export
 * opens one TableReader per table and gives the workbook writer callbacks that pull rows on
 * demand, so the readers must stay alive until WriteWorkbook returns. RenameTable works on the
 * engine directly, because the date triggers carry the table's name and must be rebuilt along with
 * it.
 */
#include "DbTool.h"

#include "BuildDatabaseFile.h"
#include "ConnectionString.h"
#include "DatabaseSession.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "DbSession.h"
#include "DbTransaction.h"
#include "FileServices.h"
#include "SheetCells.h"
#include "SqlName.h"
#include "StatementTranslator.h"
#include "Workbook.h"
#include "XlsxSheetParser.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

// The codec macro is defined before the cipher header is included, so the header's codec
// declarations are visible.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

using SheetCells::kImportSheet;
using StatementTranslator::Quote;
using Workbook::Cell;

// Suffix added to every import error.
const QString kNothingImported = QStringLiteral("，没有导入任何记录。");
const QString kNotExported = QStringLiteral("，没有导出。");

using namespace FieldTypeCode;

// What a column holds, as far as a workbook cell is concerned.
enum class ValueKind
{
    Integer,
    Number,
    Date,
    Text,
    Binary,
};

// Groups a field type code by how its cells are read and written. YES/NO counts as Integer, and
// every code not listed, text and memo included, is treated as Text.
ValueKind KindOfField(int typeCode)
{
    switch (typeCode) {
    case kSmallInt:
    case kInteger:
    case kBoolean:
    case kUnsignedTinyInt:
        return ValueKind::Integer;
    case kSingle:
    case kDouble:
    case kCurrency:
    case kNumeric:
        return ValueKind::Number;
    case kDate:
        return ValueKind::Date;
    case kLongVarBinary:
        return ValueKind::Binary;
    default:
        return ValueKind::Text;
    }
}

struct Column
{
    QString name;
    ValueKind kind = ValueKind::Text;
};

// Names go into statements as checked names; what says which kind of name it is ("表", "列").
bool CheckName(const QString& name, const QString& what, QString& error)
{
    // On refusal, error becomes what followed by the reason. On acceptance, error is left as it
    // was.
    const Result<SqlName> checked = SqlName::Checked(name);
    if (!checked)
        error = what + checked.Error();
    return checked.Ok();
}

// Uses one "?" per column and no column list, so the values must follow the table's column order.
// With three columns it gives insert into T values (?,?,?).
QString InsertStatement(const QString& table, qsizetype columns)
{
    return QStringLiteral("insert into %1 values (%2)")
        .arg(SqlName::Known(table).InStatement(), QStringList(columns, QStringLiteral("?")).join(u','));
}

// The rows an engine query gives, each as its columns' texts; nothing with the session's error
// set when the engine refuses it.
std::optional<std::vector<QStringList>> EngineRows(DatabaseSession& session, const QString& sql,
                                                   const QVariantList& values)
{
    // Every column is read as text, and a NULL comes back as an empty string. Stepping stops at
    // the first result that is not a row, and the statement is finalized here.
    sqlite3_stmt* statement = session.Prepare(sql, values);
    if (!statement)
        return std::nullopt;
    std::vector<QStringList> rows;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < columns; ++c) {
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                     sqlite3_column_bytes(statement, c));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

// The name a user table is stored under, matched as the engine matches table names (without
// regard to the case of Latin letters); empty when there is no such table.
QString StoredTableName(DatabaseSession& session, const QString& table)
{
    // COLLATE NOCASE lets orders match ORDERS. A stored name that starts with MSys or sqlite_
    // counts as absent.
    const auto rows = EngineRows(
        session, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        {table});
    if (!rows || rows->empty())
        return {};
    const QString stored = rows->front().value(0);
    if (stored.startsWith(u"MSys") || stored.startsWith(u"sqlite_"))
        return {};
    return stored;
}

// The table's columns that the engine keeps as dates (their declared type DATE or DATETIME).
std::optional<QStringList> DateColumns(DatabaseSession& session, const QString& table)
{
    // The statement is only prepared, never stepped, because the declared types come from the
    // prepared statement.
    sqlite3_stmt* statement = session.Prepare(QStringLiteral("SELECT * FROM %1").arg(Quote(table)), {});
    if (!statement)
        return std::nullopt;
    QStringList columns;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        QString declared = QString::fromUtf8(sqlite3_column_decltype(statement, c)).toUpper();
        // Cuts the type at "(" so DATETIME(3) compares as DATETIME. With no "(", indexOf gives -1
        // and left keeps the whole text.
        declared = declared.left(declared.indexOf(u'(')).trimmed();
        if (declared == u"DATE" || declared == u"DATETIME")
            columns << QString::fromUtf8(sqlite3_column_name(statement, c));
    }
    sqlite3_finalize(statement);
    return columns;
}

// excelRow is the sheet's own row number. The zero-based column index is turned into the sheet's
// column name by XlsxSheetParser::ColumnName.
QString CellError(qint64 excelRow, size_t column, const QString& columnName, const Cell& cell, const QString& problem)
{
    return QStringLiteral("工作表“%1”第 %2 行 %3 列（%4）的“%5”%6")
        .arg(kImportSheet, QString::number(excelRow), XlsxSheetParser::ColumnName(static_cast<int>(column)), columnName,
             SheetCells::ShownText(cell), problem);
}

// The value of a cell for a column of the given kind, or false with the error naming the cell.
// Only an empty cell leaves a text column empty: blanks are text (a timetable keeps "   ").
bool CellValue(const Cell& cell, const Column& column, size_t index, qint64 excelRow, QVariant& value, QString& error)
{
    value = QVariant();
    // A text column treats only a truly empty cell as null. Other kinds also treat cells that
    // IsBlank reports as null.
    const bool empty = column.kind == ValueKind::Text ? cell.type == Cell::Empty : SheetCells::IsBlank(cell);
    if (empty)
        return true;
    switch (column.kind) {
    case ValueKind::Integer:
        if (const std::optional<qint64> integer = SheetCells::IntegerOf(cell)) {
            value = *integer;
            return true;
        }
        error = CellError(excelRow, index, column.name, cell, QStringLiteral("不是整数"));
        return false;
    case ValueKind::Number: {
        // Integer and number cells pass directly. Text is trimmed and parsed in the C locale, so "
        // 3.5 " gives 3.5 and "3,5" is refused. Infinities, NaN and cells of any other type are
        // refused.
        bool ok = cell.type == Cell::Integer || cell.type == Cell::Number;
        double number = cell.type == Cell::Integer ? static_cast<double>(cell.integer) : cell.number;
        if (cell.type == Cell::Text)
            number = QLocale::c().toDouble(cell.text.trimmed(), &ok);
        if (ok && std::isfinite(number)) {
            value = number;
            return true;
        }
        error = CellError(excelRow, index, column.name, cell, QStringLiteral("不是数字"));
        return false;
    }
    case ValueKind::Date:
        if (const std::optional<QDateTime> date = SheetCells::DateOf(cell)) {
            value = *date;
            return true;
        }
        error = CellError(excelRow, index, column.name, cell, QStringLiteral("不是日期"));
        return false;
    case ValueKind::Text:
        // Text cells keep their exact text, while other cells use the text the sheet shows for
        // them.
        value = cell.type == Cell::Text ? cell.text : SheetCells::ShownText(cell);
        return true;
    case ValueKind::Binary:
        error = CellError(excelRow, index, column.name, cell, QStringLiteral("不能写入二进制字段"));
        return false;
    }
    return false;
}

bool IsEmptyRow(const Workbook::Row& row)
{
    return std::all_of(row.begin(), row.end(), [](const Cell& cell) { return cell.type == Cell::Empty; });
}

// Appends the sheet's rows to the table, column by column in order, on a connection inside a
// transaction. Rows whose cells are all empty are left out.
bool InsertRows(DbConnection& connection, const QString& table, const std::vector<Column>& columns,
                const Workbook::Sheet& sheet, QString& error)
{
    // One insert statement, sized to the column count, is reused for every row.
    const QString insert = InsertStatement(table, static_cast<qsizetype>(columns.size()));
    DbRecordset inserter;
    inserter.Bind(connection);
    const Cell empty;
    QVariantList values;
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        const Workbook::Row& row = sheet.rows[i];
        if (IsEmptyRow(row))
            continue;
        // Rows are counted from the one after the header, so index 0 is sheet row 2.
        const auto excelRow = static_cast<qint64>(i) + 2;
        values.clear();
        for (size_t c = 0; c < columns.size(); ++c) {
            QVariant value;
            // A row shorter than the header is padded with empty cells, which become NULL.
            if (!CellValue(c < row.size() ? row[c] : empty, columns[c], c, excelRow, value, error))
                return false;
            values << value;
        }
        // A value beyond the named columns would be lost without a word.
        for (size_t c = columns.size(); c < row.size(); ++c) {
            if (row[c].type != Cell::Empty) {
                error = QStringLiteral("工作表“%1”第 %2 行 %3 列有内容“%4”，而第 1 行只有 %5 列")
                            .arg(kImportSheet, QString::number(excelRow),
                                 XlsxSheetParser::ColumnName(static_cast<int>(c)), SheetCells::ShownText(row[c]),
                                 QString::number(columns.size()));
                return false;
            }
        }
        // A statement that gives no rows leaves the record set closed; its outcome is the error text.
        static_cast<void>(inserter.Open(insert, values));
        // The error text is read right after each insert, so each refusal is reported with its own
        // sheet row number.
        if (const QString refused = connection.LastErrorText(); !refused.isEmpty()) {
            error = QStringLiteral("工作表“%1”第 %2 行没能写入“%3”：%4")
                        .arg(kImportSheet, QString::number(excelRow), table, refused);
            return false;
        }
    }
    return true;
}

// The column type a new table gives the sheet's column: INTEGER when every value is a whole
// number that fits, DOUBLE when every value is a number, DATE when every value is a date, else
// text (MEMO beyond 255 characters). A column without values is text.
QString InferredType(const Workbook::Sheet& sheet, size_t column, ValueKind& kind)
{
    // Each flag survives only if every non-empty cell passes its test. integers needs a whole
    // number in the 32-bit range, so 3.0 counts, while 3.5 or 3e10 drop the column to DOUBLE. Any
    // text cell clears numbers, so a column mixing numbers and text becomes text.
    bool any = false, integers = true, numbers = true, dates = true;
    qsizetype longest = 0;
    for (const Workbook::Row& row : sheet.rows) {
        if (column >= row.size() || row[column].type == Cell::Empty)
            continue;
        const Cell& cell = row[column];
        any = true;
        const bool number = cell.type == Cell::Integer || cell.type == Cell::Number;
        const double value = cell.type == Cell::Integer ? static_cast<double>(cell.integer) : cell.number;
        integers = integers && number && value == std::trunc(value) && value >= -2147483648.0 && value <= 2147483647.0;
        numbers = numbers && number;
        dates = dates && cell.type == Cell::Date && cell.date.isValid();
        longest = std::max(longest, SheetCells::ShownText(cell).size());
    }
    kind = ValueKind::Text;
    if (any && integers) {
        kind = ValueKind::Integer;
        return QStringLiteral("INTEGER");
    }
    if (any && numbers) {
        kind = ValueKind::Number;
        return QStringLiteral("DOUBLE");
    }
    if (any && dates) {
        kind = ValueKind::Date;
        return QStringLiteral("DATE");
    }
    // The length of the shown text decides the type: a cell of 256 characters or more makes the
    // column MEMO.
    return longest > 255 ? QStringLiteral("MEMO") : QStringLiteral("TEXT");
}

// The columns of a new table from the sheet's first row; an unnamed column within it is named
// as the sheet driver names it (F and its number).
bool ColumnsFromHeader(const Workbook::Sheet& sheet, std::vector<Column>& columns, QStringList& definitions,
                       QString& error)
{
    // The header width sets the column count. A data cell further to the right is refused later by
    // InsertRows.
    const qsizetype width = SheetCells::HeaderWidth(sheet.header);
    if (width == 0) {
        error = QStringLiteral("工作表“%1”的第 1 行没有列名").arg(kImportSheet);
        return false;
    }
    QStringList names;
    for (qsizetype c = 0; c < width; ++c) {
        QString name = sheet.header[c].trimmed();
        // An empty header cell at zero-based index 2 is named F3.
        if (name.isEmpty())
            name = u'F' + QString::number(c + 1);
        if (!CheckName(name, QStringLiteral("列"), error))
            return false;
        // Duplicates are found without regard to case, the way the engine matches names, so Name
        // and NAME clash.
        if (names.contains(name, Qt::CaseInsensitive)) {
            error = QStringLiteral("工作表“%1”的第 1 行有两列都叫“%2”").arg(kImportSheet, name);
            return false;
        }
        names << name;
        Column column;
        column.name = name;
        const QString type = InferredType(sheet, static_cast<size_t>(c), column.kind);
        columns.push_back(column);
        definitions << SqlName::Known(name).InStatement() + u' ' + type;
    }
    return true;
}

// The reason a session did not open, as the exchanges say it.
QString OpenFailure(const DbSession& session)
{
    return QStringLiteral("无法打开数据库：%1").arg(session.Opened().Error());
}

// One table being written to a workbook sheet: its open record set and its columns' kinds.
class TableReader
{
public:
    bool Open(const DbConnection& connection, const QString& table, QString& error)
    {
        m_table = table;
        m_reader.Bind(connection);
        // The select runs once, and its record set stays open as the row stream for the export.
        if (!m_reader.Open(QStringLiteral("select * from %1").arg(SqlName::Known(table).InStatement()))) {
            error = QStringLiteral("无法读取“%1”表：%2").arg(table, connection.LastErrorText());
            return false;
        }
        // The connection is kept so that a read error found later can report the connection's last
        // error text.
        m_connection = connection;
        for (int c = 0; c < m_reader.FieldCount(); ++c) {
            m_header << m_reader.FieldName(c);
            m_kinds.push_back(KindOfField(m_reader.FieldType(c)));
            // A binary field refuses the whole export before anything is written.
            if (m_kinds.back() == ValueKind::Binary) {
                error = QStringLiteral("“%1”表的字段“%2”是二进制数据，不能写入工作簿").arg(table, m_header.back());
                return false;
            }
        }
        return true;
    }

    // The callbacks capture this, so the reader must outlive the workbook write.
    Workbook::SheetSource Source()
    {
        Workbook::SheetSource source;
        source.name = m_table;
        source.header = m_header;
        source.nextRow = [this](Workbook::Row& row) { return NextRow(row); };
        // Once a read has failed, cancelled reports true, so the writer can stop.
        source.cancelled = [this] { return !m_readError.isEmpty(); };
        return source;
    }

    const QString& ReadError() const { return m_readError; }

private:
    // Fills row with one cell per field from the current record, then moves to the next record.
    // Returns false at the end, or on a read error, which it keeps in m_readError.
    bool NextRow(Workbook::Row& row)
    {
        if (m_reader.AtEof())
            return false;
        row.assign(m_kinds.size(), Cell());
        for (size_t c = 0; c < m_kinds.size(); ++c) {
            const int field = static_cast<int>(c);
            if (m_reader.IsNull(field))
                continue;
            Cell& cell = row[c];
            switch (m_kinds[c]) {
            case ValueKind::Integer:
                // Integer fields are read as doubles. A whole value becomes an integer cell, and
                // any other value a number cell.
                if (const double number = m_reader.GetDouble(field); number == std::trunc(number))
                    cell = Cell::FromInteger(static_cast<qint64>(number));
                else
                    cell = Cell::FromNumber(number);
                break;
            case ValueKind::Number:
                cell = Cell::FromNumber(m_reader.GetDouble(field));
                break;
            case ValueKind::Date:
                // A value that cannot be read as a date falls back to its text, so unusual stored
                // values still reach the sheet.
                if (const QDateTime date = m_reader.GetDate(field); date.isValid())
                    cell = Cell::FromDate(date);
                else if (const QString text = m_reader.GetText(field); !text.isEmpty())
                    cell = Cell::FromText(text);
                break;
            case ValueKind::Text:
            case ValueKind::Binary:
                // Empty text gives an empty cell, so an empty string and NULL look the same in the
                // workbook.
                if (const QString text = m_reader.GetText(field); !text.isEmpty())
                    cell = Cell::FromText(text);
                break;
            }
        }
        // MoveNext failing at the end of the rows is normal; failing anywhere else is a read
        // error.
        if (!m_reader.MoveNext() && !m_reader.AtEof()) {
            m_readError = QStringLiteral("读取“%1”表时出错：%2").arg(m_table, m_connection.LastErrorText());
            return false;
        }
        return true;
    }

    QString m_table;
    DbConnection m_connection;
    DbRecordset m_reader;
    QStringList m_header;
    std::vector<ValueKind> m_kinds;
    QString m_readError;
};

} // namespace

QStringList DbTool::ListTables(const QString& databasePath, const QString& password, bool withPassword) const
{
    QStringList tables;
    // The success flag of FileServices::ListTables is ignored, so the caller sees only the list.
    FileServices::ListTables(databasePath, password, withPassword, tables);
    return tables;
}

bool DbTool::TableExists(const QString& databasePath, const QString& password, const QString& table) const
{
    // Names are compared exactly, case included, against the list read with the password.
    return ListTables(databasePath, password, true).contains(table);
}

// Checks the name, reads the sheet and works out the columns before opening the database, so these
// mistakes are reported before the file is touched. A missing database file is created first.
bool DbTool::ImportSheetAsTable(const QString& workbookPath, const QString& databasePath, const QString& password,
                                const QString& table, QString& error) const
{
    error.clear();
    Workbook::Sheet sheet;
    std::vector<Column> columns;
    QStringList definitions;
    if (!CheckName(table, QStringLiteral("表"), error) || !SheetCells::ReadImportSheet(workbookPath, sheet, error)
        || !ColumnsFromHeader(sheet, columns, definitions, error)) {
        error += kNothingImported;
        return false;
    }
    if (!QFileInfo::exists(databasePath) && !CreateDatabase(databasePath, password, error)) {
        error += kNothingImported;
        return false;
    }
    DbSession session(databasePath, password);
    if (!session.IsOpen()) {
        error = OpenFailure(session) + kNothingImported;
        return false;
    }
    DbConnection& connection = session.Connection();
    // The old table goes only together with the new one's arrival.
    const Outcome done = session.InTransaction([&]() -> Outcome {
        // The table is looked up without regard to case, so importing as orders replaces an
        // existing Orders.
        const QString stored = StoredTableName(*connection.ComObject(), table);
        // The stored name matches the checked one but for the case of its letters.
        if (!stored.isEmpty()
            && !connection.Execute(QStringLiteral("drop table %1").arg(SqlName::Known(stored).InStatement()))) {
            return Failure {QStringLiteral("无法删除原有的“%1”表：%2").arg(stored, connection.LastErrorText())};
        }
        // The new table takes the name as the caller gave it, not the old stored spelling.
        const QString create
            = QStringLiteral("create table %1 (%2)").arg(SqlName::Known(table).InStatement(), definitions.join(u", "));
        if (!connection.Execute(create))
            return Failure {QStringLiteral("无法建立“%1”表：%2").arg(table, connection.LastErrorText())};
        // InsertRows has already set error, and it becomes the failure's message.
        if (!InsertRows(connection, table, columns, sheet, error))
            return Failure {error};
        return {};
    });
    if (!done)
        error = done.Error() + kNothingImported;
    return done.Ok();
}

// Appends the sheet to an existing table. The table's fields, in order, decide each column's kind,
// and the header must have exactly as many columns as the table has fields. Header names are never
// compared with field names.
bool DbTool::ImportSheetIntoTable(const QString& workbookPath, const QString& databasePath, const QString& password,
                                  const QString& table, QString& error) const
{
    error.clear();
    Workbook::Sheet sheet;
    if (!CheckName(table, QStringLiteral("表"), error) || !SheetCells::ReadImportSheet(workbookPath, sheet, error)) {
        error += kNothingImported;
        return false;
    }
    DbSession session(databasePath, password);
    if (!session.IsOpen()) {
        error = OpenFailure(session) + kNothingImported;
        return false;
    }
    DbConnection& connection = session.Connection();
    std::vector<Column> columns;
    QStringList names;
    {
        // This record set is used only to learn the fields, and it goes out of scope before the
        // transaction starts.
        DbRecordset fields;
        fields.Bind(connection);
        if (!fields.Open(QStringLiteral("select * from %1").arg(SqlName::Known(table).InStatement()))) {
            error = QStringLiteral("无法读取“%1”表：%2").arg(table, connection.LastErrorText()) + kNothingImported;
            return false;
        }
        for (int c = 0; c < fields.FieldCount(); ++c) {
            columns.push_back({fields.FieldName(c), KindOfField(fields.FieldType(c))});
            names << columns.back().name;
        }
    }
    const qsizetype width = SheetCells::HeaderWidth(sheet.header);
    // For a header of 3 columns and a table of 4 fields, nothing is inserted, and the message
    // lists the table's fields in order.
    if (width != static_cast<qsizetype>(columns.size())) {
        error
            = QStringLiteral("工作表“%1”的第 1 行有 %2 列，而“%3”有 %4 列，依次为：%5")
                  .arg(kImportSheet, QString::number(width), table, QString::number(columns.size()), names.join(u'、'))
            + kNothingImported;
        return false;
    }
    const Outcome done = session.InTransaction([&]() -> Outcome {
        if (!InsertRows(connection, table, columns, sheet, error))
            return Failure {error};
        return {};
    });
    if (!done)
        error = done.Error() + kNothingImported;
    return done.Ok();
}

bool DbTool::ExportTables(const QString& databasePath, const QString& password, const QString& workbookPath,
                          const QStringList& leaveOut, QString& error) const
{
    error.clear();
    QStringList tables;
    // Any error from ListTables is wrapped with context before it is returned.
    if (!FileServices::ListTables(databasePath, password, true, tables, &error)) {
        error = QStringLiteral("无法读取数据库的表：%1").arg(error) + kNotExported;
        return false;
    }
    // leaveOut matches table names exactly, case included.
    tables.removeIf([&](const QString& table) { return leaveOut.contains(table); });
    // Every name is checked before any table is opened, so one bad name means no workbook is
    // written.
    for (const QString& table : tables) {
        if (!CheckName(table, QStringLiteral("表"), error)) {
            error += kNotExported;
            return false;
        }
    }

    DbSession session(databasePath, password);
    if (!session.IsOpen()) {
        error = OpenFailure(session) + kNotExported;
        return false;
    }
    const DbConnection& connection = session.Connection();
    std::vector<std::unique_ptr<TableReader>> readers;
    std::vector<Workbook::SheetSource> sheets;
    for (const QString& table : tables) {
        // Readers live on the heap so that the this pointer each Source captures stays valid as
        // the vector grows.
        readers.push_back(std::make_unique<TableReader>());
        if (!readers.back()->Open(connection, table, error)) {
            error += kNotExported;
            return false;
        }
        sheets.push_back(readers.back()->Source());
    }
    // Rows are read during this call, through each reader's nextRow.
    const bool written = Workbook::WriteWorkbook(workbookPath, sheets, error);
    // A read error replaces the writer's own message and makes the result false, even when the
    // writer returned true.
    for (const auto& reader : readers) {
        if (!reader->ReadError().isEmpty()) {
            error = reader->ReadError() + kNotExported;
            return false;
        }
    }
    if (!written)
        error += kNotExported;
    return written;
}

// Returns -2 when the file cannot be opened and -1 when no table matches oldName. Returns 0 when
// the rename is refused or fails, and 1 on success or when newName already equals the stored name.
int DbTool::RenameTable(const QString& databasePath, const QString& password, bool withPassword, const QString& oldName,
                        const QString& newName) const
{
    DbConnection connection;
    const QString connectionString = ConnectionString::ForCatalog(databasePath, password, withPassword);
    if (connectionString.isEmpty() || !connection.OpenWithConnectionString(connectionString))
        return -2;
    DatabaseSession& session = *connection.ComObject();
    const QString stored = StoredTableName(session, oldName);
    if (stored.isEmpty())
        return -1;
    // The comparison is exact, case included, so a change of case alone goes on to the two-step
    // rename below.
    if (newName == stored)
        return 1;
    QString ignored;
    // A refused name gives 0, and the reason is dropped.
    if (!CheckName(newName, QStringLiteral("表"), ignored))
        return 0;
    // Any table, view or index under the new name, ignoring case, blocks the rename, except this
    // table itself. So renaming Orders to ORDERS is not blocked by its own name.
    const auto taken = EngineRows(session,
                                  QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view', "
                                                 "'index') AND name = ? COLLATE NOCASE AND name <> ?"),
                                  {newName, stored});
    if (!taken || !taken->empty())
        return 0;
    const std::optional<QStringList> dateColumns = DateColumns(session, stored);
    const auto triggers = EngineRows(
        session, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?"), {stored});
    if (!dateColumns || !triggers)
        return 0;

    // The date triggers carry the table's name in their names and bodies: they are made anew for
    // the new name, all in one transaction with the rename.
    QStringList statements;
    // Only the triggers named with the "date:" prefix are dropped; other triggers on the table are
    // left in place.
    for (const QStringList& trigger : *triggers) {
        if (trigger.value(0).startsWith(u"date:"))
            statements << QStringLiteral("DROP TRIGGER %1").arg(Quote(trigger.value(0)));
    }
    // The engine refuses a rename that changes only the case of letters: it goes by way of a
    // name no table has.
    if (newName.compare(stored, Qt::CaseInsensitive) == 0) {
        // For Orders to ORDERS the steps are Orders to "Orders (renaming)", and then to ORDERS.
        const QString passing = QStringLiteral("%1 (renaming)").arg(stored);
        statements << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quote(stored), Quote(passing));
        statements << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quote(passing), Quote(newName));
    } else {
        statements << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quote(stored), Quote(newName));
    }
    // New date triggers are made for every DATE or DATETIME column, whether or not the old table
    // had them.
    for (const QString& column : *dateColumns)
        statements << StatementTranslator::DateColumnTriggers(newName, column);

    DbTransaction transaction(connection);
    if (!transaction.Begun())
        return 0;
    for (const QString& statement : statements) {
        // The guard rolls back every statement before this one as it goes.
        if (!session.RunEngine(statement, {}))
            return 0;
    }
    // Nothing is kept unless the commit succeeds.
    return transaction.Commit() ? 1 : 0;
}

// Refuses a path that already exists. ConnectionString::ForDatabase is used here only to check the
// extension, and BuildDatabaseFile makes the file with a callback that adds nothing.
bool DbTool::CreateDatabase(const QString& databasePath, const QString& password, QString& error) const
{
    error.clear();
    if (QFileInfo::exists(databasePath)) {
        error = QStringLiteral("“%1”已经存在，没有改动").arg(databasePath);
        return false;
    }
    const QString connectionString = ConnectionString::ForDatabase(databasePath, QString(), false);
    if (connectionString.isEmpty()) {
        error = QStringLiteral("“%1”不是数据库文件的扩展名（应为 mdb 或 accdb）").arg(databasePath);
        return false;
    }
    // A new empty file, keyed as the password statement keys a file.
    const Outcome built = BuildDatabaseFile(databasePath, password, [](DbConnection&) { return Outcome(); });
    error = built.Error();
    return built.Ok();
}
