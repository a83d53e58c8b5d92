#include "XlsxSheetParser.h"

#include "ByteSource.h"
#include "DateText.h"
#include "ExcelSerial.h"
#include "WorkbookLimits.h"
#include "XmlReader.h"

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

const QString XlsxSheetParser::kCancelled = QStringLiteral("读取已取消");

namespace {

using Space = XmlReader::Namespace;

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// A sheet may hold a few rows that reach far to the right, but not so many that the empty
// cells before them outweigh the real ones: that shape only comes from damaged or hostile
// files, and would cost memory out of all proportion to the file.
constexpr quint64 kCellSlotsPerCell = 16;
constexpr quint64 kFreeCellSlots = 1u << 20;
// Sheets from this size on are scanned on a second thread.
constexpr quint64 kThreadedSize = 256 * 1024;

struct SheetError
{
    QString reason;
};

struct Cancelled
{
};

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty()
           && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool ParseUnsigned(std::string_view text, quint64& value)
{
    text = Trimmed(text);
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseNumber(std::string_view text, double& value)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// "B3" -> row 3, column 1. Rows count from 1 and columns from 0, as they are used below.
bool ParseReference(std::string_view text, int& row, int& column)
{
    size_t i = 0;
    int col = 0;
    while (i < text.size() && i < 4) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        col = col * 26 + (c - 'A' + 1);
        ++i;
    }
    if (i == 0 || col > kMaxColumns || i == text.size())
        return false;
    quint64 number = 0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), number);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || number < 1 || number > kMaxRows)
        return false;
    row = static_cast<int>(number);
    column = col - 1;
    return true;
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads up to maxDigits decimal digits at text[i]; the number of digits read.
int Digits(std::string_view text, size_t& i, int maxDigits, int& value)
{
    int count = 0;
    value = 0;
    while (i < text.size() && count < maxDigits && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        ++i;
        ++count;
    }
    return count;
}

// "hh:mm[:ss[.fff]]" followed by nothing or a zone ("Z", "+08:00"), which is dropped.
std::optional<QTime> IsoTime(std::string_view text)
{
    size_t i = 0;
    int hour = 0, minute = 0, second = 0;
    if (Digits(text, i, 2, hour) != 2 || i >= text.size() || text[i++] != ':' || Digits(text, i, 2, minute) != 2)
        return std::nullopt;
    if (i < text.size() && text[i] == ':') {
        ++i;
        if (Digits(text, i, 2, second) != 2)
            return std::nullopt;
        if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
            ++i;
            int ignored = 0;
            while (Digits(text, i, 9, ignored) > 0) { }
        }
    }
    if (i < text.size() && text[i] != 'Z' && text[i] != '+' && text[i] != '-')
        return std::nullopt;
    if (!QTime::isValid(hour, minute, second))
        return std::nullopt;
    return QTime(hour, minute, second);
}

// An ISO 8601 duration ("PT0H11M0.000S", "P1DT2H", "-PT5M") in days; nothing for one that holds
// years or months, which have no fixed number of days, or that is no duration.
std::optional<double> IsoDuration(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.size() < 2 || text.front() != 'P')
        return std::nullopt;
    text.remove_prefix(1);
    double days = 0;
    bool inTime = false, any = false;
    while (!text.empty()) {
        if (text.front() == 'T') {
            if (inTime)
                return std::nullopt;
            inTime = true;
            text.remove_prefix(1);
            continue;
        }
        size_t length = 0;
        while (length < text.size()
               && ((text[length] >= '0' && text[length] <= '9') || text[length] == '.' || text[length] == ','))
            ++length;
        if (length == 0 || length == text.size())
            return std::nullopt;
        std::string number(text.substr(0, length));
        for (char& c : number) {
            if (c == ',')
                c = '.';
        }
        double value = 0;
        const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
        if (result.ec != std::errc() || result.ptr != number.data() + number.size())
            return std::nullopt;
        const char unit = text[length];
        text.remove_prefix(length + 1);
        if (!inTime && unit == 'W')
            days += value * 7;
        else if (!inTime && unit == 'D')
            days += value;
        else if (inTime && unit == 'H')
            days += value / 24;
        else if (inTime && unit == 'M')
            days += value / 1440;
        else if (inTime && unit == 'S')
            days += value / 86400;
        else
            return std::nullopt; // years, months, or no unit at all
        any = true;
    }
    if (!any || !std::isfinite(days))
        return std::nullopt;
    return negative ? -days : days;
}

