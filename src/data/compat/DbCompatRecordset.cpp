/*
 * Extends DbRecordset with the calls older code made on a recordset: opening a table ordered or
 * filtered, editing and moving through records, field attributes and sizes, repeating the last
 * find, text filters, and saving the open rows as an XML rowset. Nearly every method starts with
 * one of the two macros. They clear the session's error, fetch the open RecordCursor, and fail
 * with a message when none is open; the field macro also fails when the key names no field. Field
 * types become the earlier numeric codes through TypeCode, and those codes decide the XML types,
 * the attribute flags and the sizes.
 */
#include "DbCompatRecordset.h"

#include "CellConversion.h"
#include "Criteria.h"
#include "DatabaseSession.h"
#include "RecordCursor.h"
#include "StatementTranslator.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

using namespace CellConversion;
using namespace FieldTypeCode;

// Attributes as the earlier programs read them.
enum FieldAttribute
{
    // Bits ORed together by FieldAttributes: each field gets both nullable bits, and besides them
    // at most one of kLong and kFixed.
    kUpdatable = 0x4,
    kFixed = 0x10,
    kIsNullable = 0x20,
    kMayBeNull = 0x40,
    kLong = 0x80,
};

// The UTF-8 text cell that SetText passes to the cursor; IntegerCell below is its counterpart for
// SetInteger.
CellValue TextCell(const QString& text)
{
    CellValue v;
    v.type = CellValue::Text;
    v.bytes = text.toUtf8();
    return v;
}

CellValue IntegerCell(qint64 value)
{
    CellValue v;
    v.type = CellValue::Integer;
    v.integer = value;
    return v;
}

// The XML data type written into the schema for a type code. Currency and numeric both become
// number, and any code not listed here, texts included, becomes string.
QString XmlType(int type)
{
    switch (type) {
    case kSmallInt:
        return QStringLiteral("i2");
    case kInteger:
        return QStringLiteral("int");
    case kUnsignedTinyInt:
        return QStringLiteral("ui1");
    case kSingle:
        return QStringLiteral("r4");
    case kDouble:
        return QStringLiteral("float");
    case kCurrency:
        return QStringLiteral("number");
    case kNumeric:
        return QStringLiteral("number");
    case kDate:
        return QStringLiteral("dateTime");
    case kBoolean:
        return QStringLiteral("boolean");
    case kLongVarBinary:
        return QStringLiteral("bin.hex");
    default:
        return QStringLiteral("string");
    }
}

// Whether a field name can be used as an XML attribute name as it stands. It must not be empty or
// begin with xml in any case; it starts with a letter or underscore, then continues with letters,
// digits, underscores, hyphens or dots. 班级 passes because its characters count as letters; 2班 and
// any name with a space fail.
bool IsXmlName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QStringLiteral("xml"), Qt::CaseInsensitive))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool start = c.isLetter() || c == u'_';
        if (i == 0 ? !start : !(start || c.isDigit() || c == u'-' || c == u'.'))
            return false;
    }
    return true;
}

} // namespace

// Clears the last error, so a call that succeeds leaves none behind, then declares cursor and
// returns result with a message when no cursor is open. Because it declares a local, it can be
// used only once per function, at its start.
#define LUMORA_COMPAT_CURSOR_OR(result)                                                                                \
    Connection().ComObject()->ClearError();                                                                            \
    RecordCursor* const cursor = OpenCursor();                                                                         \
    if (!cursor) {                                                                                                     \
        Fail(QStringLiteral("记录集没有打开"));                                                                        \
        return result;                                                                                                 \
    }

// Also resolves key into index and declares field, so a key that names no field fails before the
// cursor is read.
#define LUMORA_COMPAT_FIELD_OR(result)                                                                                 \
    LUMORA_COMPAT_CURSOR_OR(result)                                                                                    \
    const int index = FieldIndexOf(key);                                                                               \
    if (index < 0) {                                                                                                   \
        Fail(QStringLiteral("没有这个字段"));                                                                          \
        return result;                                                                                                 \
    }                                                                                                                  \
    const FieldInfo& field = cursor->Field(index);

