/*
 * Reads .xls workbooks. It opens the OLE2 container through libgsf, finds the workbook stream, and
 * reads the globals substream once: the sheet list with stream offsets, the shared strings, which
 * XF indexes show dates, and the 1900 or 1904 date system. ReadSheet then walks one worksheet's
 * records from its BOUNDSHEET offset through StreamWindow, RecordWalker and ContinuedReader.
 * SheetParser turns the value records into typed cells, within cell and slot budgets that bound
 * memory. Open, OpenBytes or OpenWorkbookStream must succeed before SheetNames or ReadSheet is
 * used, and each of them resets all state first.
 */
#include "XlsReader.h"

#include "Biff8.h"
#include "DateText.h"
#include "ExcelSerial.h"
#include "WorkbookLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

namespace {

using Workbook::Cell;
namespace Rec = Biff8::Record;

// Below 2^53, every whole double converts to qint64 exactly; whole values at or above it stay
// Number cells.
constexpr double kExactIntegerLimit = 9007199254740992.0; // 2^53
// Records between two reports of progress.
constexpr uint32_t kRecordsPerReport = 16384;
// Empty cells within rows a sheet may hold for each cell with a value, and beyond that.
constexpr uint64_t kCellSlotsPerCell = 16;
constexpr uint64_t kFreeCellSlots = uint64_t(1) << 20;

// One record: the type and body length from its 4-byte header, with data pointing into the
// StreamWindow buffer, or null when the body is empty.
struct RecordView
{
    uint16_t type = 0;
    uint32_t length = 0;
    const uint8_t* data = nullptr;
};

// The Workbook stream, seen through a window that moves forward with the records, so that a
// large workbook is never copied whole into memory (fresh memory costs more than parsing).
class StreamWindow
{
public:
    // A record body is at most 65,535 bytes, by its 16-bit length, so any record fits in one
    // window.
    static constexpr size_t kCapacity = 1 << 20; // beyond the largest record (64 KiB)

    // A size that libgsf reports as negative is taken as 0, and every Bytes call then answers
    // null.
    explicit StreamWindow(GsfInput* input)
        : m_input(input)
        , m_size(static_cast<uint64_t>(std::max<gsf_off_t>(gsf_input_size(input), 0)))
    {
    }

    uint64_t Size() const { return m_size; }
    bool Failed() const { return m_failed; }

    // Bytes [offset, offset + length) of the stream, valid until the next call; null beyond
    // the end of the stream or when the container cannot be read there.
    const uint8_t* Bytes(uint64_t offset, size_t length)
    {
        // Zero-length requests also answer null, which is why RecordWalker::Read asks for a body
        // only when the length is above 0.
        if (offset + length > m_size || length == 0 || length > kCapacity)
            return nullptr;
        // When the whole range lies inside the current window, the answer points into the existing
        // buffer.
        if (offset >= m_begin && offset + length <= m_begin + m_filled)
            return m_buffer.data() + (offset - m_begin);
        // Otherwise the window is refilled from offset with up to 1 MiB, or whatever is left of
        // the stream. The records that follow then come from memory until the window is passed.
        // Any pointer handed out earlier now points at changed bytes.
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kCapacity, m_size - offset));
        if (m_buffer.size() < count)
            m_buffer.resize(count);
        // gsf_input_seek answers TRUE on failure.
        if (gsf_input_seek(m_input, static_cast<gsf_off_t>(offset), G_SEEK_SET)
            || !gsf_input_read(m_input, count, m_buffer.data())) {
            // m_failed tells a container that could not be read apart from a plain end of stream,
            // for TruncationReason.
            m_failed = true;
            m_filled = 0;
            return nullptr;
        }
        m_begin = offset;
        m_filled = count;
        return m_buffer.data();
    }

private:
    GsfInput* m_input;
    uint64_t m_size;
    std::vector<uint8_t> m_buffer;
    uint64_t m_begin = 0;
    size_t m_filled = 0;
    bool m_failed = false;
};

// Walks the records of the stream from an offset. A record's data stays valid until the walk
// moves on.
class RecordWalker
{
public:
    // offset is where the walk starts; for a sheet it is the position given by the sheet's
    // BOUNDSHEET record.
    RecordWalker(StreamWindow& window, uint64_t offset)
        : m_window(window)
        , m_offset(offset)
    {
    }

    // False at the end of the stream, or at a record that runs past it.
    bool Next(RecordView& record) { return Read(record); }

    // The body of the next record when it is a CONTINUE, consumed.
    bool NextContinue(std::span<const uint8_t>& body)
    {
        // The position is remembered so that a record that is not a CONTINUE is left for the next
        // call to Next.
        const uint64_t start = m_offset;
        RecordView record;
        if (!Read(record))
            return false;
        if (record.type != Rec::Continue) {
            m_offset = start;
            return false;
        }
        body = {record.data, record.length};
        return true;
    }

    // The bytes not yet walked. Parse uses this for progress, and the SST reserve uses it to bound
    // the string count.
    uint64_t Remaining() const { return m_window.Size() - m_offset; }

private:
    bool Read(RecordView& record)
    {
        // Each record is a 16-bit type and a 16-bit body length, both little-endian, followed by
        // the body.
        const uint8_t* header = m_window.Bytes(m_offset, 4);
        if (!header)
            return false;
        record.type = Biff8::U16(header);
        record.length = Biff8::U16(header + 2);
        record.data = nullptr;
        if (record.length > 0) {
            record.data = m_window.Bytes(m_offset + 4, record.length);
            if (!record.data)
                return false;
        }
        // The offset moves on only after both header and body were read, so a record cut off by
        // the end of the stream is never consumed.
        m_offset += 4 + record.length;
        return true;
    }

