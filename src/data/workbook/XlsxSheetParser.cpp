#include "XlsxSheetParser.h"

#include "DateText.h"

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <orcus/sax_parser.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// A sheet may hold a few rows that reach far to the right, but not so many that the empty
// cells before them outweigh the real ones: that shape only comes from damaged or hostile
// files, and would cost memory out of all proportion to the file.
constexpr quint64 kCellSlotsPerCell = 16;
constexpr quint64 kFreeCellSlots = 1u << 20;
// Sheets from this size on are scanned on a second thread.
constexpr size_t kThreadedSize = 256 * 1024;

struct SheetError
{
    QString reason;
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

// Dates in t="d" cells are ISO 8601 text; the seconds' fraction and any zone are dropped, as
// the rest of the program keeps dates to the second in local time.
std::optional<QDateTime> ParseIsoDate(std::string_view text)
{
    text = Trimmed(text);
    std::string value(text);
    const size_t t = value.find('T');
    if (t != std::string::npos) {
        const size_t zone = value.find_first_of("Z+-", t);
        if (zone != std::string::npos)
            value.erase(zone);
        const size_t fraction = value.find('.', t);
        if (fraction != std::string::npos)
            value.erase(fraction);
    }
    return DateText::Parse(QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())));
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

// One <c> element as the scanner found it, for the builder to turn into a Workbook::Cell.
// The text is the cell's <v>, or its inline string; it points into the XML when the parser
// handed it out in one piece, else into the batch's own storage.
struct CellRecord
{
    int row = 0; // from 1
    int column = 0; // from 0
    CellKind kind = CellKind::Number;
    bool hasValue = false, hasFormula = false, hasInline = false, dateStyle = false, inArena = false;
    size_t offset = 0; // into the batch's arena when inArena
    const char* data = nullptr;
    size_t size = 0;

    // Work done while scanning, to share it between the threads: a number or shared string
    // index read from the text (parsed tells whether it was one), a short text's hash for
    // the builder's cache, a long text decoded.
    bool parsed = false;
    double number = 0;
    quint64 index = 0;
    size_t hash = 0;
    QString text;
};

// Texts up to this long are looked up in the builder's cache of recent texts; longer ones
// rarely repeat and are decoded while scanning.
constexpr size_t kMaxCachedText = 48;

struct Batch
{
    static constexpr size_t kCapacity = 8192;
    std::vector<CellRecord> records;
    std::string arena;

    void Clear()
    {
        records.clear();
        arena.clear();
    }
    std::string_view Text(const CellRecord& record) const
    {
        return record.inArena ? std::string_view(arena.data() + record.offset, record.size)
                              : std::string_view(record.data, record.size);
    }
};

// Where the scanner hands its full batches, answering an empty one to go on with.
class BatchSink
{
public:
    virtual ~BatchSink() = default;
    virtual Batch* Flush(Batch* full) = 0;
};

QString MalformedReason(const QString& sheetName)
{
    return QStringLiteral("工作表“%1”的内容已损坏（XML 格式错误或不完整）").arg(sheetName);
}

QString CellName(const QString& sheetName, int row, int column)
{
    // One arg() call: a sheet name may itself hold "%1".
    return QStringLiteral("%1!%2%3").arg(sheetName, XlsxSheetParser::ColumnName(column), QString::number(row));
}

// Text of one element, kept as the parser's view of the XML while it comes in one piece.
class Capture
{
public:
    void Clear()
    {
        m_view = {};
        m_copied = false;
        m_pieces = 0;
    }
    void Append(std::string_view text, bool transient)
    {
        if (m_pieces++ == 0 && !transient) {
            m_view = text;
            return;
        }
        if (!m_copied) {
            m_copy.assign(m_view);
            m_copied = true;
        }
        m_copy.append(text);
    }
    void Store(Batch& batch, CellRecord& record) const
    {
        if (!m_copied) {
            record.data = m_view.data();
            record.size = m_view.size();
            return;
        }
        record.inArena = true;
        record.offset = batch.arena.size();
        record.size = m_copy.size();
        batch.arena.append(m_copy);
    }

private:
    std::string_view m_view;
    std::string m_copy;
    bool m_copied = false;
    int m_pieces = 0;
};