// The value of a t="d" cell, which holds ISO 8601 text: a date with or without its time of day,
// a time alone (a time of day, on 1899-12-30, as a time-only format reads), or a duration (its
// number of days, as Excel would hold it). The seconds' fraction and any zone are dropped: the
// program keeps dates and times to the second, as calendar values.
std::optional<Workbook::Cell> IsoCell(std::string_view text)
{
    text = Trimmed(text);
    if (const std::optional<double> days = IsoDuration(text)) {
        if (std::trunc(*days) == *days && std::fabs(*days) < 9007199254740992.0)
            return Workbook::Cell::FromInteger(static_cast<qint64>(*days));
        return Workbook::Cell::FromNumber(*days);
    }
    std::string_view time = text;
    if (!time.empty() && time.front() == 'T')
        time.remove_prefix(1);
    if (time.size() >= 3 && time[2] == ':') {
        if (const std::optional<QTime> value = IsoTime(time))
            return Workbook::Cell::FromDate(DateText::CalendarValue(QDate(1899, 12, 30), *value));
        return std::nullopt;
    }
    std::string value(text);
    const size_t t = value.find('T');
    if (t != std::string::npos) {
        const size_t zone = value.find_first_of("Z+-", t);
        if (zone != std::string::npos)
            value.erase(zone);
        const size_t fraction = value.find_first_of(".,", t);
        if (fraction != std::string::npos)
            value.erase(fraction);
    }
    const std::optional<QDateTime> date
        = DateText::Parse(QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())));
    if (!date)
        return std::nullopt;
    return Workbook::Cell::FromDate(*date);
}

enum class CellKind : quint8
{
    Number,
    Shared,
    Inline,
    FormulaText,
    Boolean,
    Error,
    IsoDate,
};

// One <c> element as the scanner found it, for the builder to turn into a Workbook::Cell. The
// text is the cell's <v>, or its inline string, in the batch's arena.
struct CellRecord
{
    int row = 0; // from 1
    int column = 0; // from 0
    CellKind kind = CellKind::Number;
    bool hasValue = false, hasFormula = false, hasInline = false, dateStyle = false;
    size_t offset = 0, size = 0; // into the batch's arena
};

// Texts up to this long are looked up in the builder's cache of recent texts; longer ones
// rarely repeat.
constexpr size_t kMaxCachedText = 48;

struct Batch
{
    static constexpr size_t kCapacity = 8192;
    std::vector<CellRecord> records;
    std::string arena;
    quint64 bytesRead = 0; // of the part, when the batch was handed over

    void Clear()
    {
        records.clear();
        arena.clear();
    }
    std::string_view Text(const CellRecord& record) const
    {
        return std::string_view(arena).substr(record.offset, record.size);
    }
};

// Where the scanner hands its full batches, answering an empty one to go on with.
class BatchSink
{
public:
    virtual ~BatchSink() = default;
    virtual Batch* Flush(Batch* full) = 0;
};

QString CellName(const QString& sheetName, int row, int column)
{
    // One arg() call: a sheet name may itself hold "%1".
    return QStringLiteral("%1!%2%3").arg(sheetName, XlsxSheetParser::ColumnName(column), QString::number(row));
}

// The text of one element, gathered into the batch's arena as it comes, in one piece or many.
class Capture
{
public:
    void Start(const Batch& batch)
    {
        m_offset = batch.arena.size();
        m_size = 0;
    }
    void Append(Batch& batch, std::string_view text)
    {
        batch.arena.append(text);
        m_size += text.size();
    }
    void Store(CellRecord& record) const
    {
        record.offset = m_offset;
        record.size = m_size;
    }

private:
    size_t m_offset = 0, m_size = 0;
};