    StreamWindow& m_window;
    uint64_t m_offset;
};

// A record body continued over the CONTINUE records after it, taken from the walker as they
// are needed. Plain fields run on across the boundaries; the characters of a string that is
// split start each continuation with a fresh flags byte.
class ContinuedReader
{
public:
    // first is the record's own body, or its part from some offset. Each CONTINUE body replaces
    // m_current once the previous one is used up.
    ContinuedReader(RecordWalker& walker, std::span<const uint8_t> first)
        : m_walker(walker)
        , m_current(first)
    {
    }

    bool Byte(uint8_t& value)
    {
        // A loop rather than a test, so that empty CONTINUE bodies are passed over.
        while (m_offset == m_current.size()) {
            if (!Advance())
                return false;
        }
        value = m_current[m_offset++];
        return true;
    }

    bool U16(uint16_t& value)
    {
        uint8_t lo, hi;
        if (!Byte(lo) || !Byte(hi))
            return false;
        value = static_cast<uint16_t>(lo | (hi << 8));
        return true;
    }

    bool U32(uint32_t& value)
    {
        uint16_t lo, hi;
        if (!U16(lo) || !U16(hi))
            return false;
        value = lo | (static_cast<uint32_t>(hi) << 16);
        return true;
    }

    bool Skip(uint64_t count)
    {
        while (count > 0) {
            const size_t available = m_current.size() - m_offset;
            if (available == 0) {
                if (!Advance())
                    return false;
                continue;
            }
            const size_t step = static_cast<size_t>(std::min<uint64_t>(count, available));
            m_offset += step;
            count -= step;
        }
        return true;
    }

    // The QString is sized first and filled in place through its UTF-16 buffer. On failure it
    // holds a partly filled text, which every caller drops.
    bool Chars(uint32_t count, bool wide, QString& text)
    {
        text.resize(count);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        uint32_t done = 0;
        while (done < count) {
            if (m_offset == m_current.size()) {
                if (!Advance() || m_current.empty())
                    return false;
                // A string split across records starts each continuation with a flags byte of its
                // own, whose bit 0 picks 16-bit characters. For example, 10 single-byte characters
                // of which 4 fit before the record ends may go on after a flags byte with bit 0
                // set, as 6 two-byte characters.
                wide = m_current[0] & 1;
                m_offset = 1;
            }
            const size_t charSize = wide ? 2 : 1;
            // fit is the number of whole characters the rest of this body holds. 7 bytes left of
            // wide text hold 3 characters, and the odd byte left over makes the next round fail.
            const size_t fit = std::min<size_t>(count - done, (m_current.size() - m_offset) / charSize);
            if (fit == 0) {
                // A continuation that holds its flags byte and no character goes on in the next
                // one; half a character at the end of a record is damage.
                if (m_offset < m_current.size())
                    return false;
                continue;
            }
            const uint8_t* p = m_current.data() + m_offset;
            if (wide) {
                for (size_t i = 0; i < fit; ++i)
                    out[done + i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
            } else {
                for (size_t i = 0; i < fit; ++i)
                    out[done + i] = p[i];
            }
            m_offset += fit * charSize;
            done += static_cast<uint32_t>(fit);
        }
        return true;
    }

    // A string as in the shared string table: 16-bit length, flags, optional counts of
    // formatting runs and of phonetic data, which are skipped.
    bool RichString(QString& text)
    {
        // Flags bit 0 chooses 16-bit characters. Bit 3 adds a 16-bit count of 4-byte formatting
        // runs, and bit 2 adds a 32-bit size of phonetic data. Both counts are read before the
        // characters, and the data they describe is skipped after them.
        uint16_t count;
        uint8_t flags;
        if (!U16(count) || !Byte(flags))
            return false;
        uint16_t runs = 0;
        uint32_t extra = 0;
        if ((flags & 0x08) && !U16(runs))
            return false;
        if ((flags & 0x04) && !U32(extra))
            return false;
        return Chars(count, flags & 1, text) && Skip(uint64_t(runs) * 4) && Skip(extra);
    }

private:
    // Replaces the current body with the next CONTINUE, or fails at any other record and leaves
    // that record to the walker.
    bool Advance()
    {
        if (!m_walker.NextContinue(m_current))
            return false;
        m_offset = 0;
        return true;
    }

    RecordWalker& m_walker;
    std::span<const uint8_t> m_current;
    size_t m_offset = 0;
};

// A string laid out as a 16-bit length, a flags byte and the characters, possibly with
// formatting runs after them (LABEL, RSTRING, STRING, FORMAT), starting at offset.
bool ReadString(RecordWalker& walker, const RecordView& record, size_t offset, QString& text)
{
    // An offset past the body fails here rather than making a span of negative length.
    if (offset > record.length)
        return false;
    ContinuedReader reader(walker, {record.data + offset, record.length - offset});
    uint16_t count;
    uint8_t flags;
    // Example: a LABEL whose body is exactly 8 bytes, with a count of 0 at offset 6, has no room
    // for a flags byte and reads as empty text.
    if (!reader.U16(count))
        return false;
    // Some writers leave out the flags byte of an empty text, as spreadsheet programs accept.
    if (count == 0 && record.length == offset + 2) {
        text.clear();
        return true;
    }
    if (!reader.Byte(flags))
        return false;
    // Counts of formatting runs and phonetic data have no place here, but are tolerated.
    const uint64_t counts = (flags & 0x08 ? 2 : 0) + (flags & 0x04 ? 4 : 0);
    // Here the run count and phonetic size sit before the characters and are skipped. Whatever
    // follows the characters is not read, since the walker has already moved past the record.
    return reader.Skip(counts) && reader.Chars(count, flags & 1, text);
}

// Excel's built-in number formats that show dates, including those of the Chinese, Japanese
// and Korean versions (27-36, 50-58), which files from those versions leave implicit.
bool IsBuiltInDateFormat(uint16_t id)
{
    // A FORMAT record with the same id overrides this list; see the EOF case of ReadGlobals.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A format shows a date or a time of day when, outside quoted text, [brackets] and escaped
// characters, it has a year, month, day, hour, minute or second token, as the built-in time
// formats 18-21 and 45-47 do.
bool IsDateFormatCode(QStringView code)
{
    // "yyyy-mm-dd", "H:MM" (letters are lowered first) and "[h]:mm" count as dates. "0.00",
    // "[Red]0.00", "General" and 0"d" (the d in quotes) do not.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].toLower().unicode();
        if (c == u'"') {
            // An unclosed quote or bracket runs to the end of the code.
            while (++i < code.size() && code[i] != u'"') { }
        } else if (c == u'[') {
            while (++i < code.size() && code[i] != u']') { }
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after a backslash, underscore or asterisk is stepped over, so \d or *d
            // never counts as a date token.
            ++i;
        } else if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's') {
            return true;
        }
    }
    return false;
}

