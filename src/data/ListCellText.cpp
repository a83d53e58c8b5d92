#include "ListCellText.h"

#include "DateText.h"
#include "DbRecordset.h"
#include "RecordKinds.h"

QString ListCellText(const DbRecordset& records, int field)
{
    switch (ListCellFormOf(records.FieldName(field))) {
    case ListCellForm::Integer:
        return QString::number(records.GetInteger(field));
    case ListCellForm::Date:
        return DateText::ListDateText(records.GetDate(field).date());
    case ListCellForm::Text:
        break;
    }
    return records.GetText(field);
}
