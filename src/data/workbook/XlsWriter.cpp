/*
 * Writes workbooks as Excel 97-2003 BIFF8 records inside an OLE2 container built with libgsf,
 * either to a path or into memory. The work runs in two passes. First, Lay streams every sheet's
 * rows through SheetCellWriter, which encodes each non-empty cell as a LABELSST, RK or NUMBER
 * record into one SpillStore shared by all sheets, while collecting shared strings and each
 * sheet's bounds in a SheetLayout. Only then can Globals build the workbook globals, which need
 * the full string table; Lay then patches each BOUNDSHEET with its sheet's stream offset, summed
 * from head, cell and tail sizes. WriteContainer rewinds the store and writes the globals, then
 * for each sheet its head, its drained cells and its tail, in the order those offsets assumed.
 */
#include "XlsWriter.h"

#include "Biff8.h"
#include "DateText.h"
#include "HiddenPartFile.h"

#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

using Workbook::Cell;
namespace Rec = Biff8::Record;

// Cell formats (XF indexes): 0-14 are the style records every workbook starts with.
constexpr uint16_t kXfGeneral = 15;
// 16 and 17 follow the general format 15 in the order Globals writes its XF records; 164 and 165
// are the ids of the two FORMAT records Globals writes for them.
constexpr uint16_t kXfDate = 16;
constexpr uint16_t kXfDateTime = 17;
constexpr uint16_t kFormatDate = 164;
constexpr uint16_t kFormatDateTime = 165;

// Serial day numbers a date cell can hold: Excel's serials below 61 count the 29th of February
// 1900 that never was, so earlier dates would read back a day off.
constexpr double kFirstSerial = 61;
constexpr double kLastSerial = 2958466; // 10000-01-01

// An RK integer holds 30 signed bits, stored shifted left by two with bit 1 set to mark an
// integer, so only -536870912 to 536870911 fit.
constexpr int32_t kRkMin = -(1 << 29);
constexpr int32_t kRkMax = (1 << 29) - 1;
constexpr size_t kSmallStreamLimit = 4096;
// 2^53 = 9007199254740992; past it a double no longer holds every integer, so PutCell writes
// larger integers as text.
constexpr qint64 kExactIntegerLimit = qint64(1) << 53;

using Bytes = std::vector<uint8_t>;

