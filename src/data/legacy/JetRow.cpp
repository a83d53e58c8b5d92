#include "JetRow.h"

#include <algorithm>

namespace {

// Bytes of a count or an offset in a row.
int UnitOf(JetRow::Layout layout)
{
    return layout == JetRow::Layout::Jet3 ? 1 : 2;
}

int ReadUnit(const unsigned char* at, int unit)
{
    return unit == 1 ? at[0] : at[0] | at[1] << 8;
}

// The Jet 4 offset table lies just before the count of variable-length values, entry 0 nearest to
// it; the entry after the last value's is the end of the data.
bool ReadJet4Offsets(const unsigned char* row, int countAt, int variableCount, std::vector<int>& offsets,
                     int& tableStart)
{
    tableStart = countAt - 2 * (variableCount + 1);
    if (tableStart < 2)
        return false;
    offsets.resize(static_cast<size_t>(variableCount) + 1);
    for (int i = 0; i <= variableCount; ++i)
        offsets[static_cast<size_t>(i)] = ReadUnit(row + countAt - 2 * (i + 1), 2);
    return true;
}

// Jet 3 keeps the low byte of each offset. A row longer than 256 bytes has one jump entry per 256
// bytes of its length, between the offset table and the count, the entry for 256 nearest to the
// count: each names the first offset at or past its boundary, the end of the data counting as the
// offset after the last value, so an offset gets 256 for every entry that names it or one before
// it. When the offset table itself starts below the last boundary, no offset reaches that
// boundary and its entry only fills the space (Access 97 writes 0xFF there).
bool ReadJet3Offsets(const unsigned char* row, int length, int countAt, int variableCount, std::vector<int>& offsets,
                     int& tableStart)
{
    const int jumps = (length - 1) / 256;
    const int firstOffsetAt = countAt - jumps - 1;
    tableStart = firstOffsetAt - variableCount;
    if (tableStart < 1)
        return false;
    const int realJumps = tableStart / 256 < jumps ? jumps - 1 : jumps;
    int passed = 0;
    offsets.resize(static_cast<size_t>(variableCount) + 1);
    for (int i = 0; i <= variableCount; ++i) {
        while (passed < realJumps && row[countAt - 1 - passed] == i)
            ++passed;
        offsets[static_cast<size_t>(i)] = row[firstOffsetAt - i] + 256 * passed;
    }
    // An entry that names no offset does not belong to this row.
    return passed == realJumps;
}

} // namespace

bool JetRow::Split(const unsigned char* row, int length, Layout layout, bool hasVariableColumns,
                   const std::vector<Column>& columns, std::vector<Value>& values)
{
    values.assign(columns.size(), Value());
    const int unit = UnitOf(layout);
    if (!row || length < unit)
        return false;
    const int columnCount = ReadUnit(row, unit);
    const int maskStart = length - (columnCount + 7) / 8;
    if (maskStart < unit)
        return false;

    // The fixed part ends where the variable-length values begin, or else at the null mask.
    int fixedEnd = maskStart;
    int variableCount = 0;
    std::vector<int> offsets;
    if (hasVariableColumns) {
        const int countAt = maskStart - unit;
        if (countAt < unit)
            return false;
        variableCount = ReadUnit(row + countAt, unit);
        int tableStart = 0;
        const bool read = layout == Layout::Jet3
            ? ReadJet3Offsets(row, length, countAt, variableCount, offsets, tableStart)
            : ReadJet4Offsets(row, countAt, variableCount, offsets, tableStart);
        if (!read || offsets.front() < unit || !std::is_sorted(offsets.begin(), offsets.end())
            || offsets.back() > tableStart)
            return false;
        fixedEnd = offsets.front();
    }

    for (size_t c = 0; c < columns.size(); ++c) {
        const Column& column = columns[c];
        if (column.number < 0)
            return false;
        // A row written before the column was added does not hold it.
        if (column.number >= columnCount)
            continue;
        if (!(row[maskStart + column.number / 8] & (1 << (column.number % 8))))
            continue;
        Value& value = values[c];
        switch (column.kind) {
        case Column::Kind::Bit:
            value.present = true;
            break;
        case Column::Kind::Fixed:
            if (column.fixedOffset < 0 || column.width < 0 || unit + column.fixedOffset + column.width > fixedEnd)
                return false;
            value = {true, unit + column.fixedOffset, column.width};
            break;
        case Column::Kind::Variable: {
            // A value the null mask marks as there must have its place in the offset table.
            if (column.variableIndex < 0 || column.variableIndex >= variableCount)
                return false;
            const auto index = static_cast<size_t>(column.variableIndex);
            value = {true, offsets[index], offsets[index + 1] - offsets[index]};
            break;
        }
        }
    }
    return true;
}