// An error code not in the list shows as its number, for example #错误(99).
QString ErrorValueText(uint8_t code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#错误(%1)").arg(code);
    }
}

// Used for the header row only, so a header cell that holds a number or a date still becomes a
// column name.
QString CellText(const Cell& cell)
{
    switch (cell.type) {
    case Cell::Text:
        return cell.text;
    case Cell::Integer:
        return QString::number(cell.integer);
    case Cell::Number:
        return QString::number(cell.number, 'g', QLocale::FloatingPointShortest);
    case Cell::Date:
        return DateText::Stored(cell.date);
    case Cell::Empty:
        break;
    }
    return {};
}

// gsf_init runs once per process, even when readers are opened from several threads at once.
void InitGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// The deleter for GPtr: libgsf objects are GObjects released with g_object_unref, and a null
// pointer is passed over.
struct GObjectUnref
{
    void operator()(void* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// Reads one worksheet's records into a Sheet.
class SheetParser
{
public:
    // The parser keeps references only. The reader's shared strings and date flags, both names and
    // the target sheet must outlive Parse.
    SheetParser(const QString& fileName, const QString& sheetName, const std::vector<QString>& sharedStrings,
                const std::vector<bool>& dateXf, bool is1904, Workbook::Sheet& sheet)
        : m_fileName(fileName)
        , m_sheetName(sheetName)
        , m_sharedStrings(sharedStrings)
        , m_dateXf(dateXf)
        , m_1904(is1904)
        , m_sheet(sheet)
    {
    }

    // A progress that answers false stops the read.
    bool Parse(StreamWindow& window, uint32_t offset, const Workbook::ReadProgress& progress, QString& error)
    {
        RecordWalker walker(window, offset);
        // The budget goes by the size of the whole workbook stream, not of this one sheet: a
        // 10,000,000-byte stream allows 1,048,576 + 20,000,000 cells.
        m_cellBudget = WorkbookLimits::ItemsAllowed(window.Size());
        uint32_t records = 0;
        RecordView record;
        // The offset from BOUNDSHEET must land on a BOF whose substream field, at bytes 2-3, says
        // worksheet; anything else means the offset is wrong.
        if (!walker.Next(record) || record.type != Rec::Bof || record.length < 4
            || Biff8::U16(record.data + 2) != Biff8::kSubstreamWorksheet) {
            error = Damaged(QStringLiteral("工作表“%1”的数据位置不对").arg(m_sheetName));
            return false;
        }
        int depth = 0; // charts embedded in the sheet bring their own BOF ... EOF
        while (walker.Next(record)) {
            if (record.type == Rec::Bof) {
                ++depth;
                continue;
            }
            if (record.type == Rec::Eof) {
                // A post-decrement: an EOF at depth 0 ends the sheet, while a deeper one closes an
                // embedded substream.
                if (depth-- > 0)
                    continue;
                // A FORMULA still waiting for its STRING at the end of the sheet has no result.
                if (!ResolvePendingString(error))
                    return false;
                Finish();
                return true;
            }
            if (depth > 0)
                continue;
            if (!Handle(walker, record, error))
                return false;
            // At only raises the flag and hands out a scratch cell, so the record that crossed the
            // budget finishes and the read stops here.
            if (m_overBudget) {
                // m_cells above the budget means too many cells; otherwise the empty slots outgrew
                // the cells.
                error = m_cells > m_cellBudget
                    ? QStringLiteral("无法读取“%1”：工作表“%2”的单元格超过 %3 个（上限），文件可能是恶意构造的或已损坏")
                          .arg(m_fileName, m_sheetName, QString::number(m_cellBudget))
                    : QStringLiteral("无法读取“%1”：工作表“%2”的单元格分布异常（很少的数据分散在极大的范围里），"
                                     "文件可能已损坏")
                          .arg(m_fileName, m_sheetName);
                return false;
            }
            // done is the position in the stream counted from its start, so progress for a later
            // sheet begins above 0.
            if (progress && ++records % kRecordsPerReport == 0
                && !progress(static_cast<qint64>(window.Size() - walker.Remaining()),
                             static_cast<qint64>(window.Size()))) {
                error = QStringLiteral("无法读取“%1”：读取已取消").arg(m_fileName);
                return false;
            }
        }
        // The records ran out, or one ran past the end of the stream, before the sheet's own EOF.
        error = Damaged(QStringLiteral("工作表“%1”没有完整的结尾，文件可能被截断").arg(m_sheetName));
        return false;
    }

private:
    QString Damaged(const QString& reason) const
    {
        return QStringLiteral("无法读取“%1”：文件已损坏或不完整（%2）").arg(m_fileName, reason);
    }

    QString Reference(uint32_t row, uint32_t column) const { return Biff8::CellReference(m_sheetName, row, column); }

    // Every cell record begins with a 2-byte row and a 2-byte column, and minimum is the least
    // body each type needs. A FORMULA still waiting for its STRING is settled here as missing, so
    // its STRING must come before the next cell record.
    bool CellRecord(const RecordView& record, uint32_t minimum, QString& error)
    {
        if (record.length < minimum) {
            error = Damaged(QStringLiteral("工作表“%1”中有残缺的单元格记录").arg(m_sheetName));
            return false;
        }
        if (Biff8::U16(record.data + 2) >= Biff8::kMaxColumns) {
            error = Damaged(QStringLiteral("单元格 %1 超出 256 列")
                                .arg(Reference(Biff8::U16(record.data), Biff8::U16(record.data + 2))));
            return false;
        }
        return ResolvePendingString(error);
    }

    bool Handle(RecordWalker& walker, const RecordView& record, QString& error)
    {
        const uint8_t* p = record.data;
        switch (record.type) {
        case Rec::Dimensions:
            // The rows a sheet says it has: a few bytes of vector each, so a damaged count
            // costs little.
            if (record.length >= 12) {
                // The count at bytes 4-7 includes the header row and is capped at 65,536, so a
                // count of 101 reserves 100 rows.
                const uint32_t rows = std::min<uint32_t>(Biff8::U32(p + 4), Biff8::kMaxRows);
                if (rows > 1)
                    m_sheet.rows.reserve(rows - 1);
            }
            return true;
        case Rec::LabelSst: {
            if (!CellRecord(record, 10, error))
                return false;
            // The shared string index sits at bytes 6-9. It can point past the table when the SST
            // was cut short in ReadGlobals.
            const uint32_t index = Biff8::U32(p + 6);
            if (index >= m_sharedStrings.size()) {
                error = Damaged(
                    QStringLiteral("单元格 %1 引用的文字不存在").arg(Reference(Biff8::U16(p), Biff8::U16(p + 2))));
                return false;
            }
            PutText(Biff8::U16(p), Biff8::U16(p + 2), m_sharedStrings[index]);
            return true;
        }
        case Rec::Number:
            if (!CellRecord(record, 14, error))
                return false;
            // NUMBER holds the row, the column, the XF at bytes 4-5 and an 8-byte double at 6, 14
            // bytes in all.
            PutNumber(Biff8::U16(p), Biff8::U16(p + 2), Biff8::U16(p + 4), Biff8::F64(p + 6));
            return true;
        case Rec::Rk:
            if (!CellRecord(record, 10, error))
                return false;
            PutNumber(Biff8::U16(p), Biff8::U16(p + 2), Biff8::U16(p + 4), Biff8::RkValue(Biff8::U32(p + 6)));
            return true;
        case Rec::MulRk: {
            if (!CellRecord(record, 6, error))
                return false;
            const uint32_t row = Biff8::U16(p);
            const uint32_t first = Biff8::U16(p + 2);
            // The body is the row, the first column, 6 bytes (XF and RK) per cell, and a 2-byte
            // last column that the division leaves out. A 24-byte body holds 3 cells.
            const uint32_t count = (record.length - 4) / 6;
            // first + count may reach exactly 256: cells 250 to 255 are 6 cells.
            if (first + count > Biff8::kMaxColumns) {
                error = Damaged(QStringLiteral("单元格 %1 起的一组数超出 256 列").arg(Reference(row, first)));
                return false;
            }
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* item = p + 4 + 6 * i;
                PutNumber(row, first + i, Biff8::U16(item), Biff8::RkValue(Biff8::U32(item + 2)));
            }
            return true;
        }
        case Rec::Label:
        case Rec::RString: {
            if (!CellRecord(record, 8, error))
                return false;
            QString text;
            // The text starts at byte 6, after the row, column and XF. A text split over CONTINUE
            // records is read from those records too.
            if (!ReadString(walker, record, 6, text)) {
                error = Damaged(
                    QStringLiteral("单元格 %1 的文字不完整").arg(Reference(Biff8::U16(p), Biff8::U16(p + 2))));
                return false;
            }
            PutText(Biff8::U16(p), Biff8::U16(p + 2), text);
            return true;
        }
        case Rec::BoolErr:
            if (!CellRecord(record, 8, error))
                return false;
            // Byte 6 is the value, and byte 7 says whether it is an error code rather than a
            // boolean. True and false become the integers 1 and 0.
            if (p[7]) {
                error = ErrorValue(Biff8::U16(p), Biff8::U16(p + 2), p[6], false);
                return false;
            }
            PutInteger(Biff8::U16(p), Biff8::U16(p + 2), p[6] ? 1 : 0);
            return true;
        case Rec::Formula:
            return Formula(record, error);
        case Rec::String:
            return FormulaString(walker, record, error);
        default: // blanks, formatting and everything else that holds no value
            return true;
        }
    }

    bool Formula(const RecordView& record, QString& error)
    {
        if (!CellRecord(record, 16, error))
            return false;
        const uint8_t* p = record.data;
        const uint32_t row = Biff8::U16(p), column = Biff8::U16(p + 2);
        const uint16_t xf = Biff8::U16(p + 4);
        const uint8_t* value = p + 6;
        // The cached result is 8 bytes at offset 6. Unless its last two bytes carry the marker, it
        // is a double, and that double must be finite.
        if (Biff8::U16(value + 6) != Biff8::kFormulaNotNumber) {
            const double number = Biff8::F64(value);
            if (!std::isfinite(number)) {
                error = NoResult(row, column);
                return false;
            }
            PutNumber(row, column, xf, number);
            return true;
        }
        // Otherwise byte 0 gives the kind of result, and byte 2 holds a boolean or error code.
        switch (value[0]) {
        case 0: // the text follows in a STRING record
            // The text comes in the STRING record that follows. CellRecord and the sheet's EOF
            // refuse any cell record or end that comes before it.
            m_pendingString = true;
            m_pendingRow = row;
            m_pendingColumn = column;
            return true;
        case 1:
            PutInteger(row, column, value[2] ? 1 : 0);
            return true;
        case 2:
            error = ErrorValue(row, column, value[2], true);
            return false;
        case 3: // an empty text: the cell shows nothing
            return true;
        default:
            error = NoResult(row, column);
            return false;
        }
    }

    bool FormulaString(RecordWalker& walker, const RecordView& record, QString& error)
    {
        // A STRING with no FORMULA waiting for it is passed over.
        if (!m_pendingString)
            return true;
        m_pendingString = false;
        QString text;
        if (!ReadString(walker, record, 0, text)) {
            error = Damaged(QStringLiteral("单元格 %1 的公式结果不完整").arg(Reference(m_pendingRow, m_pendingColumn)));
            return false;
        }
        PutText(m_pendingRow, m_pendingColumn, text);
        return true;
    }

    // Called before each cell record and at the sheet's EOF.
    bool ResolvePendingString(QString& error)
    {
        if (!m_pendingString)
            return true;
        m_pendingString = false;
        error = NoResult(m_pendingRow, m_pendingColumn);
        return false;
    }

    QString NoResult(uint32_t row, uint32_t column) const
    {
        return QStringLiteral("无法读取“%1”：单元格 %2 是公式，但文件中没有保存它的计算结果；"
                              "请在 Excel 中打开该文件、重新计算并保存后再试")
            .arg(m_fileName, Reference(row, column));
    }

    QString ErrorValue(uint32_t row, uint32_t column, uint8_t code, bool formula) const
    {
        return QStringLiteral("无法读取“%1”：单元格 %2 的%3是错误值 %4；请在 Excel 中改正后再试")
            .arg(m_fileName, Reference(row, column), formula ? QStringLiteral("公式结果") : QStringLiteral("值"),
                 ErrorValueText(code));
    }

    // Row 0 is the header; row r > 0 is m_sheet.rows[r - 1], and the rows in between are filled in
    // as empty Rows. Every call counts against the budget, a cell written twice included. An
    // over-budget cell goes to m_scratch, so callers never see a failure here.
    Cell& At(uint32_t row, uint32_t column)
    {
        Workbook::Row* cells;
        if (row == 0) {
            cells = &m_headerCells;
        } else {
            if (row > m_sheet.rows.size())
                m_sheet.rows.resize(row);
            cells = &m_sheet.rows[row - 1];
        }
        // Rows are dense: a few bytes of a damaged or hostile file could otherwise ask for
        // gigabytes of empty cells. Cells count against the stream's size, and the empty ones
        // before them against the cells, as a sheet may hold a few rows that reach far to the
        // right but not so many that the empty cells outweigh the real ones.
        if (++m_cells > m_cellBudget) {
            m_overBudget = true;
            m_scratch = Cell();
            return m_scratch;
        }
        if (column >= cells->size()) {
            // Slots are the cells a row grows by: a first cell at column 200 of an empty row adds
            // 201.
            m_slots += column + 1 - cells->size();
            if (m_slots > m_cells * kCellSlotsPerCell + kFreeCellSlots) {
                m_overBudget = true;
                m_scratch = Cell();
                return m_scratch;
            }
            // A new row is made as wide as the row before it, as a table's rows are; not as wide
            // as the widest, which one row of a hostile file could make 256 cells for every row.
            if (cells->capacity() == 0)
                cells->reserve(std::max<size_t>(m_lastWidth, column + 1));
            cells->resize(column + 1);
            // Remembered so that the next new row is reserved at least this wide.
            m_lastWidth = cells->size();
        }
        return (*cells)[column];
    }

    void PutText(uint32_t row, uint32_t column, const QString& text)
    {
        // Empty text makes no cell, so it is not counted and the row is not widened.
        if (text.isEmpty())
            return;
        Cell& cell = At(row, column);
        cell.type = Cell::Text;
        cell.text = text;
    }

    void PutInteger(uint32_t row, uint32_t column, qint64 value)
    {
        Cell& cell = At(row, column);
        cell.type = Cell::Integer;
        cell.integer = value;
    }

    // An XF index beyond the XF records read is not a date.
    bool IsDate(uint16_t xf) const { return xf < m_dateXf.size() && m_dateXf[xf]; }

    void PutNumber(uint32_t row, uint32_t column, uint16_t xf, double value)
    {
        if (IsDate(xf)) {
            // When DateCell refuses a serial under a date format, such as -1, the code falls
            // through and stores the number.
            if (std::optional<Cell> date = ExcelSerial::DateCell(value, m_1904)) {
                At(row, column) = std::move(*date);
                return;
            }
        }
        // 3.0 becomes Integer 3; 3.5, and any whole value of 2^53 or more, stays a Number.
        if (value == std::trunc(value) && std::fabs(value) < kExactIntegerLimit) {
            PutInteger(row, column, static_cast<qint64>(value));
            return;
        }
        Cell& cell = At(row, column);
        cell.type = Cell::Number;
        cell.number = value;
    }

    // Runs only at the sheet's EOF. The header takes one text per cell up to the last filled one,
    // with empty text for empty cells.
    void Finish()
    {
        m_sheet.name = m_sheetName;
        m_sheet.header.clear();
        for (const Cell& cell : m_headerCells)
            m_sheet.header.append(CellText(cell));
    }

    const QString& m_fileName;
    const QString& m_sheetName;
    const std::vector<QString>& m_sharedStrings;
    const std::vector<bool>& m_dateXf;
    const bool m_1904;
    Workbook::Sheet& m_sheet;
    // Row 0 as cells, turned into texts by Finish.
    Workbook::Row m_headerCells;
    size_t m_lastWidth = 0;
    // m_cells counts every At call, and m_slots every slot, empty or filled, that the rows grew
    // by.
    uint64_t m_cells = 0, m_slots = 0;
    uint64_t m_cellBudget = 0;
    bool m_overBudget = false;
    // Where writes past the budget go; it is overwritten at each refusal.
    Cell m_scratch;
    // Set by a FORMULA whose text is in the next STRING, together with the cell that text belongs
    // to.
    bool m_pendingString = false;
    uint32_t m_pendingRow = 0, m_pendingColumn = 0;
};

} // namespace