// The table and order texts are pasted into the statement unbound and unquoted, so callers pass
// them already written the way the statement needs them; OpenWhere does the same with its
// condition.
bool DbCompatRecordset::OpenOrdered(const QString& table, const QString& orderBy)
{
    return Open(QStringLiteral("select * from ") + table + QStringLiteral(" order by ") + orderBy);
}

bool DbCompatRecordset::OpenWhere(const QString& table, const QString& condition)
{
    return Open(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + condition);
}

// The answer is the cursor's own close result; the base class's close runs whatever that result
// is.
bool DbCompatRecordset::Close()
{
    LUMORA_COMPAT_CURSOR_OR(false)
    const bool stored = cursor->Close();
    DbRecordset::Close();
    return stored;
}

bool DbCompatRecordset::AddNew()
{
    LUMORA_COMPAT_CURSOR_OR(false)
    return cursor->AddNew();
}

bool DbCompatRecordset::Update()
{
    LUMORA_COMPAT_CURSOR_OR(false)
    return cursor->Update();
}

// Unlike the field macro, no check is made on the key here: the cursor receives whatever index
// FieldIndexOf gives. SetInteger below does the same.
bool DbCompatRecordset::SetText(const FieldKey& key, const QString& value)
{
    LUMORA_COMPAT_CURSOR_OR(false)
    return cursor->SetValue(FieldIndexOf(key), TextCell(value));
}

bool DbCompatRecordset::SetInteger(const FieldKey& key, int value)
{
    LUMORA_COMPAT_CURSOR_OR(false)
    return cursor->SetValue(FieldIndexOf(key), IntegerCell(value));
}

// Narrowed from GetDouble, so digits beyond a float's roughly seven significant figures are lost.
float DbCompatRecordset::GetFloat(const FieldKey& key) const
{
    return static_cast<float>(GetDouble(key));
}