// The XML side: follows rows and cells through the part and records each cell's position,
// kind, style and text. The values are made by the builder, possibly on another thread.
class Scanner
{
public:
    Scanner(const XlsxSheetParser::Context& context, BatchSink& sink, Batch* batch)
        : m_context(context)
        , m_sink(sink)
        , m_batch(batch)
        , m_elementsAllowed(context.cellsAllowed * WorkbookLimits::kElementsPerItem)
    {
    }

    void Scan(XmlReader& xml)
    {
        for (;;) {
            switch (xml.Next()) {
            case XmlReader::Token::StartElement:
                StartElement(xml);
                break;
            case XmlReader::Token::EndElement:
                EndElement(xml);
                break;
            case XmlReader::Token::Text:
                if (m_capture)
                    m_capture->Append(*m_batch, xml.Text());
                break;
            case XmlReader::Token::End:
                m_batch->bytesRead = xml.BytesRead();
                m_batch = m_sink.Flush(m_batch);
                return;
            case XmlReader::Token::Failed:
                throw SheetError {
                    QStringLiteral("工作表“%1”的内容已损坏（%2）").arg(m_context.sheetName, xml.FailureReason())};
            }
            m_bytesRead = xml.BytesRead();
        }
    }

private:
    void StartElement(const XmlReader& xml)
    {
        if (++m_elements > m_elementsAllowed)
            throw SheetError {QStringLiteral("工作表“%1”的 XML 元素超过 %2 个（上限），文件可能是恶意构造的或已损坏")
                                  .arg(m_context.sheetName, QString::number(m_elementsAllowed))};
        if (xml.Depth() == 1 && xml.ElementSpace() != Space::Spreadsheet)
            throw SheetError {
                QStringLiteral("工作表“%1”的内容不是 Excel 工作表（根元素不在 SpreadsheetML 的命名空间中）")
                    .arg(m_context.sheetName)};
        if (xml.ElementSpace() != Space::Spreadsheet)
            return;
        const std::string_view name = xml.Name();
        if (!m_inSheetData) {
            if (name == "sheetData" && xml.Depth() == 2)
                m_inSheetData = true;
        } else if (name == "c") {
            StartCell(xml);
        } else if (m_inCell) {
            if (name == "v") {
                m_cell.hasValue = true;
                m_value.Start(*m_batch);
                m_capture = &m_value;
            } else if (name == "f") {
                m_cell.hasFormula = true;
            } else if (name == "is") {
                m_inInline = true;
                m_cell.hasInline = true;
                m_inline.Start(*m_batch);
            } else if (name == "rPh") {
                ++m_phoneticDepth; // the pronunciation guide is not part of the text
            } else if (name == "t" && m_inInline && m_phoneticDepth == 0) {
                m_capture = &m_inline;
            }
        } else if (name == "row") {
            StartRow(xml);
        }
    }

    void EndElement(const XmlReader& xml)
    {
        if (!m_inSheetData || xml.ElementSpace() != Space::Spreadsheet)
            return;
        const std::string_view name = xml.Name();
        if (name == "v" || name == "t") {
            m_capture = nullptr;
        } else if (name == "is") {
            m_inInline = false;
        } else if (name == "rPh") {
            if (m_phoneticDepth > 0)
                --m_phoneticDepth;
        } else if (name == "c") {
            if (m_inCell)
                FinishCell();
            m_inCell = false;
            m_capture = nullptr;
        } else if (name == "sheetData" && xml.Depth() == 1) {
            m_inSheetData = false;
        }
    }

    static const std::string_view* Attribute(const XmlReader& xml, std::string_view name)
    {
        return xml.Find(Space::None, name);
    }

    void StartRow(const XmlReader& xml)
    {
        if (const std::string_view* r = Attribute(xml, "r")) {
            quint64 number = 0;
            if (!ParseUnsigned(*r, number) || number < 1 || number > kMaxRows)
                throw SheetError {
                    QStringLiteral("工作表“%1”中的行号“%2”无效或超出 Excel 的范围")
                        .arg(m_context.sheetName, QString::fromUtf8(r->data(), static_cast<qsizetype>(r->size())))};
            m_row = static_cast<int>(number);
        } else {
            if (m_row >= kMaxRows)
                throw SheetError {QStringLiteral("工作表“%1”的行数超出 Excel 的范围").arg(m_context.sheetName)};
            ++m_row;
        }
        m_column = -1;
    }