// Little-endian, low byte first: 0x1234 appends 0x34 then 0x12.
void Append16(Bytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Two little-endian halves, low half first, so the 32-bit value is little-endian as a whole.
void Append32(Bytes& out, uint32_t v)
{
    Append16(out, static_cast<uint16_t>(v));
    Append16(out, static_cast<uint16_t>(v >> 16));
}

// True when every UTF-16 unit is at most 0xFF, so BIFF8's compressed form of one byte per
// character loses nothing; an empty text counts as compressible.
bool IsCompressible(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

// Compressed keeps only the low byte of each UTF-16 unit, otherwise the whole unit in two bytes; a
// surrogate pair stays two units.
void AppendChars(Bytes& out, QStringView text, bool compressed)
{
    for (const QChar c : text) {
        if (compressed)
            out.push_back(static_cast<uint8_t>(c.unicode()));
        else
            Append16(out, c.unicode());
    }
}

// A string with its length as a byte (sheet and font names) or as two bytes (formats).
void AppendUnicode(Bytes& out, const QString& text, bool byteLength)
{
    const bool compressed = IsCompressible(text);
    if (byteLength)
        out.push_back(static_cast<uint8_t>(text.size()));
    else
        Append16(out, static_cast<uint16_t>(text.size()));
    // Flags byte: 0 for one byte per character, 1 for UTF-16.
    out.push_back(compressed ? 0 : 1);
    AppendChars(out, text, compressed);
}

// Each record is a 4-byte header, type then body length, followed by the body.
void AppendRecord(Bytes& out, uint16_t type, const Bytes& body)
{
    Append16(out, type);
    Append16(out, static_cast<uint16_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// Version, substream type (globals or worksheet), build and year, then two 32-bit fields written
// as 0 and 6; 16 bytes in all.
Bytes BofBody(uint16_t substream)
{
    Bytes body;
    Append16(body, Biff8::kVersionBiff8);
    Append16(body, substream);
    Append16(body, 0x0DBB); // build and year of the first BIFF8 release, as readers expect
    Append16(body, 0x07CC);
    Append32(body, 0);
    Append32(body, 6);
    return body;
}

// The texts of all sheets, each once, numbered in order of first use.
struct SharedStrings
{
    QHash<QString, uint32_t> index; // open addressing: fewer allocations than node-based maps
    std::vector<QString> strings;
    // Every Add counts here, repeats included; SST stores this total beside the number of distinct
    // strings.
    uint32_t uses = 0;

    // Returns the index of text in strings; a repeat gets its first index, so adding "a", "b", "a"
    // gives 0, 1, 0, with uses 3 and two strings.
    uint32_t Add(const QString& text)
    {
        ++uses;
        auto it = index.constFind(text);
        if (it != index.constEnd())
            return *it;
        const auto added = static_cast<uint32_t>(strings.size());
        index.insert(text, added);
        strings.push_back(text);
        return added;
    }
};

// The SST record and its CONTINUE records, appended to out (whose size is the stream offset),
// followed by EXTSST. A string's header (length and flags) never splits; its characters may,
// and each continuation starts with a fresh flags byte; a UTF-16 character never splits.
void AppendSharedStrings(Bytes& out, const SharedStrings& sst)
{
    // EXTSST buckets hold at least 8 strings and number about 128 at most: 100 strings give 8 per
    // bucket and 13 buckets, 10000 give (10000+127)/128 = 79 per bucket.
    const size_t bucketSize = std::max<size_t>(8, (sst.strings.size() + 127) / 128);
    std::vector<std::pair<uint32_t, uint16_t>> buckets; // stream offset, offset within its record

    // Start of the current record's header in out; its length field is written as 0 and patched by
    // finishRecord.
    size_t recordStart = out.size();
    auto startRecord = [&](uint16_t type) {
        recordStart = out.size();
        Append16(out, type);
        Append16(out, 0);
    };
    auto finishRecord = [&] {
        const size_t length = out.size() - recordStart - 4;
        Biff8::Put16(out.data() + recordStart + 2, static_cast<uint16_t>(length));
    };
    // Bytes still free in the current record's body under Biff8::kMaxRecordData.
    auto room = [&] { return Biff8::kMaxRecordData - (out.size() - recordStart - 4); };

    startRecord(Rec::Sst);
    Append32(out, sst.uses);
    Append32(out, static_cast<uint32_t>(sst.strings.size()));
    for (size_t i = 0; i < sst.strings.size(); ++i) {
        const QString& text = sst.strings[i];
        const bool compressed = IsCompressible(text);
        const size_t charSize = compressed ? 1 : 2;
        // The 3-byte header and at least one character must fit, otherwise the string begins in a
        // new CONTINUE record, so a header never splits.
        if (room() < 3 + charSize) {
            finishRecord();
            startRecord(Rec::Continue);
        }
        // A bucket points at its first string's header: the stream offset is out's size, since out
        // begins at the stream's first byte, and the in-record offset counts from the record's
        // start, header included.
        if (i % bucketSize == 0)
            buckets.emplace_back(static_cast<uint32_t>(out.size()), static_cast<uint16_t>(out.size() - recordStart));
        Append16(out, static_cast<uint16_t>(text.size()));
        out.push_back(compressed ? 0 : 1);
        qsizetype done = 0;
        while (true) {
            // As many characters as the record has room for; for UTF-16, room/2 rounds down so a
            // unit never splits. An empty text copies nothing and leaves at once.
            const qsizetype count = std::min<qsizetype>(text.size() - done, static_cast<qsizetype>(room() / charSize));
            AppendChars(out, QStringView(text).mid(done, count), compressed);
            done += count;
            if (done == text.size())
                break;
            // The rest goes on in a CONTINUE record, after a repeated flags byte: with 13 bytes of
            // room, a compressed 25-character text puts its 3-byte header and 10 characters here
            // and 15 in the next record.
            finishRecord();
            startRecord(Rec::Continue);
            out.push_back(compressed ? 0 : 1);
        }
    }
    finishRecord();

    // Bucket size, then for each bucket its stream offset, its in-record offset and a zero word.
    Bytes extsst;
    Append16(extsst, static_cast<uint16_t>(bucketSize));
    for (const auto& [streamOffset, recordOffset] : buckets) {
        Append32(extsst, streamOffset);
        Append16(extsst, recordOffset);
        Append16(extsst, 0);
    }
    AppendRecord(out, Rec::ExtSst, extsst);
}

// Cell records of all sheets one after the other: in memory up to kLimit bytes, then in a
// temporary file, so that the rows never have to be held.
class SpillStore
{
public:
    // 1 MiB of cell records stays in memory; reaching it moves all of them to the temporary file.
    static constexpr size_t kLimit = 1 << 20;
    static constexpr size_t kSlack = 64; // room for one record beyond the limit

    SpillStore()
        : m_data(new uint8_t[kLimit + kSlack])
    {
    }

    // Space for a record of at most kSlack bytes; call Commit with its length.
    uint8_t* Reserve() { return m_data.get() + m_used; }
    // Once m_used reaches kLimit the buffer is written out and emptied; a record may begin just
    // below the limit and run into the kSlack bytes past it, and each cell record written here has
    // at most 18 bytes.
    bool Commit(size_t length, QString& error)
    {
        m_used += length;
        return m_used < kLimit || Spill(error);
    }
    // Bytes committed so far, spilled and in memory, which is where the next record lands in the
    // cell stream.
    qint64 Size() const { return m_spilled + static_cast<qint64>(m_used); }

    // Hands the next length bytes, in order, to write.
    template <typename Write> bool Drain(qint64 length, Write write, QString& error)
    {
        std::unique_ptr<uint8_t[]> chunk;
        // Spilled bytes come first, read from the file's current position in chunks of at most
        // kLimit; successive calls continue where the last one stopped, as m_readOffset and the
        // file position move together.
        while (length > 0 && m_readOffset < m_spilled) {
            if (!chunk)
                chunk.reset(new uint8_t[kLimit]);
            const qint64 want = std::min({length, m_spilled - m_readOffset, static_cast<qint64>(kLimit)});
            if (m_file->read(reinterpret_cast<char*>(chunk.get()), want) != want) {
                error = m_file->errorString();
                return false;
            }
            if (!write(chunk.get(), static_cast<size_t>(want)))
                return false;
            m_readOffset += want;
            length -= want;
        }
        // The rest lies in memory, starting m_readOffset - m_spilled bytes into m_data: with 100
        // bytes spilled and a read offset of 130, it starts at 30.
        if (length > 0) {
            const size_t from = static_cast<size_t>(m_readOffset - m_spilled);
            if (!write(m_data.get() + from, static_cast<size_t>(length)))
                return false;
            m_readOffset += length;
        }
        return true;
    }

    // Moves reading back to offset 0 and the file, if any, to its start; must run after the last
    // Commit and before the first Drain, since writing and reading share the file position.
    bool Rewind(QString& error)
    {
        m_readOffset = 0;
        if (m_file && !m_file->seek(0)) {
            error = m_file->errorString();
            return false;
        }
        return true;
    }

private:
    // Makes the temporary file on the first spill, appends the whole buffer and empties it, so
    // m_spilled counts the bytes now in the file.
    bool Spill(QString& error)
    {
        if (!m_file) {
            m_file = std::make_unique<QTemporaryFile>();
            if (!m_file->open()) {
                error = m_file->errorString();
                return false;
            }
        }
        if (m_file->write(reinterpret_cast<const char*>(m_data.get()), static_cast<qint64>(m_used))
            != static_cast<qint64>(m_used)) {
            error = m_file->errorString();
            return false;
        }
        m_spilled += static_cast<qint64>(m_used);
        m_used = 0;
        return true;
    }

    std::unique_ptr<uint8_t[]> m_data;
    // Bytes committed in m_data and not yet spilled.
    size_t m_used = 0;
    qint64 m_spilled = 0;
    // How far Drain has read, counted across the file and then memory.
    qint64 m_readOffset = 0;
    // Made by the first Spill; null while every record has fit in memory.
    std::unique_ptr<QTemporaryFile> m_file;
};

// What the assembly needs to know of a sheet once its cells are stored.
struct SheetLayout
{
    QString name;
    // This sheet's span of the store; sheets lie in the store one after another in the order of
    // the layouts.
    qint64 cellBytes = 0;
    uint32_t firstRow = 0, lastRow = 0; // lastRow and lastColumn one past the end
    uint16_t firstColumn = 0, lastColumn = 0;
    // Stays true when no cell was written; the bounds then stay 0 and DIMENSIONS reads 0, 0, 0, 0.
    bool empty = true;
};

// Turns one sheet's header and rows into cell records in the shared store, adding texts to the
// shared strings and growing the layout's bounds cell by cell.
class SheetCellWriter
{
public:
    SheetCellWriter(const QString& fileName, SpillStore& store, SharedStrings& sst, SheetLayout& layout)
        : m_fileName(fileName)
        , m_store(store)
        , m_sst(sst)
        , m_layout(layout)
    {
    }

    // Header texts go to row 0, data rows from row 1. Rows are pulled until nextRow returns false,
    // which ends the sheet unless cancelled then reports true. cellBytes is how far the store grew
    // meanwhile.
    bool Write(const Workbook::SheetSource& source, QString& error)
    {
        const qint64 start = m_store.Size();
        if (source.header.size() > static_cast<qsizetype>(Biff8::kMaxColumns)) {
            error = TooManyColumns(static_cast<uint32_t>(source.header.size()));
            return false;
        }
        for (qsizetype c = 0; c < source.header.size(); ++c) {
            if (!PutText(0, static_cast<uint16_t>(c), source.header[c], error))
                return false;
        }
        Workbook::Row row;
        uint32_t rowIndex = 1;
        // A source with no nextRow writes only its header row.
        while (source.nextRow) {
            row.clear();
            if (!source.nextRow(row)) {
                if (source.cancelled && source.cancelled()) {
                    error = QStringLiteral("没有写入“%1”：已取消").arg(m_fileName);
                    return false;
                }
                break;
            }
            // rowIndex counts the header as row 0, so the first data row that would reach kMaxRows
            // is refused.
            if (rowIndex >= Biff8::kMaxRows) {
                error = QStringLiteral("无法写入“%1”：工作表“%2”的行数超过 Excel 97-2003 工作簿（.xls）的上限 "
                                       "65,536 行（含标题行）；请改存为 .xlsx")
                            .arg(m_fileName, m_layout.name);
                return false;
            }
            for (size_t c = 0; c < row.size(); ++c) {
                // Empty cells are skipped before the column check, so trailing empty cells beyond
                // the column limit pass.
                if (row[c].type == Cell::Empty)
                    continue;
                if (c >= Biff8::kMaxColumns) {
                    error = TooManyColumns(static_cast<uint32_t>(row.size()));
                    return false;
                }
                if (!PutCell(rowIndex, static_cast<uint16_t>(c), row[c], error))
                    return false;
            }
            ++rowIndex;
        }
        m_layout.cellBytes = m_store.Size() - start;
        return true;
    }

private:
    QString TooManyColumns(uint32_t count) const
    {
        return QStringLiteral("无法写入“%1”：工作表“%2”有 %3 列，超过 Excel 97-2003 工作簿（.xls）的上限 256 列；"
                              "请改存为 .xlsx")
            .arg(m_fileName, m_layout.name, QString::number(count));
    }

    // lastRow and lastColumn end one past the last cell: a first cell at row 0, column 2 gives
    // rows 0 to 1 and columns 2 to 3.
    void Extend(uint32_t row, uint16_t column)
    {
        if (m_layout.empty) {
            m_layout.firstRow = row;
            m_layout.firstColumn = column;
            m_layout.lastRow = row + 1;
            m_layout.lastColumn = static_cast<uint16_t>(column + 1);
            m_layout.empty = false;
            return;
        }
        m_layout.lastRow = row + 1; // rows arrive in order
        m_layout.firstColumn = std::min(m_layout.firstColumn, column);
        m_layout.lastColumn = std::max(m_layout.lastColumn, static_cast<uint16_t>(column + 1));
    }

    // Writes the 10 bytes every cell record begins with (type, body length, row, column, XF) into
    // reserved store space and returns where the body goes on.
    uint8_t* Start(uint16_t type, uint16_t length, uint32_t row, uint16_t column, uint16_t xf)
    {
        Extend(row, column);
        uint8_t* p = m_store.Reserve();
        p = Biff8::Put16(p, type);
        p = Biff8::Put16(p, length);
        p = Biff8::Put16(p, static_cast<uint16_t>(row));
        p = Biff8::Put16(p, column);
        return Biff8::Put16(p, xf);
    }

    // Wraps the store's temporary file error in a message naming the target file.
    bool Commit(size_t length, QString& error)
    {
        if (m_store.Commit(length, error))
            return true;
        error = QStringLiteral("无法写入“%1”：临时文件出错：%2").arg(m_fileName, error);
        return false;
    }

    // An empty text writes no cell, so an empty header or text comes back as an empty cell.
    // LABELSST is a 4-byte header plus row, column, XF and a 32-bit string index: 14 bytes.
    bool PutText(uint32_t row, uint16_t column, const QString& text, QString& error)
    {
        if (text.isEmpty())
            return true;
        if (text.size() > Biff8::kMaxCellText) {
            error
                = QStringLiteral("无法写入“%1”：单元格 %2 的文字有 %3 个字符，超过 Excel 单元格的上限 32,767 个")
                      .arg(m_fileName, Biff8::CellReference(m_layout.name, row, column), QString::number(text.size()));
            return false;
        }
        const uint32_t index = m_sst.Add(text);
        Biff8::Put32(Start(Rec::LabelSst, 10, row, column, kXfGeneral), index);
        return Commit(14, error);
    }

    bool PutNumber(uint32_t row, uint16_t column, double value, uint16_t xf, QString& error)
    {
        // Whole numbers in the RK integer range take a 14-byte RK record, 7 becoming 7 << 2 | 2 =
        // 30; anything else takes an 18-byte NUMBER record with the full double.
        if (value >= kRkMin && value <= kRkMax && value == std::trunc(value)) {
            const auto rk = static_cast<uint32_t>(static_cast<int32_t>(value)) << 2 | 2;
            Biff8::Put32(Start(Rec::Rk, 10, row, column, xf), rk);
            return Commit(14, error);
        }
        Biff8::PutF64(Start(Rec::Number, 14, row, column, xf), value);
        return Commit(18, error);
    }

    bool PutCell(uint32_t row, uint16_t column, const Cell& cell, QString& error)
    {
        switch (cell.type) {
        case Cell::Empty:
            return true;
        case Cell::Text:
            return PutText(row, column, cell.text, error);
        case Cell::Integer:
            // The format holds doubles only; larger integers keep their digits as text.
            if (cell.integer > kExactIntegerLimit || cell.integer < -kExactIntegerLimit)
                return PutText(row, column, QString::number(cell.integer), error);
            return PutNumber(row, column, static_cast<double>(cell.integer), kXfGeneral, error);
        case Cell::Number:
            if (!std::isfinite(cell.number)) {
                error = QStringLiteral("无法写入“%1”：单元格 %2 的值不是有限的数")
                            .arg(m_fileName, Biff8::CellReference(m_layout.name, row, column));
                return false;
            }
            return PutNumber(row, column, cell.number, kXfGeneral, error);
        case Cell::Date: {
            // An invalid date writes nothing, as an empty cell would.
            if (!cell.date.isValid())
                return true;
            const double serial = DateText::ToSerial(cell.date);
            // Dates outside the serial range are written as text from DateText::Stored, so they
            // never read back a day off.
            if (serial < kFirstSerial || serial >= kLastSerial)
                return PutText(row, column, DateText::Stored(cell.date), error);
            // Midnight gets the date-only format, any other time the date-time format.
            const uint16_t xf = cell.date.time() == QTime(0, 0) ? kXfDate : kXfDateTime;
            return PutNumber(row, column, serial, xf, error);
        }
        }
        return true;
    }

    const QString m_fileName;
    SpillStore& m_store;
    SharedStrings& m_sst;
    SheetLayout& m_layout;
};

// Everything before the first sheet: BOF, code page, window, fonts, formats, cell formats,
// style, the sheet list (stream offsets patched by the caller), shared strings and EOF.
Bytes Globals(const std::vector<SheetLayout>& layouts, const SharedStrings& sst, std::vector<size_t>& sheetOffsetAt)
{
    Bytes out;
    AppendRecord(out, Rec::Bof, BofBody(Biff8::kSubstreamGlobals));
    AppendRecord(out, Rec::CodePage, {0xB0, 0x04}); // 1200: UTF-16
    {
        Bytes w;
        for (uint16_t v : {0, 0, 0x25BC, 0x1572, 0x0038, 0, 0, 1, 0x0258})
            Append16(w, v);
        AppendRecord(out, Rec::Window1, w);
    }
    // DATEMODE 0 selects the 1900 date system for every date serial in the workbook.
    AppendRecord(out, Rec::DateMode, {0, 0});
    {
        Bytes font;
        for (uint16_t v : {220, 0, 0x7FFF, 400, 0})
            Append16(font, v);
        font.insert(font.end(), {0, 0, 134, 0}); // underline, family, charset GB2312, reserved
        AppendUnicode(font, QStringLiteral("宋体"), true);
        for (int i = 0; i < 5; ++i) // font 4 does not exist: five records are 0-3 and 5
            AppendRecord(out, Rec::Font, font);
    }
    for (const auto& [id, code] : {std::pair {kFormatDate, QStringLiteral("yyyy-mm-dd")},
                                   std::pair {kFormatDateTime, QStringLiteral("yyyy-mm-dd hh:mm:ss")}}) {
        Bytes format;
        Append16(format, id);
        AppendUnicode(format, code, false);
        AppendRecord(out, Rec::Format, format);
    }
    auto xf = [&](uint16_t format, uint16_t kind, uint8_t used) {
        Bytes body;
        Append16(body, 0); // font
        Append16(body, format);
        Append16(body, kind);
        body.insert(body.end(), {0x20, 0, 0, used}); // bottom aligned; which attributes this record sets
        Append32(body, 0); // no borders
        Append32(body, 0);
        Append16(body, 0x20C0); // default pattern colours
        AppendRecord(out, Rec::Xf, body);
    };
    for (int i = 0; i < 15; ++i)
        xf(0, 0xFFF5, i == 0 ? 0x00 : 0xF4); // style records: locked, no parent
    // XF 15 formats General; 16 and 17 differ from it only in their number format and in the used
    // flags.
    xf(0, 0x0001, 0x00);
    xf(kFormatDate, 0x0001, 0x04);
    xf(kFormatDateTime, 0x0001, 0x04);
    AppendRecord(out, Rec::Style, {0x00, 0x80, 0x00, 0xFF}); // built-in "Normal" on XF 0
    for (const SheetLayout& layout : layouts) {
        Bytes body;
        // The sheet's stream offset, 0 until Lay patches it.
        Append32(body, 0);
        body.push_back(0); // visible
        body.push_back(0); // worksheet
        AppendUnicode(body, layout.name, true);
        // Where this BOUNDSHEET's 32-bit offset lies in out: just past its 4-byte record header,
        // at the body's first field.
        sheetOffsetAt.push_back(out.size() + 4);
        AppendRecord(out, Rec::BoundSheet, body);
    }
    // The string table is complete here because every sheet was laid out before Globals is called.
    AppendSharedStrings(out, sst);
    AppendRecord(out, Rec::Eof, {});
    return out;
}

// BOF then DIMENSIONS, rows as 32-bit and columns as 16-bit values. Lay calls it too in order to
// size each sheet, so it must build the same bytes here as in WriteContainer.
Bytes SheetHead(const SheetLayout& layout)
{
    Bytes out;
    AppendRecord(out, Rec::Bof, BofBody(Biff8::kSubstreamWorksheet));
    Bytes dimensions;
    Append32(dimensions, layout.firstRow);
    Append32(dimensions, layout.lastRow);
    Append16(dimensions, layout.firstColumn);
    Append16(dimensions, layout.lastColumn);
    Append16(dimensions, 0);
    AppendRecord(out, Rec::Dimensions, dimensions);
    return out;
}

// WINDOW2 and EOF; the size is the same for selected and other sheets, which Lay's offset sum
// relies on.
Bytes SheetTail(bool selected)
{
    Bytes out;
    Bytes window;
    // grid, headers, zeros, default colours, outline symbols; the first sheet is the selected one
    Append16(window, selected ? 0x06B6 : 0x00B6);
    for (uint16_t v : {0, 0, 0x40, 0, 0, 0, 0, 0})
        Append16(window, v);
    AppendRecord(out, Rec::Window2, window);
    AppendRecord(out, Rec::Eof, {});
    return out;
}

// libgsf is initialised once per process, on first use, even when several threads write at once.
void InitGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Owns a GObject reference.
struct GObjectUnref
{
    void operator()(void* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// Fills the OLE2 container on sink: the "Workbook" stream with the globals, then every sheet.
bool WriteContainer(GsfOutput* sink, const Bytes& globals, const std::vector<SheetLayout>& layouts, SpillStore& store,
                    QString& reason)
{
    // Each write step runs only while ok holds, but the book, the container and the sink are still
    // closed whatever failed.
    GPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink));
    GPtr<GsfOutput> book(ole ? gsf_outfile_new_child(ole.get(), "Workbook", FALSE) : nullptr);
    bool ok = book != nullptr;
    if (ok) {
        // Excel's class id for a workbook, so that the shell knows the file.
        static const guint8 kExcelClassId[16]
            = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()), kExcelClassId);
    }
    size_t written = 0;
    // After a failure, write still counts written but writes nothing and returns false, so Drain
    // stops at once.
    auto write = [&](const uint8_t* data, size_t length) {
        ok = ok && gsf_output_write(book.get(), length, data);
        written += length;
        return ok;
    };
    write(globals.data(), globals.size());
    // Sheets are then drained in order, each for exactly its cellBytes, matching the order they
    // were stored in.
    ok = ok && store.Rewind(reason);
    for (size_t i = 0; ok && i < layouts.size(); ++i) {
        const Bytes head = SheetHead(layouts[i]);
        // Only the first sheet is written as selected.
        const Bytes tail = SheetTail(i == 0);
        write(head.data(), head.size());
        ok = ok && store.Drain(layouts[i].cellBytes, write, reason);
        write(tail.data(), tail.size());
    }
    // A stream below 4096 bytes would go to the container's small-block area, which not
    // every reader of workbooks handles; zeros after the last EOF are ignored by all.
    if (written < kSmallStreamLimit) {
        const Bytes padding(kSmallStreamLimit - written, 0);
        write(padding.data(), padding.size());
    }
    // The child stream closes before the container, the container before the sink, and the sink
    // only if still open.
    if (book && !gsf_output_close(book.get()))
        ok = false;
    if (ole && !gsf_output_close(GSF_OUTPUT(ole.get())))
        ok = false;
    if (!gsf_output_is_closed(sink) && !gsf_output_close(sink))
        ok = false;
    return ok;
}

// Writes the container into a hidden part file that replaces the target only once it is whole.
bool WriteFile(const QString& path, const Bytes& globals, const std::vector<SheetLayout>& layouts, SpillStore& store,
               QString& error)
{
    InitGsf();
    const QString name = QFileInfo(path).fileName();
    HiddenPartFile part(path);
    QString reason;
    if (!part.Create(reason)) {
        error = QStringLiteral("无法写入“%1”：%2").arg(name, reason);
        return false;
    }
    const QByteArray nativePath = QFile::encodeName(part.Path());
    errno = 0;
    FILE* stream = std::fopen(nativePath.constData(), "wb");
    if (!stream) {
        error = QStringLiteral("无法写入“%1”：%2").arg(name, HiddenPartFile::Cause(errno));
        return false;
    }
    bool ok = false;
    {
        // keep_open is TRUE, so libgsf leaves the FILE open and the fclose below closes it after
        // the sink is released.
        GPtr<GsfOutput> sink(gsf_output_stdio_new_FILE(nativePath.constData(), stream, TRUE));
        ok = sink && WriteContainer(sink.get(), globals, layouts, store, reason);
    }
    // A full disk often shows only when the last buffer is written out.
    errno = 0;
    if (std::fclose(stream) != 0) {
        ok = false;
        // An earlier libgsf or store reason is kept over the fclose cause.
        if (reason.isEmpty())
            reason = HiddenPartFile::Cause(errno);
    }
    // The message carries a colon and a reason only when one is known.
    if (!ok) {
        error
            = QStringLiteral("无法写入“%1”%2").arg(name, reason.isEmpty() ? QString() : QStringLiteral("：") + reason);
        return false;
    }
    if (!part.ReplaceTarget(reason)) {
        error = QStringLiteral("无法写入“%1”：%2").arg(name, reason);
        return false;
    }
    return true;
}

// Everything but the container: the sheets' cell records (into the store), their layouts and the
// globals that point at them.
bool Lay(const QString& name, const std::vector<Workbook::SheetSource>& sheets, SpillStore& store,
         std::vector<SheetLayout>& layouts, Bytes& globals, QString& error)
{
    if (sheets.empty()) {
        error = QStringLiteral("无法写入“%1”：工作簿至少要有一个工作表").arg(name);
        return false;
    }
    // One table serves all sheets, so a text repeated across sheets is stored once.
    SharedStrings sst;
    layouts.resize(sheets.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
        layouts[i].name = sheets[i].name;
        SheetCellWriter writer(name, store, sst, layouts[i]);
        if (!writer.Write(sheets[i], error))
            return false;
    }

    std::vector<size_t> sheetOffsetAt;
    // Globals comes last because it holds the full string table; its size is the first sheet's
    // offset.
    globals = Globals(layouts, sst, sheetOffsetAt);
    uint64_t offset = globals.size();
    // Each sheet starts where the previous one ends: globals of 5,000 bytes, a 38-byte head, 1,000
    // cell bytes and a 26-byte tail put the second sheet at 6,064.
    for (size_t i = 0; i < layouts.size(); ++i) {
        // BOUNDSHEET offsets are 32-bit, so a sheet that would start past UINT32_MAX is refused
        // before its offset is written.
        if (offset > UINT32_MAX) {
            error = QStringLiteral("无法写入“%1”：工作簿超过 Excel 97-2003 格式能容纳的大小").arg(name);
            return false;
        }
        Biff8::Put32(globals.data() + sheetOffsetAt[i], static_cast<uint32_t>(offset));
        offset += SheetHead(layouts[i]).size() + static_cast<uint64_t>(layouts[i].cellBytes) + SheetTail(i == 0).size();
    }
    return true;
}

} // namespace

// Lays out everything, then writes the file; store lives across both steps since it holds the cell
// records between them.
bool XlsWriter::Write(const QString& path, const std::vector<Workbook::SheetSource>& sheets, QString& error)
{
    SpillStore store;
    std::vector<SheetLayout> layouts;
    Bytes globals;
    return Lay(QFileInfo(path).fileName(), sheets, store, layouts, globals, error)
        && WriteFile(path, globals, layouts, store, error);
}

// The same layout, written to a libgsf memory output whose bytes are copied into bytes once the
// container has been written.
bool XlsWriter::WriteToBytes(const QString& name, const std::vector<Workbook::SheetSource>& sheets, QByteArray& bytes,
                             QString& error)
{
    SpillStore store;
    std::vector<SheetLayout> layouts;
    Bytes globals;
    if (!Lay(name, sheets, store, layouts, globals, error))
        return false;
    InitGsf();
    GPtr<GsfOutput> sink(gsf_output_memory_new());
    QString reason;
    if (!sink || !WriteContainer(sink.get(), globals, layouts, store, reason)) {
        error
            = QStringLiteral("无法写入“%1”%2").arg(name, reason.isEmpty() ? QString() : QStringLiteral("：") + reason);
        return false;
    }
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(gsf_output_size(sink.get())));
    return true;
}