// Writes the open rows as an XML rowset: a schema describing each field, then one empty row
// element per record, with each non-null value as an attribute. An existing file is refused rather
// than replaced, and QSaveFile writes to a temporary file, so a failed or cancelled save leaves
// nothing at filePath.
bool DbCompatRecordset::SaveXml(const QString& filePath)
{
    LUMORA_COMPAT_CURSOR_OR(false)
    if (QFile::exists(filePath))
        return Fail(QStringLiteral("文件“%1”已经存在，没有覆盖它").arg(filePath));
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("无法写入文件“%1”：%2").arg(filePath, file.errorString()));

    const int fieldCount = cursor->FieldCount();
    QStringList attributeNames;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    // The prefixes are declared once on the root. The qualified elements and attributes below name
    // the same URIs, held in s, dt and rs, so the writer reuses these prefixes instead of
    // declaring new ones.
    xml.writeStartElement(QStringLiteral("xml"));
    xml.writeNamespace(QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"), QStringLiteral("s"));
    xml.writeNamespace(QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"), QStringLiteral("dt"));
    xml.writeNamespace(QStringLiteral("urn:schemas-microsoft-com:rowset"), QStringLiteral("rs"));
    xml.writeNamespace(QStringLiteral("#RowsetSchema"), QStringLiteral("z"));
    xml.writeStartElement(QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"), QStringLiteral("Schema"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    xml.writeStartElement(QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"), QStringLiteral("ElementType"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    const QString s = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
    const QString dt = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
    const QString rs = QStringLiteral("urn:schemas-microsoft-com:rowset");
    // Each field's type code is kept so that the row loop can pick the date form without working
    // the code out again.
    std::vector<int> types;
    for (int i = 0; i < fieldCount; ++i) {
        const FieldInfo& field = cursor->Field(i);
        const int type = TypeCode(field, nullptr);
        types.push_back(type);
        // A field name that is no XML name is written as c0, c1 ... with its name beside it.
        const QString attribute = IsXmlName(field.name) ? field.name : QStringLiteral("c%1").arg(i);
        // Indexed by field number and used again for the row attributes, so each value is written
        // under the same name that the schema gives its field.
        attributeNames << attribute;
        xml.writeStartElement(s, QStringLiteral("AttributeType"));
        xml.writeAttribute(QStringLiteral("name"), attribute);
        xml.writeAttribute(rs, QStringLiteral("name"), field.name);
        xml.writeAttribute(rs, QStringLiteral("number"), QString::number(i + 1));
        xml.writeAttribute(rs, QStringLiteral("nullable"), QStringLiteral("true"));
        // writeunknown is written for fields that have a source column, the same test
        // FieldAttributes uses for kUpdatable.
        if (!field.sourceName.isEmpty())
            xml.writeAttribute(rs, QStringLiteral("writeunknown"), QStringLiteral("true"));
        xml.writeStartElement(s, QStringLiteral("datatype"));
        xml.writeAttribute(dt, QStringLiteral("type"), XmlType(type));
        xml.writeAttribute(dt, QStringLiteral("maxLength"), QString::number(DefinedSize(field, type)));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEmptyElement(s, QStringLiteral("extends"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    xml.writeEndElement(); // ElementType
    xml.writeEndElement(); // Schema
    xml.writeStartElement(rs, QStringLiteral("data"));
    const bool read = cursor->ForEachRow([&](const std::vector<CellValue>& row) {
        xml.writeEmptyElement(QStringLiteral("#RowsetSchema"), QStringLiteral("row"));
        for (int i = 0; i < fieldCount; ++i) {
            const CellValue& cell = row[static_cast<size_t>(i)];
            // A null cell writes no attribute at all; the missing attribute is how an absent value
            // shows in the row.
            if (cell.type == CellValue::Null)
                continue;
            QString text;
            // Date fields are written as yyyy-MM-ddTHH:mm:ss; a value that does not convert to a
            // valid date falls back to its text.
            if (types[static_cast<size_t>(i)] == kDate) {
                const QDateTime date = ToDate(cell);
                text = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : ToText(cell, {});
            } else if (cell.type == CellValue::Blob) {
                text = QString::fromLatin1(cell.bytes.toHex());
            } else {
                text = ToText(cell, {});
            }
            xml.writeAttribute(attributeNames[i], text);
        }
        return true;
    });
    // The elements are closed even when reading failed, but in that case the file is then
    // cancelled and the error is whatever the cursor left.
    xml.writeEndElement(); // data
    xml.writeEndElement(); // xml
    if (!read) {
        file.cancelWriting();
        return false;
    }
    // Either a writer error or a failed commit is reported with the file's error text.
    if (xml.hasError() || !file.commit())
        return Fail(QStringLiteral("无法写入文件“%1”：%2").arg(filePath, file.errorString()));
    return true;
}

// Only reports that the format is unavailable, and only after the cursor check, so a closed
// recordset gives the not-open message instead.
bool DbCompatRecordset::SaveAdtg(const QString& filePath)
{
    LUMORA_COMPAT_CURSOR_OR(false)
    Q_UNUSED(filePath)
    return Fail(QStringLiteral("ADTG 二进制格式只在 Windows 上可用，请改用 XML 格式保存"));
}

bool DbCompatRecordset::MoveFirst()
{
    LUMORA_COMPAT_CURSOR_OR(false)
    return cursor->MoveFirst();
}

bool DbCompatRecordset::MoveLast()
{
    LUMORA_COMPAT_CURSOR_OR(false)
    return cursor->MoveLast();
}

bool DbCompatRecordset::MovePrevious()
{
    LUMORA_COMPAT_CURSOR_OR(false)
    return cursor->MovePrevious();
}

// A field with a source column also gets kUpdatable. Long texts and binaries get kLong, variable
// texts and the empty type get neither, and every other type gets kFixed. An integer column read
// from a table gives 0x4|0x10|0x20|0x40 = 0x74.
int DbCompatRecordset::FieldAttributes(const FieldKey& key) const
{
    LUMORA_COMPAT_FIELD_OR(0)
    const int type = TypeCode(field, nullptr);
    int attributes = kIsNullable | kMayBeNull;
    if (!field.sourceName.isEmpty())
        attributes |= kUpdatable;
    if (type == kLongVarWChar || type == kLongVarBinary)
        attributes |= kLong;
    else if (type != kVarWChar && type != kEmpty)
        attributes |= kFixed;
    return attributes;
}

// The type code here is worked out with the current row's value, where FieldAttributes passes
// none.
int DbCompatRecordset::FieldDefinedSize(const FieldKey& key) const
{
    LUMORA_COMPAT_FIELD_OR(0)
    return DefinedSize(field, TypeCode(field, cursor->Value(index)));
}

// Zero when there is no current value or it is null. Fixed types report their defined size;
// variable texts, long texts and binaries report the data they hold. A text counts two bytes per
// UTF-16 unit, so 班级 gives 4, and a blob counts its bytes.
int DbCompatRecordset::FieldActualSize(const FieldKey& key) const
{
    LUMORA_COMPAT_FIELD_OR(0)
    const CellValue* value = cursor->Value(index);
    if (!value)
        return 0;
    const int type = TypeCode(field, value);
    if (value->type == CellValue::Null)
        return 0;
    if (type != kVarWChar && type != kLongVarWChar && type != kLongVarBinary)
        return DefinedSize(field, type);
    switch (value->type) {
    case CellValue::Text:
        // Texts are counted as the earlier programs' Unicode text fields counted them.
        return static_cast<int>(QString::fromUtf8(value->bytes).size() * 2);
    case CellValue::Blob:
        return static_cast<int>(value->bytes.size());
    default:
        return DefinedSize(field, type);
    }
}

// Repeats the last Find from the neighbouring record in that find's direction. It answers false
// without searching when the last find was neither forward nor backward, when the cursor is
// already at the end in that direction, or when the step lands there.
bool DbCompatRecordset::FindNext()
{
    LUMORA_COMPAT_CURSOR_OR(false)
    if (LastFindDirection() != FindDirection::Forward && LastFindDirection() != FindDirection::Backward)
        return false;
    const bool forward = LastFindDirection() == FindDirection::Forward;
    if (forward ? cursor->AtEof() : cursor->AtBof())
        return false;
    if (!(forward ? cursor->MoveNext() : cursor->MovePrevious()))
        return false;
    if (forward ? cursor->AtEof() : cursor->AtBof())
        return false;
    return Find(LastFindCriteria(), LastFindDirection());
}

// Turns a criteria text into a bound condition for the cursor; a blank text clears the filter.
// Each parsed condition becomes the quoted column, its operator in upper case and a ? whose value
// is bound, joined to the one before by its joiner in upper case. A like condition on 姓名 with the
// value A* becomes 姓名 LIKE ? bound to A%.
bool DbCompatRecordset::SetFilter(const QString& filter)
{
    LUMORA_COMPAT_CURSOR_OR(false)
    if (filter.trimmed().isEmpty())
        return cursor->SetFilter({}, {});
    std::vector<Criteria::Condition> conditions;
    QString error;
    if (!Criteria::Parse(filter, conditions, error))
        return Fail(error);
    QString sql;
    QVariantList values;
    for (const Criteria::Condition& condition : conditions) {
        // Every column is checked before the filter is handed over, so one unknown name leaves the
        // current filter as it was.
        const int index = cursor->FieldIndex(condition.column);
        if (index < 0)
            return Fail(QStringLiteral("没有字段“%1”").arg(condition.column));
        if (!condition.joiner.isEmpty())
            sql += u' ' + condition.joiner.toUpper() + u' ';
        QVariant value = condition.value;
        // Only * is turned into %; any other wildcard character is passed through as it is.
        if (condition.op == u"like") {
            QString pattern = value.toString();
            pattern.replace(u'*', u'%');
            value = pattern;
        }
        // The field's name as the cursor holds it is quoted, not the column text as typed in the
        // filter.
        sql += StatementTranslator::Quote(cursor->Field(index).name) + u' ' + condition.op.toUpper()
            + QStringLiteral(" ?");
        values << value;
    }
    return cursor->SetFilter(sql, values);
}

// Status and AtBof skip the macro, so they clear no error. A closed recordset reads as status 0
// and as being at its beginning.
int DbCompatRecordset::Status() const
{
    const RecordCursor* cursor = OpenCursor();
    return cursor ? cursor->Status() : 0;
}

bool DbCompatRecordset::AtBof() const
{
    const RecordCursor* cursor = OpenCursor();
    return !cursor || cursor->AtBof();
}