    void StartCell(const XmlReader& xml)
    {
        if (++m_cells > m_context.cellsAllowed)
            throw SheetError {QStringLiteral("工作表“%1”的单元格超过 %2 个（上限），文件可能是恶意构造的或已损坏")
                                  .arg(m_context.sheetName, QString::number(m_context.cellsAllowed))};
        m_inCell = true;
        m_inInline = false;
        m_phoneticDepth = 0;
        m_capture = nullptr;
        m_value.Start(*m_batch);
        m_inline.Start(*m_batch);
        m_cell = CellRecord();
        if (const std::string_view* r = Attribute(xml, "r")) {
            if (!ParseReference(*r, m_cell.row, m_cell.column))
                throw SheetError {
                    QStringLiteral("工作表“%1”中的单元格位置“%2”无效或超出 Excel 的范围")
                        .arg(m_context.sheetName, QString::fromUtf8(r->data(), static_cast<qsizetype>(r->size())))};
        } else {
            // Producers may leave positions out; the cell then follows the one before it.
            if (m_row == 0 || m_column + 1 >= kMaxColumns)
                throw SheetError {
                    QStringLiteral("工作表“%1”中有单元格没有位置，也无法从前后推断").arg(m_context.sheetName)};
            m_cell.row = m_row;
            m_cell.column = m_column + 1;
        }
        m_column = m_cell.column;
        if (const std::string_view* t = Attribute(xml, "t")) {
            if (*t == "s")
                m_cell.kind = CellKind::Shared;
            else if (*t == "inlineStr")
                m_cell.kind = CellKind::Inline;
            else if (*t == "str")
                m_cell.kind = CellKind::FormulaText;
            else if (*t == "b")
                m_cell.kind = CellKind::Boolean;
            else if (*t == "e")
                m_cell.kind = CellKind::Error;
            else if (*t == "d")
                m_cell.kind = CellKind::IsoDate;
            else if (*t != "n")
                throw SheetError {QStringLiteral("单元格 %1 的类型“%2”无法识别")
                                      .arg(CellName(m_context.sheetName, m_cell.row, m_cell.column),
                                           QString::fromUtf8(t->data(), static_cast<qsizetype>(t->size())))};
        }
        quint64 style = 0;
        const std::string_view* s = Attribute(xml, "s");
        if (s && ParseUnsigned(*s, style) && m_context.dateStyles && style < m_context.dateStyles->size())
            m_cell.dateStyle = (*m_context.dateStyles)[style];
    }

    void FinishCell()
    {
        const bool inlineText = m_cell.kind == CellKind::Inline && m_cell.hasInline;
        if (!m_cell.hasValue && !inlineText && !m_cell.hasFormula)
            return; // formatting only
        (inlineText ? m_inline : m_value).Store(m_cell);
        m_batch->records.push_back(m_cell);
        if (m_batch->records.size() == Batch::kCapacity) {
            m_batch->bytesRead = m_bytesRead;
            m_batch = m_sink.Flush(m_batch);
        }
    }

    const XlsxSheetParser::Context& m_context;
    BatchSink& m_sink;
    Batch* m_batch;
    const quint64 m_elementsAllowed;
    quint64 m_elements = 0, m_cells = 0, m_bytesRead = 0;

    bool m_inSheetData = false;
    int m_row = 0; // the current <row>'s number, from 1
    int m_column = -1; // the last cell's column in the row, from 0

    bool m_inCell = false, m_inInline = false;
    int m_phoneticDepth = 0;
    CellRecord m_cell;
    Capture m_value, m_inline;
    Capture* m_capture = nullptr;
};

// The other side: turns recorded cells into values and puts them in place.
class Builder
{
public:
    Builder(const XlsxSheetParser::Context& context, Workbook::Sheet& sheet)
        : m_context(context)
        , m_sheet(sheet)
    {
    }

    void Build(const Batch& batch)
    {
        for (const CellRecord& record : batch.records)
            BuildCell(record, batch.Text(record));
        if (m_context.progress
            && !m_context.progress(static_cast<qint64>(batch.bytesRead), static_cast<qint64>(m_context.partSize)))
            throw Cancelled();
    }