namespace {

// Failed means the container could not be read at some point; otherwise the stream simply ended
// early.
QString TruncationReason(const StreamWindow& window)
{
    return window.Failed() ? QStringLiteral("文件已损坏或不完整，工作簿数据读不全")
                           : QStringLiteral("文件已损坏或不完整（工作簿数据提前结束）");
}

} // namespace

// Members are destroyed in reverse order: the window before the stream it reads, the streams
// before the container, and bytes last, since the memory inputs read it in place.
struct XlsReader::Source
{
    QByteArray bytes; // the file, when it was handed over in memory
    GPtr<GsfInput> input;
    GPtr<GsfInfile> ole;
    GPtr<GsfInput> book;
    std::unique_ptr<StreamWindow> window;
};

XlsReader::XlsReader() = default;
XlsReader::~XlsReader() = default;

QString XlsReader::Failure(const QString& reason) const
{
    return QStringLiteral("无法读取“%1”：%2").arg(m_fileName, reason);
}

// Every Open starts from a fresh Source and empty tables, so a reader can be opened again for
// another file.
void XlsReader::Reset(const QString& fileName)
{
    m_fileName = fileName;
    m_source = std::make_unique<Source>();
    m_sheets.clear();
    m_sharedStrings.clear();
    m_dateXf.clear();
    m_1904 = false;
}