// The SAX side: follows rows and cells through the XML and records each cell's position,
// kind, style and text. The values are made by the builder, possibly on another thread.
class Scanner : public orcus::sax_handler
{
public:
    Scanner(const XlsxSheetParser::Context& context, BatchSink& sink, Batch* batch)
        : m_context(context)
        , m_sink(sink)
        , m_batch(batch)
    {
    }

    void end_declaration(std::string_view) { ResetAttributes(); }

    void attribute(const orcus::sax::parser_attribute& attribute)
    {
        if (!attribute.ns.empty())
            return;
        if (attribute.name == "r") {
            m_attrR.assign(attribute.value);
            m_hasR = true;
        } else if (attribute.name == "t") {
            m_attrT.assign(attribute.value);
            m_hasT = true;
        } else if (attribute.name == "s") {
            m_attrS.assign(attribute.value);
            m_hasS = true;
        }
    }

    void start_element(const orcus::sax::parser_element& element)
    {
        // orcus's plain parser neither matches end tags nor notices a part that stops early.
        if (m_rootClosed)
            throw SheetError {MalformedReason(m_context.sheetName)};
        m_open.emplace_back(element.ns, element.name);
        const std::string_view name = element.name;
        if (!m_inSheetData) {
            if (name == "sheetData")
                m_inSheetData = true;
        } else if (name == "c") {
            StartCell();
        } else if (m_inCell) {
            if (name == "v") {
                m_cell.hasValue = true;
                m_value.Clear();
                m_capture = &m_value;
            } else if (name == "f") {
                m_cell.hasFormula = true;
            } else if (name == "is") {
                m_inInline = true;
                m_cell.hasInline = true;
            } else if (name == "rPh") {
                ++m_phoneticDepth; // the pronunciation guide is not part of the text
            } else if (name == "t" && m_inInline && m_phoneticDepth == 0) {
                m_capture = &m_inline;
            }
        } else if (name == "row") {
            StartRow();
        }
        ResetAttributes();
    }

    void end_element(const orcus::sax::parser_element& element)
    {
        if (m_open.empty() || m_open.back().first != element.ns || m_open.back().second != element.name)
            throw SheetError {MalformedReason(m_context.sheetName)};
        m_open.pop_back();
        m_rootClosed = m_open.empty();
        if (!m_inSheetData)
            return;
        const std::string_view name = element.name;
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
        } else if (name == "sheetData") {
            m_inSheetData = false;
        }
    }

    void characters(std::string_view text, bool transient)
    {
        if (m_capture)
            m_capture->Append(text, transient);
    }

    void Finish()
    {
        if (!m_rootClosed)
            throw SheetError {MalformedReason(m_context.sheetName)};
        m_batch = m_sink.Flush(m_batch);
    }

