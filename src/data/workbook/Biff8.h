#pragma once

#include <QString>

#include <cstdint>
#include <cstring>

// Record numbers, limits and little-endian field access shared by XlsReader and XlsWriter. Only
// what the two of them use is named here.
namespace Biff8 {

namespace Record {
constexpr uint16_t Formula = 0x0006;
constexpr uint16_t Eof = 0x000A;
constexpr uint16_t DateMode = 0x0022;
constexpr uint16_t FilePass = 0x002F;
constexpr uint16_t Font = 0x0031;
constexpr uint16_t Continue = 0x003C;
constexpr uint16_t Window1 = 0x003D;
constexpr uint16_t CodePage = 0x0042;
constexpr uint16_t BoundSheet = 0x0085;
constexpr uint16_t MulRk = 0x00BD;
constexpr uint16_t MulBlank = 0x00BE;
constexpr uint16_t RString = 0x00D6;
constexpr uint16_t Xf = 0x00E0;
constexpr uint16_t Sst = 0x00FC;
constexpr uint16_t LabelSst = 0x00FD;
constexpr uint16_t ExtSst = 0x00FF;
constexpr uint16_t Dimensions = 0x0200;
constexpr uint16_t Blank = 0x0201;
constexpr uint16_t Number = 0x0203;
constexpr uint16_t Label = 0x0204;
constexpr uint16_t BoolErr = 0x0205;
constexpr uint16_t String = 0x0207;
constexpr uint16_t Window2 = 0x023E;
constexpr uint16_t Rk = 0x027E;
constexpr uint16_t Style = 0x0293;
constexpr uint16_t Format = 0x041E;
constexpr uint16_t Bof = 0x0809;
} // namespace Record

// BOF version and substream kinds.
constexpr uint16_t kVersionBiff8 = 0x0600;
constexpr uint16_t kVersionBiff5 = 0x0500;
constexpr uint16_t kSubstreamGlobals = 0x0005;
constexpr uint16_t kSubstreamWorksheet = 0x0010;

// The largest record body; longer data goes on in CONTINUE records.
constexpr uint32_t kMaxRecordData = 8224;
constexpr uint32_t kMaxRows = 65536;
constexpr uint32_t kMaxColumns = 256;
// Excel's limit on the length of a cell's text.
constexpr int kMaxCellText = 32767;

// The FormulaValue marker (its last two bytes) that says the cached result is not a number.
constexpr uint16_t kFormulaNotNumber = 0xFFFF;

inline uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

inline double F64(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline uint8_t* Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    return p + 2;
}

inline uint8_t* Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    return p + 4;
}

inline uint8_t* PutF64(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(bits >> (8 * i));
    return p + 8;
}

// The RK form of a number: a 30-bit integer or the top 30 bits of a double, either one
// possibly divided by 100.
inline double RkValue(uint32_t rk)
{
    double value;
    if (rk & 2) {
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

// "C5" for row 4, column 2 (both counted from 0), as Excel names cells.
inline QString CellName(uint32_t row, uint32_t column)
{
    QString letters;
    for (uint32_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + static_cast<char16_t>((c - 1) % 26)));
    return letters + QString::number(row + 1);
}

// "Sheet1!C5", or "'My sheet'!C5" when the name is not a plain word, as Excel writes references.
inline QString CellReference(const QString& sheet, uint32_t row, uint32_t column)
{
    bool plain = !sheet.isEmpty() && !sheet.front().isDigit();
    for (const QChar c : sheet)
        plain = plain && (c.isLetterOrNumber() || c == u'_' || c == u'.');
    QString name = sheet;
    if (!plain)
        name = u'\'' + name.replace(u'\'', QStringLiteral("''")) + u'\'';
    return name + u'!' + CellName(row, column);
}

} // namespace Biff8