    void Finish()
    {
        int width = static_cast<int>(m_header.size());
        while (width > 0 && m_header[static_cast<size_t>(width - 1)].type == Workbook::Cell::Empty)
            --width;
        m_sheet.header.clear();
        m_sheet.header.reserve(width);
        for (int i = 0; i < width; ++i)
            m_sheet.header.append(HeaderText(m_header[static_cast<size_t>(i)]));
    }

private:
    [[noreturn]] void Fail(const CellRecord& record, const QString& format, std::string_view value = {}) const
    {
        throw SheetError {
            format.arg(CellName(m_context.sheetName, record.row, record.column), QString::fromUtf8(Trimmed(value)))};
    }

    void BuildCell(const CellRecord& record, std::string_view text)
    {
        if (record.kind == CellKind::Inline) {
            if (record.hasInline || record.hasValue)
                StoreText(record, text);
            else if (record.hasFormula)
                Fail(record, NoCachedValue());
            return;
        }
        // A value-less cell only carries formatting, unless it is a formula never computed;
        // some producers write such a formula's value as an empty <v/>, which for a text
        // result (t="str") is the empty text.
        if (!record.hasValue || (record.hasFormula && record.kind != CellKind::FormulaText && Trimmed(text).empty())) {
            if (record.hasFormula)
                Fail(record, NoCachedValue());
            return;
        }
        switch (record.kind) {
        case CellKind::Number:
            StoreNumber(record, text);
            break;
        case CellKind::Shared: {
            // An empty value names no string: the cell is empty, as spreadsheet programs show it.
            if (Trimmed(text).empty())
                return;
            const auto* strings = m_context.sharedStrings;
            quint64 index = 0;
            if (!ParseUnsigned(text, index) || !strings || index >= strings->size())
                Fail(record, QStringLiteral("单元格 %1 引用的共享文本（第 %2 项）不存在"), text);
            const QString& shared = (*strings)[index];
            if (!shared.isEmpty())
                Put(record, Workbook::Cell::FromText(shared));
            break;
        }
        case CellKind::Inline:
        case CellKind::FormulaText:
            StoreText(record, text);
            break;
        case CellKind::Boolean: {
            const std::string_view value = Trimmed(text);
            qint64 flag = 0;
            if (value == "1" || value == "true")
                flag = 1;
            else if (value != "0" && value != "false")
                Fail(record, QStringLiteral("单元格 %1 的逻辑值“%2”无法识别"), value);
            Put(record, Workbook::Cell::FromInteger(flag));
            break;
        }
        case CellKind::Error:
            Fail(record, QStringLiteral("单元格 %1 的值是错误值 %2"), text);
        case CellKind::IsoDate: {
            if (Trimmed(text).empty())
                return;
            std::optional<Workbook::Cell> cell = IsoCell(text);
            if (!cell)
                Fail(record, QStringLiteral("单元格 %1 的日期“%2”无法识别"), text);
            Put(record, std::move(*cell));
            break;
        }
        }
    }

    static QString NoCachedValue()
    {
        return QStringLiteral("单元格 %1 是公式，但文件中没有保存它的计算结果（请用 Excel 打开该文件、保存后再试）%2");
    }

    void StoreText(const CellRecord& record, std::string_view utf8)
    {
        if (utf8.empty())
            return;
        Put(record,
            Workbook::Cell::FromText(utf8.size() > kMaxCachedText ? XlsxSheetParser::DecodeText(utf8) : Intern(utf8)));
    }

    // Inline strings repeat as much as shared ones (sexes, nations, yes and no); sharing one
    // QString for them saves an allocation and a conversion per cell, and memory. A small
    // direct-mapped cache keeps the recent texts: the frequent ones stay, while unique ones
    // (names, phone numbers) cost a hash and a comparison instead of filling a table.
    QString Intern(std::string_view utf8)
    {
        TextSlot& slot = m_texts[std::hash<std::string_view>()(utf8) % std::size(m_texts)];
        if (!slot.text.isNull() && slot.utf8 == utf8)
            return slot.text;
        slot.utf8 = utf8;
        slot.text = XlsxSheetParser::DecodeText(utf8);
        return slot.text;
    }