private:
    void ResetAttributes() { m_hasR = m_hasT = m_hasS = false; }

    void StartRow()
    {
        if (m_hasR) {
            quint64 number = 0;
            if (!ParseUnsigned(m_attrR, number) || number < 1 || number > kMaxRows)
                throw SheetError {QStringLiteral("工作表“%1”中的行号“%2”无效或超出 Excel 的范围")
                                      .arg(m_context.sheetName, QString::fromUtf8(m_attrR))};
            m_row = static_cast<int>(number);
        } else {
            if (m_row >= kMaxRows)
                throw SheetError {QStringLiteral("工作表“%1”的行数超出 Excel 的范围").arg(m_context.sheetName)};
            ++m_row;
        }
        m_column = -1;
    }

    void StartCell()
    {
        m_inCell = true;
        m_inInline = false;
        m_phoneticDepth = 0;
        m_capture = nullptr;
        m_value.Clear();
        m_inline.Clear();
        m_cell = CellRecord();
        if (m_hasR) {
            if (!ParseReference(m_attrR, m_cell.row, m_cell.column))
                throw SheetError {QStringLiteral("工作表“%1”中的单元格位置“%2”无效或超出 Excel 的范围")
                                      .arg(m_context.sheetName, QString::fromUtf8(m_attrR))};
        } else {
            // Producers may leave positions out; the cell then follows the one before it.
            if (m_row == 0 || m_column + 1 >= kMaxColumns)
                throw SheetError {
                    QStringLiteral("工作表“%1”中有单元格没有位置，也无法从前后推断").arg(m_context.sheetName)};
            m_cell.row = m_row;
            m_cell.column = m_column + 1;
        }
        m_column = m_cell.column;
        if (m_hasT) {
            const std::string_view t = m_attrT;
            if (t == "s")
                m_cell.kind = CellKind::Shared;
            else if (t == "inlineStr")
                m_cell.kind = CellKind::Inline;
            else if (t == "str")
                m_cell.kind = CellKind::FormulaText;
            else if (t == "b")
                m_cell.kind = CellKind::Boolean;
            else if (t == "e")
                m_cell.kind = CellKind::Error;
            else if (t == "d")
                m_cell.kind = CellKind::IsoDate;
            else if (t != "n")
                throw SheetError {
                    QStringLiteral("单元格 %1 的类型“%2”无法识别")
                        .arg(CellName(m_context.sheetName, m_cell.row, m_cell.column), QString::fromUtf8(m_attrT))};
        }
        quint64 style = 0;
        if (m_hasS && ParseUnsigned(m_attrS, style) && m_context.dateStyles && style < m_context.dateStyles->size())
            m_cell.dateStyle = (*m_context.dateStyles)[style];
    }

    void FinishCell()
    {
        const bool inlineText = m_cell.kind == CellKind::Inline && m_cell.hasInline;
        if (!m_cell.hasValue && !inlineText && !m_cell.hasFormula)
            return; // formatting only
        (inlineText ? m_inline : m_value).Store(*m_batch, m_cell);
        const std::string_view text = m_batch->Text(m_cell);
        switch (m_cell.kind) {
        case CellKind::Number:
            m_cell.parsed = ParseNumber(text, m_cell.number);
            break;
        case CellKind::Shared:
            m_cell.parsed = ParseUnsigned(text, m_cell.index);
            break;
        case CellKind::Inline:
        case CellKind::FormulaText:
            if (text.size() > kMaxCachedText)
                m_cell.text = XlsxSheetParser::DecodeText(text);
            else
                m_cell.hash = std::hash<std::string_view>()(text);
            break;
        default:
            break;
        }
        m_batch->records.push_back(std::move(m_cell));
        if (m_batch->records.size() == Batch::kCapacity)
            m_batch = m_sink.Flush(m_batch);
    }

    const XlsxSheetParser::Context& m_context;
    BatchSink& m_sink;
    Batch* m_batch;
    std::vector<std::pair<std::string_view, std::string_view>> m_open; // prefix and name
    bool m_rootClosed = false;

    std::string m_attrR, m_attrT, m_attrS;
    bool m_hasR = false, m_hasT = false, m_hasS = false;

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
            const auto* strings = m_context.sharedStrings;
            if (!record.parsed || !strings || record.index >= strings->size())
                Fail(record, QStringLiteral("单元格 %1 引用的共享文本（第 %2 项）不存在"), text);
            const QString& shared = (*strings)[record.index];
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
            const auto date = ParseIsoDate(text);
            if (!date)
                Fail(record, QStringLiteral("单元格 %1 的日期“%2”无法识别"), text);
            Put(record, Workbook::Cell::FromDate(*date));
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
        Put(record, Workbook::Cell::FromText(record.text.isNull() ? Intern(utf8, record.hash) : record.text));
    }

    // Inline strings repeat as much as shared ones (sexes, nations, yes and no); sharing one
    // QString for them saves an allocation and a conversion per cell, and memory. A small
    // direct-mapped cache keeps the recent texts: the frequent ones stay, while unique ones
    // (names, phone numbers) cost a hash and a comparison instead of filling a table.
    QString Intern(std::string_view utf8, size_t hash)
    {
        TextSlot& slot = m_texts[hash % std::size(m_texts)];
        if (!slot.text.isNull() && slot.utf8 == utf8)
            return slot.text;
        slot.utf8 = utf8;
        slot.text = XlsxSheetParser::DecodeText(utf8);
        return slot.text;
    }

    // Dates repeat too, and building a local QDateTime costs a time zone lookup.
    bool SerialDate(double serial, QDateTime& date)
    {
        DateSlot& slot = m_dates[std::hash<double>()(serial) % std::size(m_dates)];
        if (slot.date.isValid() && slot.serial == serial) {
            date = slot.date;
            return true;
        }
        if (!XlsxSheetParser::SerialToDate(serial, m_context.date1904, date))
            return false;
        slot.serial = serial;
        slot.date = date;
        return true;
    }

    void StoreNumber(const CellRecord& record, std::string_view text)
    {
        if (Trimmed(text).empty())
            return;
        if (!record.parsed)
            Fail(record, QStringLiteral("单元格 %1 的数值“%2”无法识别"), text);
        const double number = record.number;
        QDateTime date;
        if (record.dateStyle && SerialDate(number, date)) {
            Put(record, Workbook::Cell::FromDate(date));
            return;
        }
        // Doubles hold every integer up to 2^53 exactly; beyond that a number is no longer
        // known to be the integer it prints as.
        if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
            Put(record, Workbook::Cell::FromInteger(static_cast<qint64>(number)));
        else
            Put(record, Workbook::Cell::FromNumber(number));
    }

    // Cells mostly come in order, so the usual case appends the cell, made once, instead of
    // making an empty one first and assigning to it.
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
        if (row->empty())
            row->reserve(std::max(m_lastWidth, column + 1));
        row->resize(column);
        row->push_back(std::move(cell));
        m_lastWidth = std::max(m_lastWidth, column + 1);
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
        QDateTime date;
    };

    const XlsxSheetParser::Context& m_context;
    Workbook::Sheet& m_sheet;
    Workbook::Row m_header;
    quint64 m_cells = 0, m_slots = 0;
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

