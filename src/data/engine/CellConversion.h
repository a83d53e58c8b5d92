#pragma once

#include "RecordCursor.h"

#include <QDateTime>
#include <QString>

// How a stored value reads as a record set's text, number or date, and the field type codes and
// sizes the earlier programs read from a field.
namespace CellConversion {

// The field type code (FieldTypeCode) of a field; for an expression the value decides.
int TypeCode(const FieldInfo& field, const CellValue* value);
// The defined size the earlier programs read for a field of that type code.
int DefinedSize(const FieldInfo& field, int type);
bool IsDateField(const FieldInfo& field);

QString ToText(const CellValue& value, const FieldInfo& field);
double ToDouble(const CellValue& value);
QDateTime ToDate(const CellValue& value);

} // namespace CellConversion
