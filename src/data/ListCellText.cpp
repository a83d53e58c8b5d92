/*
 * Turns one field of the current row into list text. The name-only overload picks a ColumnType
 * from the field's name and hands it to the typed overload, which does the formatting.
 */
#include "ListCellText.h"

#include "AmountText.h"
#include "DateText.h"
#include "DbRecordset.h"
#include "RecordKinds.h"

QString ListCellText(const DbRecordset& records, int field)
{
    switch (ListCellFormOf(records.FieldName(field))) {
    case ListCellForm::Integer:
        return ListCellText(records, field, ColumnType::Integer);
    case ListCellForm::Amount:
        return ListCellText(records, field, ColumnType::Amount);
    case ListCellForm::Date:
        return ListCellText(records, field, ColumnType::Date);
    case ListCellForm::Text:
        break;
    }
    return ListCellText(records, field, ColumnType::Text);
}

QString ListCellText(const DbRecordset& records, int field, ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
        return QString::number(records.GetInteger(field));
    case ColumnType::Amount:
        // A null amount shows as empty text. A null integer still goes through GetInteger and
        // shows as "0".
        return records.IsNull(field) ? QString() : AmountText::TextOfValue(records.GetDouble(field));
    case ColumnType::Date:
        return DateText::ListDateText(records.GetDate(field).date());
    case ColumnType::Text:
        break;
    }
    return records.GetText(field);
}