struct Cancelled
{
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

void Scan(std::string_view xml, const XlsxSheetParser::Context& context, BatchSink& sink, Batch* first)
{
    Scanner scanner(context, sink, first);
    orcus::sax_parser<Scanner> parser(xml.data(), xml.size(), scanner);
    parser.parse();
    scanner.Finish();
}

// Scanning the XML and building the cells take about as long as each other, so a large sheet
// is scanned on a second thread while this one builds.
void ScanAndBuild(std::string_view xml, const XlsxSheetParser::Context& context, Builder& builder)
{
    if (xml.size() < kThreadedSize) {
        Batch batch;
        DirectSink sink(builder);
        Scan(xml, context, sink, &batch);
        return;
    }
    BatchQueue queue;
    std::thread scanning([&] {
        try {
            Scan(xml, context, queue, queue.TakeEmpty());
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

bool XlsxSheetParser::Parse(std::string_view xml, const Context& context, Workbook::Sheet& sheet, QString& reason)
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
    } catch (const orcus::parse_error& e) {
        reason = QStringLiteral("工作表“%1”的内容已损坏（XML 格式错误，位置 %2）")
                     .arg(context.sheetName, QString::number(e.offset()));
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

bool XlsxSheetParser::SerialToDate(double serial, bool date1904, QDateTime& date)
{
    static const QDate epoch(1899, 12, 30);
    if (!std::isfinite(serial))
        return false;
    if (date1904)
        serial += 1462;
    else if (serial >= 1 && serial < 60)
        serial += 1; // Excel counts a 29 February 1900 that never was
    // Excel shows no dates before its epoch nor after 9999-12-31.
    if (serial < 0 || serial >= 2958466)
        return false;
    qint64 days = static_cast<qint64>(std::floor(serial));
    qint64 msecs = std::llround((serial - static_cast<double>(days)) * 86400000.0);
    if (msecs >= 86400000) {
        ++days;
        msecs -= 86400000;
    }
    date = QDateTime(epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
    return date.isValid();
}

QString XlsxSheetParser::ColumnName(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}
