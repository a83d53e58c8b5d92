#include "RecordExchange.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "RecordKinds.h"
#include "SheetCells.h"
#include "Workbook.h"
#include "XlsxSheetParser.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

namespace RecordExchange {

namespace {

using SheetCells::DateOf;
using SheetCells::IntegerOf;
using SheetCells::IsBlank;
using SheetCells::ShownText;
using Workbook::Cell;

const QString& kSheetName = SheetCells::kImportSheet;
// Rows between two reports of progress.
constexpr qint64 kProgressStep = 256;
// Rows an Excel 97-2003 sheet holds below its header.
constexpr qint64 kXlsRowsBelowHeader = 65535;
// The tables' INTEGER columns hold 32-bit numbers.
constexpr qint64 kSmallestInteger = -2147483648LL;
constexpr qint64 kLargestInteger = 2147483647LL;

Result Failed(const QString& error)
{
    Result result;
    result.outcome = Result::Failed;
    result.error = error;
    return result;
}

Result Cancelled()
{
    Result result;
    result.outcome = Result::Cancelled;
    return result;
}

// "[班级],[姓名],..." in table order.
QString BracketedColumns(const RecordKind& kind)
{
    QStringList names;
    for (const RecordColumn& column : kind.columns)
        names << u'[' + column.name + u']';
    return names.join(u',');
}

// Turns the sheet's cells into the values of the kind's columns, or says which cell is wrong.
class RowConverter
{
public:
    explicit RowConverter(const RecordKind& kind)
        : m_kind(kind)
    {
    }

    // excelRow counts from 1, the header's row.
    bool Convert(const Workbook::Row& row, qint64 excelRow, QVariantList& values, QString& error) const
    {
        values.clear();
        const size_t columns = m_kind.columns.size();
        for (size_t c = 0; c < columns; ++c) {
            const Cell& cell = c < row.size() ? row[c] : m_empty;
            const RecordColumn& column = m_kind.columns[c];
            if (IsBlank(cell)) {
                values << QVariant();
                continue;
            }
            switch (column.type) {
            case ColumnType::Integer: {
                const std::optional<qint64> value = IntegerOf(cell);
                if (!value) {
                    error = CellError(excelRow, c, cell, QStringLiteral("不是整数"));
                    return false;
                }
                if (*value < kSmallestInteger || *value > kLargestInteger) {
                    error
                        = CellError(excelRow, c, cell, QStringLiteral("超出了整数的范围（-2147483648 到 2147483647）"));
                    return false;
                }
                values << *value;
                break;
            }
            case ColumnType::Date: {
                const std::optional<QDateTime> value = DateOf(cell);
                if (!value) {
                    error = CellError(excelRow, c, cell, QStringLiteral("不是日期"));
                    return false;
                }
                values << *value;
                break;
            }
            case ColumnType::Text:
                values << (cell.type == Cell::Text ? cell.text : ShownText(cell));
                break;
            }
        }
        // Values beyond the kind's columns would be lost without a word.
        for (size_t c = columns; c < row.size(); ++c) {
            if (!IsBlank(row[c])) {
                error
                    = QStringLiteral("工作表“%1”第 %2 行 %3 列有内容“%4”，超出了“%5”的 %6 列")
                          .arg(kSheetName, QString::number(excelRow), XlsxSheetParser::ColumnName(static_cast<int>(c)),
                               ShownText(row[c]), m_kind.name, QString::number(columns));
                return false;
            }
        }
        return true;
    }

private:
    QString CellError(qint64 excelRow, size_t column, const Cell& cell, const QString& problem) const
    {
        return QStringLiteral("工作表“%1”第 %2 行 %3 列（%4）的“%5”%6")
            .arg(kSheetName, QString::number(excelRow), XlsxSheetParser::ColumnName(static_cast<int>(column)),
                 m_kind.columns[column].name, ShownText(cell), problem);
    }

