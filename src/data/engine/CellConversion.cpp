/*
 * Works out what a record set reports for a field and its stored cell: a type code, a defined
 * size, and the value as text, number or date. TypeCode and IsDateField strip any bracketed part
 * from the declared type and compare the base name exactly, with case. Only when no name matches
 * does the cell's own storage type decide. The readers switch on the cell's tag, and date text
 * goes through DateText in both directions, with numbers read as serial dates.
 */
#include "CellConversion.h"

#include "DateText.h"
#include "DbRecordset.h"

namespace {

using namespace FieldTypeCode;

// "TEXT(50)" gives "TEXT" and " DATE " gives "DATE"; a lower-case "text" matches none of
// TypeCode's names, so the value decides.
QString BaseType(const QString& declared)
{
    const qsizetype paren = declared.indexOf(u'(');
    return (paren < 0 ? declared : declared.left(paren)).trimmed();
}

QString NumberText(double value)
{
    // Fifteen significant digits in 'g' form drop binary noise, so 0.1 + 0.2 reads back as "0.3".
    return QString::number(value, 'g', 15);
}

} // namespace

namespace CellConversion {

int TypeCode(const FieldInfo& field, const CellValue* value)
{
    const QString t = BaseType(field.declared);
    if (t == u"INTEGER" || t == u"INT" || t == u"LONG")
        return kInteger;
    if (t == u"SMALLINT")
        return kSmallInt;
    if (t == u"TINYINT")
        return kUnsignedTinyInt;
    if (t == u"DOUBLE")
        return kDouble;
    if (t == u"REAL")
        return kSingle;
    if (t == u"CURRENCY")
        return kCurrency;
    if (t == u"DECIMAL")
        return kNumeric;
    if (t == u"DATE" || t == u"DATETIME")
        return kDate;
    if (t == u"YESNO")
        return kBoolean;
    if (t == u"TEXT")
        return kVarWChar;
    if (t == u"LONGTEXT")
        return kLongVarWChar;
    if (t == u"BLOB")
        return kLongVarBinary;
    // An expression: the value decides.
    switch (value ? value->type : CellValue::Null) {
    case CellValue::Integer:
        return kInteger;
    case CellValue::Real:
        return kDouble;
    case CellValue::Text:
        return kVarWChar;
    case CellValue::Blob:
        return kLongVarBinary;
    case CellValue::Null:
        break;
    }
    // A missing or null value of an unrecognised declared type reports kEmpty.
    return kEmpty;
}

int DefinedSize(const FieldInfo& field, int type)
{
    switch (type) {
    case kVarWChar: {
        const qsizetype open = field.declared.indexOf(u'('), close = field.declared.indexOf(u')');
        // open must be above zero, so a type name has to come before the bracket.
        if (open > 0 && close > open) {
            bool ok = false;
            // "TEXT(50)" gives 50 and "TEXT(50,2)" takes the part before the comma; a non-number
            // such as "TEXT(x)" falls through to 255.
            const int size = field.declared.mid(open + 1, close - open - 1).split(u',').value(0).toInt(&ok);
            if (ok)
                return size;
        }
        return 255;
    }
    case kLongVarWChar:
        return 536870910;
    case kLongVarBinary:
        return 1073741823;
    case kSmallInt:
    case kBoolean:
        return 2;
    case kUnsignedTinyInt:
        return 1;
    case kInteger:
    case kSingle:
        return 4;
    case kNumeric:
        return 19;
    default:
        // Double, currency, date and kEmpty all report 8.
        return 8;
    }
}

bool IsDateField(const FieldInfo& field)
{
    const QString t = BaseType(field.declared);
    return t == u"DATE" || t == u"DATETIME";
}

QString ToText(const CellValue& v, const FieldInfo& field)
{
    switch (v.type) {
    case CellValue::Null:
        return {};
    case CellValue::Integer:
        return QString::number(v.integer);
    case CellValue::Real:
        return NumberText(v.real);
    case CellValue::Text: {
        const QString text = QString::fromUtf8(v.bytes);
        if (IsDateField(field)) {
            // A stored date reads back in the programs' own date form (2015-3-7).
            if (const auto date = DateText::Parse(text)) {
                QString out = DateText::ListDateText(date->date());
                // The time is added only when it is not midnight, so a stored date reads as
                // "2015-3-7 9:05:00" or just "2015-3-7".
                if (date->time() != QTime(0, 0))
                    out += u' ' + date->time().toString(QStringLiteral("H:mm:ss"));
                return out;
            }
        }
        // Date text that DateText cannot parse comes back exactly as stored.
        return text;
    }
    case CellValue::Blob:
        return QString::fromUtf8(v.bytes);
    }
    return {};
}

double ToDouble(const CellValue& v)
{
    switch (v.type) {
    case CellValue::Integer:
        return static_cast<double>(v.integer);
    case CellValue::Real:
        return v.real;
    case CellValue::Text: {
        // Surrounding blanks are trimmed, so " 12.5 " gives 12.5. A number is tried first, then a
        // date as a serial value.
        const QString text = QString::fromUtf8(v.bytes).trimmed();
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            return number;
        if (const auto date = DateText::Parse(text))
            return DateText::ToSerial(*date);
        // Unreadable text gives 0, the same as a stored zero.
        return 0;
    }
    default:
        // Null and Blob values give 0.
        return 0;
    }
}

QDateTime ToDate(const CellValue& v)
{
    switch (v.type) {
    case CellValue::Text:
        if (const auto date = DateText::Parse(QString::fromUtf8(v.bytes).trimmed()))
            return *date;
        // Unparseable text gives a null QDateTime.
        return {};
    case CellValue::Integer:
    case CellValue::Real:
        // An integer or real is taken as a serial date.
        return DateText::FromSerial(ToDouble(v));
    default:
        return {};
    }
}

} // namespace CellConversion
