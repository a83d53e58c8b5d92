#include "ListCellText.h"

#include "AmountText.h"
#include "DateText.h"
#include "DbRecordset.h"
#include "RecordKinds.h"

QString ListCellText(const DbRecordset& records, int field)
{
    switch (ListCellFormOf(records.FieldName(field))) {
    case ListCellForm::Integer:
        return QString::number(records.GetInteger(field));
    case ListCellForm::Amount:
        return records.IsNull(field) ? QString() : AmountText::TextOfValue(records.GetDouble(field));
    case ListCellForm::Date:
        return DateText::ListDateText(records.GetDate(field).date());
    case ListCellForm::Text:
        break;
    }
    return records.GetText(field);
}