bool XlsReader::Open(const QString& path, QString& error)
{
    // Messages give only the file name, not the path.
    Reset(QFileInfo(path).fileName());
    if (!QFileInfo::exists(path)) {
        error = Failure(QStringLiteral("文件不存在"));
        return false;
    }
    InitGsf();
    GError* gerror = nullptr;
    // The path goes to libgsf in the local file-name encoding.
    m_source->input.reset(gsf_input_stdio_new(QFile::encodeName(path).constData(), &gerror));
    if (!m_source->input) {
        error = Failure(QStringLiteral("文件打不开（%1）")
                            .arg(gerror && gerror->message ? QString::fromUtf8(gerror->message) : QString()));
        g_clear_error(&gerror);
        return false;
    }
    g_clear_error(&gerror);
    return OpenContainer(error) && ReadGlobals(error);
}

bool XlsReader::OpenBytes(const QByteArray& bytes, const QString& fileName, QString& error)
{
    Reset(fileName);
    InitGsf();
    // The bytes are kept in Source for as long as the memory input that reads them lives.
    m_source->bytes = bytes;
    m_source->input.reset(gsf_input_memory_new(reinterpret_cast<const guint8*>(m_source->bytes.constData()),
                                               m_source->bytes.size(), FALSE));
    if (!m_source->input) {
        error = Failure(QStringLiteral("文件不是 Excel 97-2003 工作簿（.xls）"));
        return false;
    }
    return OpenContainer(error) && ReadGlobals(error);
}

