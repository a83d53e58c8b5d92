/*
 * Streams Workbook sheet sources into an .xlsx file through libxlsxwriter's constant-memory mode.
 * XlsxWriter::Write checks the target folder and creates a hidden part file beside the target. It
 * opens a libxlsxwriter workbook on that file with two shared date formats and hands each sheet to
 * a SheetWriter. SheetWriter writes the header into row 0, then pulls rows from the source's
 * nextRow one at a time and turns each Workbook::Cell into a string or number cell. Text goes
 * through the same _xHHHH_ escaping that XlsxSheetParser::DecodeText undoes. The target is only
 * replaced through ReplaceTarget, after workbook_close reports success.
 */
#include "XlsxWriter.h"

#include "DateText.h"
#include "HiddenPartFile.h"
#include "XlsxSheetParser.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// These are the largest row and column counts libxlsxwriter accepts. Row 0 holds the header, so a
// sheet can have at most kMaxRows - 1 data rows.
constexpr qint64 kMaxRows = LXW_ROW_MAX;
constexpr qint64 kMaxColumns = LXW_COL_MAX;
// This value is only quoted in the message for LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED; the library
// itself enforces the limit.
constexpr int kMaxTextLength = 32767; // characters in one cell
// Integers at or beyond this magnitude may not survive the conversion to double: 2^53 + 1 would
// become 2^53.
constexpr double kLargestExactInteger = 9007199254740992.0; // 2^53