    const RecordKind& m_kind;
    const Cell m_empty;
};

bool OpenDatabase(DbConnection& connection, const QString& databasePath, QString& error)
{
    if (connection.OpenDatabaseFile(databasePath, QString(), false))
        return true;
    error = QStringLiteral("无法打开记录数据库：%1").arg(connection.LastErrorText());
    return false;
}

// The number of records of the kind, or nothing with the error set.
std::optional<qint64> CountRows(const DbConnection& connection, const RecordKind& kind, QString& error)
{
    DbRecordset counter;
    counter.Bind(connection);
    if (!counter.Open(QStringLiteral("select count(*) from [%1]").arg(kind.name))) {
        error = QStringLiteral("无法读取“%1”表：%2").arg(kind.name, connection.LastErrorText());
        return std::nullopt;
    }
    const auto rows = static_cast<qint64>(counter.GetDouble(0));
    counter.Close();
    return rows;
}

const QString kNothingImported = QStringLiteral("，没有导入任何记录。");

} // namespace

Result ImportRows(const RecordKind& kind, const QString& databasePath, const QString& workbookPath,
                  const Progress& progress, const Workbook::ReadProgress& reading)
{
    QString error;
    Workbook::Sheet sheet;
    bool stopped = false;
    const Workbook::ReadProgress watched = [&](qint64 done, qint64 total) {
        stopped = reading && !reading(done, total);
        return !stopped;
    };
    if (!SheetCells::ReadImportSheet(workbookPath, sheet, error, watched))
        return stopped ? Cancelled() : Failed(error + kNothingImported);

    const qsizetype width = SheetCells::HeaderWidth(sheet.header);
    const auto expected = static_cast<qsizetype>(kind.columns.size());
    if (width != expected) {
        return Failed(QStringLiteral("工作表“Sheet1”的第 1 行有 %1 列，而“%2”有 %3 列，依次为：%4%5")
                          .arg(QString::number(width), kind.name, QString::number(expected),
                               kind.ColumnNames().join(u'、'), kNothingImported));
    }

    DbConnection connection;
    if (!OpenDatabase(connection, databasePath, error))
        return Failed(error + kNothingImported);
    if (!CountRows(connection, kind, error))
        return Failed(error + kNothingImported);

    const QString insert
        = QStringLiteral("insert into [%1] (%2) values (%3)")
              .arg(kind.name, BracketedColumns(kind),
                   QStringList(static_cast<qsizetype>(kind.columns.size()), QStringLiteral("?")).join(u','));
    if (connection.BeginTransaction() == 0)
        return Failed(QStringLiteral("无法开始导入：%1").arg(connection.LastErrorText()) + kNothingImported);
    auto abandon = [&](Result result) {
        connection.RollbackTransaction();
        return result;
    };

    DbRecordset inserter;
    inserter.Bind(connection);
    const RowConverter converter(kind);
    const auto total = static_cast<qint64>(sheet.rows.size());
    QVariantList values;
    qint64 imported = 0;
    for (qint64 i = 0; i < total; ++i) {
        if (progress && i % kProgressStep == 0 && !progress(i, total))
            return abandon(Cancelled());
        const Workbook::Row& row = sheet.rows[static_cast<size_t>(i)];
        if (std::all_of(row.begin(), row.end(), IsBlank))
            continue;
        const qint64 excelRow = i + 2;
        if (!converter.Convert(row, excelRow, values, error))
            return abandon(Failed(error + kNothingImported));
        // A statement that gives no rows leaves the record set closed; its outcome is the error text.
        inserter.Open(insert, values);
        if (const QString refused = connection.LastErrorText(); !refused.isEmpty()) {
            return abandon(Failed(QStringLiteral("工作表“Sheet1”第 %1 行没能写入“%2”：%3")
                                      .arg(QString::number(excelRow), kind.name, refused)
                                  + kNothingImported));
        }
        ++imported;
    }
    if (progress && !progress(total, total))
        return abandon(Cancelled());
    if (!connection.CommitTransaction())
        return abandon(
            Failed(QStringLiteral("无法保存导入的记录：%1").arg(connection.LastErrorText()) + kNothingImported));

    Result result;
    result.outcome = Result::Done;
    result.rows = imported;
    return result;
}

Result ExportRows(const RecordKind& kind, const QString& databasePath, const QString& workbookPath,
                  const Progress& progress)
{
    QString error;
    DbConnection connection;
    if (!OpenDatabase(connection, databasePath, error))
        return Failed(error + QStringLiteral("，没有导出。"));
    const std::optional<qint64> total = CountRows(connection, kind, error);
    if (!total)
        return Failed(error + QStringLiteral("，没有导出。"));
    if (QFileInfo(workbookPath).suffix().compare(u"xls", Qt::CaseInsensitive) == 0 && *total > kXlsRowsBelowHeader) {
        return Failed(
            QStringLiteral("“%1”有 %2 条记录，而 Excel 97-2003 工作簿（.xls）的一个工作表在标题行以下最多只能放 "
                           "65,535 行，没有导出。请改存为 Excel 工作簿（.xlsx）。")
                .arg(kind.name, QLocale(QLocale::English).toString(*total)));
    }

    DbRecordset reader;
    reader.Bind(connection);
    if (!reader.Open(QStringLiteral("select %1 from [%2]").arg(BracketedColumns(kind), kind.name))) {
        return Failed(QStringLiteral("无法读取“%1”表：%2，没有导出。").arg(kind.name, connection.LastErrorText()));
    }

    const int columns = static_cast<int>(kind.columns.size());
    qint64 written = 0;
    bool cancelled = false;
    QString readError;
    Workbook::SheetSource source;
    source.name = kSheetName;
    source.header = kind.ColumnNames();
    source.cancelled = [&] { return cancelled || !readError.isEmpty(); };
    source.nextRow = [&](Workbook::Row& row) {
        if (progress && written % kProgressStep == 0 && !progress(written, *total)) {
            cancelled = true;
            return false;
        }
        if (reader.AtEof())
            return false;
        row.resize(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            Cell& cell = row[static_cast<size_t>(c)];
            switch (kind.columns[static_cast<size_t>(c)].type) {
            case ColumnType::Integer:
                if (reader.IsNull(c))
                    break;
                if (const double number = reader.GetDouble(c); number == std::trunc(number))
                    cell = Cell::FromInteger(static_cast<qint64>(number));
                else
                    cell = Cell::FromNumber(number);
                break;
            case ColumnType::Date:
                if (const QDateTime date = reader.GetDate(c); date.isValid()) {
                    cell = Cell::FromDate(date);
                } else if (const QString text = reader.GetText(c); !text.isEmpty()) {
                    cell = Cell::FromText(text);
                }
                break;
            case ColumnType::Text:
                if (QString text = reader.GetText(c); !text.isEmpty())
                    cell = Cell::FromText(text);
                break;
            }
        }
        ++written;
        if (!reader.MoveNext() && !reader.AtEof()) {
            readError = QStringLiteral("读取“%1”表时出错：%2，没有导出。").arg(kind.name, connection.LastErrorText());
            return false;
        }
        return true;
    };
    const bool ok = Workbook::WriteWorkbook(workbookPath, {source}, error);
    reader.Close();
    if (cancelled)
        return Cancelled();
    if (!readError.isEmpty())
        return Failed(readError);
    if (!ok)
        return Failed(error + QStringLiteral("，没有导出。"));
    if (progress)
        progress(written, *total);

    Result result;
    result.outcome = Result::Done;
    result.rows = written;
    return result;
}

} // namespace RecordExchange
