// Rows of the earlier version's Access files come from files that may be damaged; no row may
// crash the reader, and every value it finds must lie inside the row.
//
// The input: a byte of flags (1: Jet 3, 2: the table has texts), the number of columns (at most
// 32), five bytes per column (kind, number, fixed offset, width, index in the offset table), then
// the row.

#include "JetRow.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const JetRow::Layout layout = data[0] & 1 ? JetRow::Layout::Jet3 : JetRow::Layout::Jet4;
    const bool hasVariableColumns = data[0] & 2;
    const size_t columnCount = data[1] % 33;
    size_t at = 2;
    if (size < at + 5 * columnCount)
        return 0;
    std::vector<JetRow::Column> columns(columnCount);
    for (JetRow::Column& column : columns) {
        column.kind = static_cast<JetRow::Column::Kind>(data[at] % 3);
        column.number = data[at + 1];
        column.fixedOffset = data[at + 2];
        column.width = data[at + 3] % 17;
        column.variableIndex = data[at + 4];
        at += 5;
    }
    const auto length = static_cast<int>(size - at);
    std::vector<JetRow::Value> values;
    if (!JetRow::Split(data + at, length, layout, hasVariableColumns, columns, values))
        return 0;
    if (values.size() != columns.size())
        __builtin_trap();
    for (const JetRow::Value& value : values) {
        if (value.present && (value.start < 0 || value.size < 0 || value.start + value.size > length))
            __builtin_trap();
    }
    return 0;
}