// For a Workbook stream already taken out of its container: the container step is skipped and the
// globals are read directly.
bool XlsReader::OpenWorkbookStream(const QByteArray& stream, const QString& fileName, QString& error)
{
    Reset(fileName);
    InitGsf();
    m_source->bytes = stream;
    m_source->book.reset(gsf_input_memory_new(reinterpret_cast<const guint8*>(m_source->bytes.constData()),
                                              m_source->bytes.size(), FALSE));
    if (!m_source->book) {
        error = Failure(QStringLiteral("文件不是 Excel 97-2003 工作簿（.xls）"));
        return false;
    }
    m_source->window = std::make_unique<StreamWindow>(m_source->book.get());
    return ReadGlobals(error);
}

namespace {

// The first bytes of an Excel 2.x, 3.0 or 4.0 file, which is a bare record stream without a
// container: a BOF record of those versions.
bool IsBiff2To4(const uint8_t* head, size_t size)
{
    // A bare BOF of those versions has one of three record types and a body of 4 to 16 bytes.
    if (size < 4)
        return false;
    const uint16_t type = Biff8::U16(head);
    const uint16_t length = Biff8::U16(head + 2);
    return (type == 0x0009 || type == 0x0209 || type == 0x0409) && length >= 4 && length <= 16;
}

// The stream of an OLE2 container that holds a workbook: "Workbook" (Excel 97 and later) or
// "Book" (Excel 5.0/95), in whatever case the producer wrote it. Which version it holds is told
// by its first record, not by its name: some producers put a BIFF8 workbook in a "Book".
GsfInput* WorkbookStream(GsfInfile* ole, bool& encrypted)
{
    // A Workbook stream ends the search at once, and any Book taken before it is released. Of
    // several Book streams, the first is kept. The caller owns the input returned.
    GsfInput* book = nullptr;
    encrypted = false;
    const int children = gsf_infile_num_children(ole);
    for (int i = 0; i < children; ++i) {
        const char* name = gsf_infile_name_by_index(ole, i);
        if (!name)
            continue;
        const QString childName = QString::fromUtf8(name);
        if (childName.compare(u"Workbook", Qt::CaseInsensitive) == 0) {
            if (book)
                g_object_unref(book);
            return gsf_infile_child_by_index(ole, i);
        }
        if (!book && childName.compare(u"Book", Qt::CaseInsensitive) == 0)
            book = gsf_infile_child_by_index(ole, i);
        else if (childName == u"EncryptedPackage")
            encrypted = true;
    }
    // encrypted matters only when no workbook stream was found; the caller then decides by it.
    return book;
}

const QString kTooOld = QStringLiteral("文件是 Excel 95 或更早版本（Excel 2.x 至 5.0/95）的工作簿，版本太旧，无法读取；"
                                       "请在 Excel 中另存为“Excel 97-2003 工作簿”或 .xlsx 后再试");

} // namespace

