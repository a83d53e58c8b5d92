#pragma once

#include <vector>

// One row of a table in a Jet file, taken apart into its columns' values. Only byte work, so that
// both row layouts are tested on rows built by hand: Jet 3 (Access 97) keeps counts and offsets in
// one byte each, with a jump table adding 256 to the offsets of a longer row; Jet 4 keeps them in
// two bytes each.
//
// A row holds the columns that existed when it was written, deleted ones included: the row's own
// column count and offset table say how many. A column the row does not hold is absent (null), as
// Access reads it; a row whose counts or offsets point outside itself does not hold together.
class JetRow
{
public:
    enum class Layout
    {
        Jet3,
        Jet4
    };

    // Where the table's definition places a column in its rows.
    struct Column
    {
        enum class Kind
        {
            Bit, // yes/no: the value is its bit in the null mask
            Fixed, // in the fixed part, at fixedOffset after the column count, width bytes
            Variable, // the entry variableIndex of the row's offset table
        };
        Kind kind = Kind::Fixed;
        int number = 0; // its bit in the null mask; deleted columns keep their numbers
        int fixedOffset = 0;
        int width = 0;
        int variableIndex = 0;
    };

    // A column's value: absent (null, or a column the row does not hold) or the size bytes from
    // start, counted from the row's first byte. A yes/no value is present for yes.
    struct Value
    {
        bool present = false;
        int start = 0;
        int size = 0;
    };

    // Takes apart the row of length bytes: one value per column, in the order given. A table with
    // variable-length columns (its definition counts them, deleted ones included) has an offset
    // table in every row. False when the row does not hold together.
    static bool Split(const unsigned char* row, int length, Layout layout, bool hasVariableColumns,
                      const std::vector<Column>& columns, std::vector<Value>& values);
};