// This deleter frees the workbook on every early return from XlsxWriter::Write. The pointer is
// released before workbook_close, which frees the workbook itself.
struct WorkbookFree
{
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookPointer = std::unique_ptr<lxw_workbook, WorkbookFree>;

bool IsHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// These are the characters EscapeText writes as _xHHHH_: C0 controls other than tab and line feed
// (a carriage return included), and the two noncharacters U+FFFE and U+FFFF.
bool NeedsEscape(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n') || u == 0xfffe || u == 0xffff;
}

// XML cannot hold most control characters, and parsers turn a carriage return into a line
// feed; Excel writes such characters as "_xHHHH_", and a literal "_x0041_" then needs its
// underscore escaped in turn. The reader undoes both.
QString EscapeText(const QString& text)
{
    // Fast path: text with no such character and no underscore is returned as is.
    bool plain = true;
    for (const QChar c : text) {
        if (NeedsEscape(c) || c == u'_') {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    QString escaped;
    escaped.reserve(text.size() + 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // An underscore opens a literal escape only when it is followed by x, four hex digits and
        // another underscore. For "_x0041_" the underscore becomes "_x005F_", while a lone "_" or
        // "_x41_" is kept as it is.
        const bool literalEscape = c == u'_' && i + 6 < n && text[i + 1] == u'x' && IsHex(text[i + 2])
            && IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == u'_';
        // Each escaped character becomes four upper-case hex digits; for example, a carriage
        // return (0x0D) becomes "_x000D_".
        if (NeedsEscape(c) || literalEscape)
            escaped += QStringLiteral("_x") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0') + u'_';
        else
            escaped += c;
    }
    return escaped;
}

// The day count Excel stores for a date, or nothing when Excel cannot show it as a date
// (before 1900 or after 9999). Excel counts a 29 February 1900 that never was, so the
// first two months of 1900 are one less than the plain count from 1899-12-30.
std::optional<double> ExcelSerial(const QDate& date, const QTime& time)
{
    // The dates are static, so they are built once. Example: 1900-01-01 is 2 days after the epoch,
    // and one less gives serial 1. 1900-03-01 gives 61 with nothing taken off, which matches
    // Excel.
    static const QDate epoch(1899, 12, 30), firstDay(1900, 1, 1), leapDay(1900, 3, 1), lastDay(9999, 12, 31);
    if (date != epoch && (date < firstDay || date > lastDay))
        return std::nullopt; // the epoch itself holds times of day without a date
    const double serial = static_cast<double>(epoch.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
    return date < leapDay && date != epoch ? serial - 1 : serial;
}

// Writes one sheet source into one worksheet and keeps the encoder and UTF-8 buffer reused for
// every text cell. It refers to the source, which must outlive it.
class SheetWriter
{
public:
    SheetWriter(lxw_worksheet* worksheet, const Workbook::SheetSource& source, lxw_format* dateFormat,
                lxw_format* dateTimeFormat)
        : m_worksheet(worksheet)
        , m_source(source)
        , m_dateFormat(dateFormat)
        , m_dateTimeFormat(dateTimeFormat)
    {
    }

    // Header names go into row 0, and an empty name leaves its cell blank. Each row from nextRow
    // then goes into the next row index, starting at 1, and the row is cleared before each call so
    // nextRow fills an empty row. A nextRow that returns false ends the sheet, unless cancelled
    // then reports true, which turns the end into the failure 已取消.
    bool Write(QString& reason)
    {
        if (m_source.header.size() > kMaxColumns) {
            reason = QStringLiteral("工作表“%1”有 %2 列，超过 Excel 允许的 %3 列")
                         .arg(m_source.name, QString::number(m_source.header.size()), QString::number(kMaxColumns));
            return false;
        }
        for (qsizetype column = 0; column < m_source.header.size(); ++column) {
            const QString& name = m_source.header[column];
            if (!name.isEmpty() && !WriteText(0, static_cast<int>(column), name, reason))
                return false;
        }
        // A source without nextRow holds only its header.
        if (!m_source.nextRow)
            return true;
        Workbook::Row row;
        for (qint64 rowIndex = 1;; ++rowIndex) {
            row.clear();
            if (!m_source.nextRow(row)) {
                if (m_source.cancelled && m_source.cancelled()) {
                    reason = QStringLiteral("已取消");
                    return false;
                }
                return true;
            }
            // rowIndex is the zero-based worksheet row, so this check fails once a row would land
            // at kMaxRows; the message counts the header row.
            if (rowIndex >= kMaxRows) {
                reason = QStringLiteral("工作表“%1”的行数超过 Excel 允许的 %2 行（含标题行）")
                             .arg(m_source.name, QString::number(kMaxRows));
                return false;
            }
            // The row number in the message is one-based, as Excel shows it: rowIndex 4 is
            // reported as row 5.
            if (static_cast<qint64>(row.size()) > kMaxColumns) {
                reason = QStringLiteral("工作表“%1”第 %2 行有 %3 列，超过 Excel 允许的 %4 列")
                             .arg(m_source.name, QString::number(rowIndex + 1), QString::number(row.size()),
                                  QString::number(kMaxColumns));
                return false;
            }
            for (size_t column = 0; column < row.size(); ++column) {
                if (!WriteCell(static_cast<lxw_row_t>(rowIndex), static_cast<lxw_col_t>(column), row[column], reason))
                    return false;
            }
        }
    }

private:
    // Names the cell as Excel shows it; for example, row 0 and column 27 give AB1.
    QString CellName(lxw_row_t row, lxw_col_t column) const
    {
        return QStringLiteral("工作表“%1”的单元格 %2%3")
            .arg(m_source.name, XlsxSheetParser::ColumnName(static_cast<int>(column)), QString::number(row + 1));
    }

    // Turns a libxlsxwriter result into the reason. The length error gets its own message, and any
    // other error carries the library's own text.
    bool Check(lxw_error result, lxw_row_t row, lxw_col_t column, QString& reason) const
    {
        if (result == LXW_NO_ERROR)
            return true;
        if (result == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            reason = QStringLiteral("%1 的文本超过 Excel 允许的 %2 个字符")
                         .arg(CellName(row, column), QString::number(kMaxTextLength));
        else
            reason = QStringLiteral("%1 写入失败（%2）")
                         .arg(CellName(row, column), QString::fromUtf8(lxw_strerror(result)));
        return false;
    }

    bool WriteText(lxw_row_t row, lxw_col_t column, const QString& text, QString& reason)
    {
        // Encoded into one reused buffer: a conversion per cell is the writer's main cost.
        const qsizetype most = text.size() * 3 + 1;
        // Each UTF-16 code unit takes at most three UTF-8 bytes (a surrogate pair, two units,
        // takes four), plus one byte for the terminating zero. The buffer at least doubles when it
        // grows, so regrowth stays rare.
        if (m_utf8.size() < most)
            m_utf8.resize(std::max(most, m_utf8.size() * 2));
        // appendToBuffer returns the end of what it wrote, and the zero after it makes the buffer
        // a C string for worksheet_write_string.
        char* const end = m_encoder.appendToBuffer(m_utf8.data(), text);
        *end = 0;
        // This check over-approximates: any underscore sends the text through EscapeText, which
        // then decides whether an escape is due.
        if (NeedsEscapeUtf8(m_utf8.constData(), end)) {
            const QByteArray escaped = EscapeText(text).toUtf8();
            return Check(worksheet_write_string(m_worksheet, row, column, escaped.constData(), nullptr), row, column,
                         reason);
        }
        return Check(worksheet_write_string(m_worksheet, row, column, m_utf8.constData(), nullptr), row, column,
                     reason);
    }

    // Whether the text holds what EscapeText changes: control characters, U+FFFE and U+FFFF
    // (EF BF BE, EF BF BF), or an underscore that may start "_xHHHH_".
    static bool NeedsEscapeUtf8(const char* begin, const char* end)
    {
        for (const char* p = begin; p < end; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            // Masking the third byte with 0xfe matches both BE and BF in one test.
            if ((c < 0x20 && c != '\t' && c != '\n') || c == '_'
                || (c == 0xef && end - p >= 3 && static_cast<unsigned char>(p[1]) == 0xbf
                    && (static_cast<unsigned char>(p[2]) & 0xfe) == 0xbe))
                return true;
        }
        return false;
    }

    // Maps each cell kind to a worksheet cell. Empty, an empty text and an invalid date write
    // nothing, so the cell stays blank.
    bool WriteCell(lxw_row_t row, lxw_col_t column, const Workbook::Cell& cell, QString& reason)
    {
        switch (cell.type) {
        case Workbook::Cell::Empty:
            return true;
        case Workbook::Cell::Text:
            return cell.text.isEmpty() || WriteText(row, column, cell.text, reason);
        case Workbook::Cell::Integer:
            // Workbooks hold numbers as doubles; an integer a double cannot hold exactly is
            // kept as its digits instead of being rounded.
            if (std::fabs(static_cast<double>(cell.integer)) >= kLargestExactInteger)
                return WriteText(row, column, QString::number(cell.integer), reason);
            return Check(worksheet_write_number(m_worksheet, row, column, static_cast<double>(cell.integer), nullptr),
                         row, column, reason);
        case Workbook::Cell::Number:
            // NaN and infinities are refused with an error rather than written.
            if (!std::isfinite(cell.number)) {
                reason = QStringLiteral("%1 的数值无效（不是有限的数）").arg(CellName(row, column));
                return false;
            }
            return Check(worksheet_write_number(m_worksheet, row, column, cell.number, nullptr), row, column, reason);
        case Workbook::Cell::Date: {
            if (!cell.date.isValid())
                return true;
            const QDate date = cell.date.date();
            const QTime time = cell.date.time();
            const auto serial = ExcelSerial(date, time);
            if (!serial) // Excel would show the number, not the date; the text keeps it readable
                return WriteText(row, column, DateText::Stored(cell.date), reason);
            // A time of exactly midnight is taken as a plain date and shown as yyyy-mm-dd; any
            // other time gets yyyy-mm-dd hh:mm:ss.
            lxw_format* format = time == QTime(0, 0) ? m_dateFormat : m_dateTimeFormat;
            return Check(worksheet_write_number(m_worksheet, row, column, *serial, format), row, column, reason);
        }
        }
        return true;
    }

    lxw_worksheet* m_worksheet;
    const Workbook::SheetSource& m_source;
    QStringEncoder m_encoder {QStringEncoder::Utf8};
    QByteArray m_utf8;
    lxw_format* m_dateFormat;
    lxw_format* m_dateTimeFormat;
};

} // namespace

// Every error goes through fail, which prefixes the target's file name. The folder and a
// same-named directory are checked first so those cases get their own reasons.
bool XlsxWriter::Write(const QString& path, const std::vector<Workbook::SheetSource>& sheets, QString& error)
{
    const QFileInfo target(path);
    auto fail = [&](const QString& reason) {
        error = QStringLiteral("无法写入“%1”：%2").arg(target.fileName(), reason);
        return false;
    };
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        return fail(QStringLiteral("文件夹“%1”不存在").arg(QDir::toNativeSeparators(folder.path())));
    if (target.isDir())
        return fail(QStringLiteral("同名的文件夹已存在"));

    // The workbook is written to the hidden part's path, encoded with QFile::encodeName because
    // libxlsxwriter takes a char path.
    HiddenPartFile part(path);
    if (QString reason; !part.Create(reason))
        return fail(reason);
    const QByteArray encodedTemporaryPath = QFile::encodeName(part.Path());

    lxw_workbook_options options {};
    // Constant-memory mode flushes each row once a later row is started, so rows must come in
    // ascending order, as SheetWriter gives them.
    options.constant_memory = LXW_TRUE;
    WorkbookPointer workbook(workbook_new_opt(encodedTemporaryPath.constData(), &options));
    if (!workbook)
        return fail(QStringLiteral("无法创建工作簿（内存不足）"));
    // Both formats are shared by every sheet: one for dates alone and one for dates with a time.
    lxw_format* dateFormat = workbook_add_format(workbook.get());
    lxw_format* dateTimeFormat = workbook_add_format(workbook.get());
    if (!dateFormat || !dateTimeFormat)
        return fail(QStringLiteral("无法创建工作簿（内存不足）"));
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");

    for (const Workbook::SheetSource& source : sheets) {
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook.get(), source.name.toUtf8().constData());
        if (!worksheet)
            return fail(QStringLiteral("无法添加工作表“%1”").arg(source.name));
        QString reason;
        // Exceptions from the source's callbacks or from allocation become a failure reason
        // instead of leaving Write; out of memory gets its own reason.
        try {
            if (!SheetWriter(worksheet, source, dateFormat, dateTimeFormat).Write(reason))
                return fail(reason);
        } catch (const std::bad_alloc&) {
            return fail(QStringLiteral("内存不足"));
        } catch (...) {
            return fail(QStringLiteral("读取工作表“%1”的数据时出错").arg(source.name));
        }
    }

    // Closing writes the whole archive; only its result says whether the file is complete. The
    // library's own words are English: the system's cause (a full disk) is named where there is one.
    errno = 0;
    // workbook_close frees the workbook whatever its result, so ownership is released to it first.
    // errno is read at once, before any other call can change it.
    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR) {
        const int cause = errno;
        return fail(QStringLiteral("保存失败（%1）")
                        .arg(cause != 0 ? HiddenPartFile::Cause(cause) : QString::fromUtf8(lxw_strerror(closed))));
    }
    QString reason;
    // Only a complete file is moved over the target, and a failed replace is reported like any
    // other failure.
    return part.ReplaceTarget(reason) || fail(reason);
}
