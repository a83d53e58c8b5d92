#pragma once

#include <QString>

class DbRecordset;
enum class ColumnType;

// A field of the record set's current row as the record list writes it, by the field's name
// (ListCellFormOf): a whole number, an amount (12.50), a date in the list's form (2015-3-7), or the stored text. The
// grid and every printed list write their cells through here, so that they read alike.
QString ListCellText(const DbRecordset& records, int field);
// The same by the column's type in the table of record kinds, for a field known to be that column.
QString ListCellText(const DbRecordset& records, int field, ColumnType type);