// Reads only the first 8 bytes before opening any container. A failed open, or a file that is
// neither OLE2 nor a bare old stream, is Unknown. A container that libgsf cannot parse is Damaged.
XlsReader::Content XlsReader::Inspect(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Content::Unknown;
    const QByteArray head = file.read(8);
    file.close();
    if (IsBiff2To4(reinterpret_cast<const uint8_t*>(head.constData()), static_cast<size_t>(head.size())))
        return Content::TooOld;
    if (!head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Content::Unknown;
    InitGsf();
    GError* gerror = nullptr;
    const GPtr<GsfInput> input(gsf_input_stdio_new(QFile::encodeName(path).constData(), &gerror));
    g_clear_error(&gerror);
    if (!input)
        return Content::Unknown;
    const GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &gerror));
    g_clear_error(&gerror);
    if (!ole)
        return Content::Damaged;
    bool encrypted = false;
    const GPtr<GsfInput> book(WorkbookStream(ole.get(), encrypted));
    if (!book)
        return encrypted ? Content::Encrypted : Content::OtherDocument;
    // Six bytes: the record type, the length and the BOF's version field.
    const guint8* bof = gsf_input_size(book.get()) >= 6 ? gsf_input_read(book.get(), 6, nullptr) : nullptr;
    if (!bof || Biff8::U16(bof) != Rec::Bof)
        return bof && IsBiff2To4(bof, 6) ? Content::TooOld : Content::Damaged;
    // Any version other than BIFF8, Biff5 included, counts as too old.
    return Biff8::U16(bof + 4) == Biff8::kVersionBiff8 ? Content::Workbook97 : Content::TooOld;
}

QString XlsReader::TooOldReason()
{
    return kTooOld;
}

// Uses the first 8 bytes to tell an old bare stream, an .xlsx and anything else apart before
// libgsf parses the container.
bool XlsReader::OpenContainer(QString& error)
{
    GsfInput* input = m_source->input.get();
    const gsf_off_t size = gsf_input_size(input);
    const guint8* head = size >= 8 ? gsf_input_read(input, 8, nullptr) : nullptr;
    static const char oleMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (!head || std::memcmp(head, oleMagic, 8) != 0) {
        if (head && IsBiff2To4(head, 8))
            error = Failure(kTooOld);
        else if (head && std::memcmp(head, "PK\x03\x04", 4) == 0)
            error = Failure(QStringLiteral("文件是 Excel 2007 及以后的工作簿（.xlsx，zip 格式），不是 Excel 97-2003 "
                                           "文件（.xls）；请把扩展名改为 .xlsx 后再试"));
        else
            error = Failure(QStringLiteral("文件不是 Excel 97-2003 工作簿（.xls）"));
        return false;
    }
    // The read above moved the input on, so the container is parsed from the start.
    gsf_input_seek(input, 0, G_SEEK_SET);
    GError* gerror = nullptr;
    m_source->ole.reset(gsf_infile_msole_new(input, &gerror));
    g_clear_error(&gerror);
    if (!m_source->ole) {
        error = Failure(QStringLiteral("文件已损坏或不完整，无法打开其中的工作簿"));
        return false;
    }
    bool encrypted = false;
    m_source->book.reset(WorkbookStream(m_source->ole.get(), encrypted));
    if (!m_source->book) {
        if (encrypted)
            error = Failure(QStringLiteral("文件设置了打开密码（已加密），请先在 Excel 中取消密码、保存后再试"));
        else
            error = Failure(QStringLiteral("文件是其他 Office 文档（例如 Word 文档），不是 Excel 工作簿"));
        return false;
    }
    m_source->window = std::make_unique<StreamWindow>(m_source->book.get());
    return true;
}