    // Dates repeat too; one made is kept.
    std::optional<Workbook::Cell> SerialDate(double serial)
    {
        DateSlot& slot = m_dates[std::hash<double>()(serial) % std::size(m_dates)];
        if (slot.cell && slot.serial == serial)
            return slot.cell;
        slot.serial = serial;
        slot.cell = ExcelSerial::DateCell(serial, m_context.date1904);
        return slot.cell;
    }

    void StoreNumber(const CellRecord& record, std::string_view text)
    {
        if (Trimmed(text).empty())
            return;
        double number = 0;
        if (!ParseNumber(text, number))
            Fail(record, QStringLiteral("单元格 %1 的数值“%2”无法识别"), text);
        if (record.dateStyle) {
            if (std::optional<Workbook::Cell> date = SerialDate(number)) {
                Put(record, std::move(*date));
                return;
            }
        }
        // Doubles hold every integer up to 2^53 exactly; beyond that a number is no longer
        // known to be the integer it prints as.
        if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
            Put(record, Workbook::Cell::FromInteger(static_cast<qint64>(number)));
        else
            Put(record, Workbook::Cell::FromNumber(number));
    }

    // Cells mostly come in order, so the usual case appends the cell, made once, instead of
    // making an empty one first and assigning to it. A new row is made as wide as the row
    // before it, which is what a table's rows are; a row that reaches further grows as any
    // vector does, so memory follows the cells there are and not the widest row.
    void Put(const CellRecord& record, Workbook::Cell&& cell)
    {
        Workbook::Row* row = &m_header;
        if (record.row > 1) {
            const size_t index = static_cast<size_t>(record.row - 2);
            if (index >= m_sheet.rows.size())
                m_sheet.rows.resize(index + 1);
            row = &m_sheet.rows[index];
        }
        ++m_cells;
        const size_t column = static_cast<size_t>(record.column);
        if (column < row->size()) {
            (*row)[column] = std::move(cell);
            return;
        }
        m_slots += column + 1 - row->size();
        if (m_slots > m_cells * kCellSlotsPerCell + kFreeCellSlots)
            throw SheetError {QStringLiteral("工作表“%1”的单元格分布异常（很少的数据分散在极大的范围里），"
                                             "文件可能已损坏")
                                  .arg(m_context.sheetName)};
        if (record.row != m_lastRow) {
            if (row->empty())
                row->reserve(m_lastWidth);
            m_lastRow = record.row;
        }
        row->resize(column);
        row->push_back(std::move(cell));
        m_lastWidth = row->size();
    }

    static QString HeaderText(const Workbook::Cell& cell)
    {
        switch (cell.type) {
        case Workbook::Cell::Empty:
            return {};
        case Workbook::Cell::Text:
            return cell.text;
        case Workbook::Cell::Integer:
            return QString::number(cell.integer);
        case Workbook::Cell::Number:
            return QString::number(cell.number, 'g', 15);
        case Workbook::Cell::Date:
            return DateText::Stored(cell.date);
        }
        return {};
    }

    struct TextSlot
    {
        std::string utf8;
        QString text;
    };
    struct DateSlot
    {
        double serial = 0;
        std::optional<Workbook::Cell> cell;
    };

    const XlsxSheetParser::Context& m_context;
    Workbook::Sheet& m_sheet;
    Workbook::Row m_header;
    quint64 m_cells = 0, m_slots = 0;
    int m_lastRow = 0;
    size_t m_lastWidth = 0;
    TextSlot m_texts[4093];
    DateSlot m_dates[4093];
};

// Hands batches straight to the builder, on the same thread.
class DirectSink : public BatchSink
{
public:
    explicit DirectSink(Builder& builder)
        : m_builder(builder)
    {
    }
    Batch* Flush(Batch* full) override
    {
        m_builder.Build(*full);
        full->Clear();
        return full;
    }

private:
    Builder& m_builder;
};

// Hands batches from the scanning thread to the building one through a few that circulate.
class BatchQueue : public BatchSink
{
public:
    BatchQueue()
    {
        for (Batch& batch : m_batches)
            m_empty.push_back(&batch);
    }