bool XlsReader::ReadGlobals(QString& error)
{
    StreamWindow& window = *m_source->window;
    RecordWalker walker(window, 0);
    RecordView record;
    const bool read = walker.Next(record);
    // An old-version BOF inside a container is refused as too old, just like a bare one.
    if (read && (record.type == 0x0009 || record.type == 0x0209 || record.type == 0x0409)) {
        error = Failure(kTooOld);
        return false;
    }
    if (!read || record.type != Rec::Bof || record.length < 4) {
        error = Failure(window.Failed() ? TruncationReason(window)
                                        : QStringLiteral("文件已损坏（工作簿数据的开头不对）"));
        return false;
    }
    // The version is at bytes 0-1 and the substream kind at 2-3. Biff5 is too old; any other
    // version is damage.
    const uint16_t version = Biff8::U16(record.data);
    if (version != Biff8::kVersionBiff8) {
        error = Failure(version == Biff8::kVersionBiff5
                            ? kTooOld
                            : QStringLiteral("文件已损坏或不是 Excel 97-2003 工作簿（版本标记不对）"));
        return false;
    }
    if (Biff8::U16(record.data + 2) != Biff8::kSubstreamGlobals) {
        error = Failure(QStringLiteral("文件已损坏（工作簿数据的开头不对）"));
        return false;
    }

    // xfFormats[i] is the number format of XF i, in record order; formats holds the codes of
    // FORMAT records by id.
    std::vector<uint16_t> xfFormats;
    std::unordered_map<uint16_t, QString> formats;
    while (walker.Next(record)) {
        const uint8_t* p = record.data;
        switch (record.type) {
        case Rec::Eof: {
            // At the globals' EOF each XF gets a date flag, worked out once per format id. A
            // FORMAT record with that id decides by its code; otherwise the built-in list decides
            // by the id.
            m_dateXf.resize(xfFormats.size());
            std::unordered_map<uint16_t, bool> known;
            for (size_t i = 0; i < xfFormats.size(); ++i) {
                const uint16_t id = xfFormats[i];
                auto it = known.find(id);
                if (it == known.end()) {
                    const auto format = formats.find(id);
                    const bool date
                        = format != formats.end() ? IsDateFormatCode(format->second) : IsBuiltInDateFormat(id);
                    it = known.emplace(id, date).first;
                }
                m_dateXf[i] = it->second;
            }
            return true;
        }
        // A FILEPASS in the globals marks an encrypted workbook, which is refused.
        case Rec::FilePass:
            error = Failure(QStringLiteral("文件设置了打开密码（已加密），请先在 Excel 中取消密码、保存后再试"));
            return false;
        case Rec::DateMode:
            if (record.length >= 2)
                m_1904 = Biff8::U16(p) & 1;
            break;
        // The number format id of an XF sits at bytes 2-3.
        case Rec::Xf:
            if (record.length >= 4)
                xfFormats.push_back(Biff8::U16(p + 2));
            break;
        case Rec::Format: {
            QString code;
            if (record.length >= 2) {
                const uint16_t id = Biff8::U16(p);
                // A FORMAT whose code cannot be read is left out, and its id then falls back to
                // the built-in list.
                if (ReadString(walker, record, 2, code))
                    formats[id] = code;
            }
            break;
        }
        case Rec::BoundSheet: {
            if (record.length < 8)
                break;
            // BOUNDSHEET holds the stream offset at bytes 0-3, the sheet kind at byte 5, the name
            // length at 6 and flags at 7 (bit 0 for 16-bit characters), then the name.
            const uint8_t count = p[6];
            const bool wide = p[7] & 1;
            // A 6-character name in 16-bit characters needs 8 + 12 = 20 bytes of body.
            if (8 + size_t(count) * (wide ? 2 : 1) > record.length) {
                error = Failure(QStringLiteral("文件已损坏（工作表名称不完整）"));
                return false;
            }
            QString name(count, Qt::Uninitialized);
            for (uint8_t i = 0; i < count; ++i)
                name[i] = QChar(wide ? Biff8::U16(p + 8 + 2 * i) : p[8 + i]);
            if (p[5] == 0) // worksheets; charts, macro sheets and modules hold no table
                m_sheets.push_back({name, Biff8::U32(p)});
            break;
        }
        case Rec::Sst: {
            ContinuedReader reader(walker, {p, record.length});
            uint32_t total, unique;
            // The total and unique counts come first, then the strings, which may run on into
            // CONTINUE records. The reserve is capped at a third of the bytes left: an 8,224-byte
            // SST with 991,776 bytes after it reserves at most 333,333 strings, whatever unique
            // says.
            if (!reader.U32(total) || !reader.U32(unique))
                break;
            // Every string takes at least three bytes; a count beyond that is damage.
            m_sharedStrings.reserve(std::min<uint64_t>(unique, (record.length + walker.Remaining()) / 3));
            QString text;
            for (uint32_t i = 0; i < unique; ++i) {
                if (!reader.RichString(text))
                    break; // cells that refer to the missing strings will say so
                m_sharedStrings.push_back(text);
            }
            break;
        }
        default:
            break;
        }
    }
    // The stream ended, or the container failed, before the globals' EOF.
    error = Failure(TruncationReason(window));
    return false;
}

QStringList XlsReader::SheetNames() const
{
    QStringList names;
    for (const SheetEntry& sheet : m_sheets)
        names.append(sheet.name);
    return names;
}

// An exact name wins; otherwise the first name that is equal apart from case. Without a successful
// Open there is no window, and every name is refused.
bool XlsReader::ReadSheet(const QString& sheetName, Workbook::Sheet& sheet, QString& error,
                          const Workbook::ReadProgress& progress)
{
    const SheetEntry* entry = nullptr;
    for (const SheetEntry& candidate : m_sheets) {
        if (candidate.name == sheetName) {
            entry = &candidate;
            break;
        }
    }
    for (size_t i = 0; !entry && i < m_sheets.size(); ++i) {
        if (m_sheets[i].name.compare(sheetName, Qt::CaseInsensitive) == 0)
            entry = &m_sheets[i];
    }
    if (!entry || !m_source || !m_source->window) {
        error = Failure(QStringLiteral("没有名为“%1”的工作表（文件中的工作表：%2）")
                            .arg(sheetName, Workbook::ListedSheetNames(SheetNames())));
        return false;
    }
    // The sheet is emptied before the parse and again after a failure, so a failed read never
    // leaves part of a sheet.
    sheet = Workbook::Sheet();
    SheetParser parser(m_fileName, entry->name, m_sharedStrings, m_dateXf, m_1904, sheet);
    if (!parser.Parse(*m_source->window, entry->offset, progress, error)) {
        sheet = Workbook::Sheet();
        return false;
    }
    return true;
}