    Batch* TakeEmpty()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_cancelled || !m_empty.empty(); });
        if (m_cancelled)
            throw Cancelled();
        Batch* batch = m_empty.back();
        m_empty.pop_back();
        return batch;
    }

    Batch* Flush(Batch* full) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_full.push_back(full);
        }
        m_changed.notify_all();
        return TakeEmpty();
    }

    // The scanner is done, with an exception or none.
    void Close(std::exception_ptr error)
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_error = error;
        }
        m_changed.notify_all();
    }

    // The next full batch, or nullptr once the scanner is done and all are taken.
    Batch* TakeFull()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || !m_full.empty(); });
        if (m_full.empty())
            return nullptr;
        Batch* batch = m_full.front();
        m_full.pop_front();
        return batch;
    }

    void GiveBack(Batch* batch)
    {
        batch->Clear();
        {
            std::lock_guard lock(m_mutex);
            m_empty.push_back(batch);
        }
        m_changed.notify_all();
    }

    void Cancel()
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
    }

    std::exception_ptr Error()
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    Batch m_batches[4];
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Batch*> m_empty;
    std::deque<Batch*> m_full;
    bool m_closed = false, m_cancelled = false;
    std::exception_ptr m_error;
};

void Scan(ByteSource& source, const XlsxSheetParser::Context& context, BatchSink& sink, Batch* first)
{
    XmlReader xml(source);
    Scanner scanner(context, sink, first);
    scanner.Scan(xml);
}

// Reading the XML and building the cells take about as long as each other, so a large sheet
// is read on a second thread while this one builds.
void ScanAndBuild(ByteSource& source, const XlsxSheetParser::Context& context, Builder& builder)
{
    if (context.partSize < kThreadedSize) {
        Batch batch;
        DirectSink sink(builder);
        Scan(source, context, sink, &batch);
        return;
    }
    BatchQueue queue;
    std::thread scanning([&] {
        try {
            Scan(source, context, queue, queue.TakeEmpty());
            queue.Close(nullptr);
        } catch (const Cancelled&) {
            queue.Close(nullptr);
        } catch (...) {
            queue.Close(std::current_exception());
        }
    });
    try {
        while (Batch* batch = queue.TakeFull()) {
            builder.Build(*batch);
            queue.GiveBack(batch);
        }
    } catch (...) {
        queue.Cancel();
        scanning.join();
        throw;
    }
    scanning.join();
    if (const std::exception_ptr error = queue.Error())
        std::rethrow_exception(error);
}

} // namespace

bool XlsxSheetParser::Parse(ByteSource& xml, const Context& context, Workbook::Sheet& sheet, QString& reason)
{
    sheet.name = context.sheetName;
    sheet.header.clear();
    sheet.rows.clear();
    try {
        // The builder's caches make it too large for the stack.
        const auto builder = std::make_unique<Builder>(context, sheet);
        ScanAndBuild(xml, context, *builder);
        builder->Finish();
        return true;
    } catch (const SheetError& e) {
        reason = e.reason;
    } catch (const Cancelled&) {
        reason = kCancelled;
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("工作表“%1”太大，内存不足").arg(context.sheetName);
    } catch (...) {
        reason = QStringLiteral("工作表“%1”的内容已损坏").arg(context.sheetName);
    }
    sheet.header.clear();
    sheet.rows.clear();
    sheet.rows.shrink_to_fit();
    return false;
}

QString XlsxSheetParser::DecodeText(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (utf8.find("_x") == std::string_view::npos)
        return text;
    QString decoded;
    decoded.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (i + 6 < n && text[i] == u'_' && text[i + 1] == u'x' && text[i + 6] == u'_') {
            int code = 0;
            bool hex = true;
            for (qsizetype k = 2; k < 6 && hex; ++k) {
                const int digit = HexDigit(text[i + k]);
                hex = digit >= 0;
                code = code * 16 + digit;
            }
            if (hex) {
                decoded.append(QChar(static_cast<char16_t>(code)));
                i += 7;
                continue;
            }
        }
        decoded.append(text[i]);
        ++i;
    }
    return decoded;
}

QString XlsxSheetParser::ColumnName(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}
