#include "DbRecordset.h"

#include "Criteria.h"
#include "DatabaseSession.h"
#include "DateText.h"
#include "EngineFunctions.h"
#include "RecordCursor.h"
#include "StatementTranslator.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace {

// Defined sizes and attributes as the earlier programs read them.
using namespace FieldTypeCode;

enum FieldAttribute
{
    kUpdatable = 0x4,
    kFixed = 0x10,
    kIsNullable = 0x20,
    kMayBeNull = 0x40,
    kLong = 0x80,
};

QString BaseType(const QString& declared)
{
    const qsizetype paren = declared.indexOf(u'(');
    return (paren < 0 ? declared : declared.left(paren)).trimmed();
}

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
    return kEmpty;
}

int DefinedSize(const FieldInfo& field, int type)
{
    switch (type) {
    case kVarWChar: {
        const qsizetype open = field.declared.indexOf(u'('), close = field.declared.indexOf(u')');
        if (open > 0 && close > open) {
            bool ok = false;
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
        return 8;
    }
}

bool IsDateField(const FieldInfo& field)
{
    const QString t = BaseType(field.declared);
    return t == u"DATE" || t == u"DATETIME";
}

QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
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
                if (date->time() != QTime(0, 0))
                    out += u' ' + date->time().toString(QStringLiteral("H:mm:ss"));
                return out;
            }
        }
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
        const QString text = QString::fromUtf8(v.bytes).trimmed();
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            return number;
        if (const auto date = DateText::Parse(text))
            return DateText::ToSerial(*date);
        return 0;
    }
    default:
        return 0;
    }
}

QDateTime ToDate(const CellValue& v)
{
    switch (v.type) {
    case CellValue::Text:
        if (const auto date = DateText::Parse(QString::fromUtf8(v.bytes).trimmed()))
            return *date;
        return {};
    case CellValue::Integer:
    case CellValue::Real:
        return DateText::FromSerial(ToDouble(v));
    default:
        return {};
    }
}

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

// Compares a value with the value of a Find criterion; answers -2 when they do not compare.
int CompareWithCriterion(const CellValue& cell, const FieldInfo& field, const QVariant& value)
{
    if (cell.type == CellValue::Null)
        return -2;
    const auto sign = [](auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); };
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double:
        if (cell.type == CellValue::Text && !IsDateField(field)) {
            bool ok = false;
            const double number = QString::fromUtf8(cell.bytes).trimmed().toDouble(&ok);
            return ok ? sign(number, value.toDouble()) : -2;
        }
        return sign(ToDouble(cell), value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime date = ToDate(cell);
        return date.isValid() ? sign(date, value.toDateTime()) : -2;
    }
    default: {
        const QString text = value.toString();
        if (cell.type == CellValue::Text)
            return sign(EngineFunctions::CompareText(QString::fromUtf8(cell.bytes), text), 0);
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        return ok ? sign(ToDouble(cell), number) : -2;
    }
    }
}

bool Matches(int comparison, const QString& op)
{
    if (comparison == -2)
        return false;
    if (op == u"=")
        return comparison == 0;
    if (op == u"<>")
        return comparison != 0;
    if (op == u"<")
        return comparison < 0;
    if (op == u">")
        return comparison > 0;
    if (op == u"<=")
        return comparison <= 0;
    return comparison >= 0; // ">="
}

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

DbRecordset::DbRecordset() = default;

DbRecordset::~DbRecordset() = default;

bool DbRecordset::Fail(const QString& message) const
{
    m_connection.ComObject()->SetError(message);
    return false;
}

bool DbRecordset::Bind(const DbConnection& connection)
{
    if (m_cursor && m_cursor->IsOpen())
        m_cursor->Close();
    m_cursor.reset();
    m_connection = connection;
    return true;
}

DbConnection DbRecordset::Connection() const
{
    return m_connection;
}

bool DbRecordset::Open(const QString& source, OpenAs as)
{
    const QString statement = (as == OpenAs::Statement) ? source : QStringLiteral("select * from ") + source;
    return OpenStatement(statement, {});
}

bool DbRecordset::Open(const QString& statement, const QVariantList& values)
{
    return OpenStatement(statement, values);
}

bool DbRecordset::OpenOrdered(const QString& table, const QString& orderBy)
{
    return OpenStatement(QStringLiteral("select * from ") + table + QStringLiteral(" order by ") + orderBy, {});
}

bool DbRecordset::OpenWhere(const QString& table, const QString& condition)
{
    return OpenStatement(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + condition, {});
}

bool DbRecordset::OpenStatement(const QString& statement, const QVariantList& values)
{
    auto session = m_connection.ComObject();
    session->ClearError();
    if (m_cursor) {
        m_cursor->Close();
        m_cursor.reset();
    }
    if (!session->IsOpen())
        return Fail(QStringLiteral("记录集没有绑定到已打开的数据库连接"));
    const auto translation = session->Translate(statement);
    if (!translation.error.isEmpty())
        return Fail(translation.error);
    if (translation.kind != StatementTranslator::Kind::Query) {
        // Statements that give no rows leave the record set closed.
        session->Run(translation, values);
        return false;
    }
    auto cursor = std::make_shared<RecordCursor>(session);
    if (!cursor->Open(translation, values))
        return false;
    m_cursor = std::move(cursor);
    return true;
}

bool DbRecordset::Close()
{
    m_connection.ComObject()->ClearError();
    if (!m_cursor)
        return Fail(QStringLiteral("记录集没有打开"));
    const bool ok = m_cursor->Close();
    m_cursor.reset();
    return ok;
}

#define LUMORA_CURSOR_OR(result)                                                                                       \
    m_connection.ComObject()->ClearError();                                                                            \
    if (!m_cursor || !m_cursor->IsOpen()) {                                                                            \
        Fail(QStringLiteral("记录集没有打开"));                                                                        \
        return result;                                                                                                 \
    }

bool DbRecordset::AddNew()
{
    LUMORA_CURSOR_OR(false)
    return m_cursor->AddNew();
}

bool DbRecordset::Update()
{
    LUMORA_CURSOR_OR(false)
    return m_cursor->Update();
}

bool DbRecordset::Delete()
{
    LUMORA_CURSOR_OR(false)
    return m_cursor->Delete();
}

namespace {

int ResolveField(RecordCursor& cursor, const FieldKey& key)
{
    if (key.byName)
        return cursor.FieldIndex(key.name);
    return key.index >= 0 && key.index < cursor.FieldCount() ? key.index : -1;
}

} // namespace

bool DbRecordset::SetText(const FieldKey& key, const QString& value)
{
    LUMORA_CURSOR_OR(false)
    return m_cursor->SetValue(ResolveField(*m_cursor, key), TextCell(value));
}

bool DbRecordset::SetInteger(const FieldKey& key, int value)
{
    LUMORA_CURSOR_OR(false)
    return m_cursor->SetValue(ResolveField(*m_cursor, key), IntegerCell(value));
}

#define LUMORA_FIELD_OR(result)                                                                                        \
    LUMORA_CURSOR_OR(result)                                                                                           \
    const int index = ResolveField(*m_cursor, key);                                                                    \
    const CellValue* value = m_cursor->Value(index);                                                                   \
    if (!value)                                                                                                        \
        return result;

QString DbRecordset::GetText(const FieldKey& key) const
{
    LUMORA_FIELD_OR(QString())
    return ToText(*value, m_cursor->Field(index));
}

double DbRecordset::GetDouble(const FieldKey& key) const
{
    LUMORA_FIELD_OR(0)
    return ToDouble(*value);
}

float DbRecordset::GetFloat(const FieldKey& key) const
{
    return static_cast<float>(GetDouble(key));
}

int DbRecordset::GetInteger(const FieldKey& key) const
{
    const double number = std::trunc(GetDouble(key));
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(number);
}

bool DbRecordset::GetBool(const FieldKey& key) const
{
    LUMORA_FIELD_OR(false)
    if (value->type == CellValue::Text) {
        const QString text = QString::fromUtf8(value->bytes).trimmed();
        if (text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"真" || text == u"是")
            return true;
    }
    return ToDouble(*value) != 0;
}

QDateTime DbRecordset::GetDate(const FieldKey& key) const
{
    LUMORA_FIELD_OR(QDateTime())
    return ToDate(*value);
}

QByteArray DbRecordset::GetBytes(const FieldKey& key) const
{
    LUMORA_FIELD_OR(QByteArray())
    if (value->type == CellValue::Text || value->type == CellValue::Blob)
        return value->bytes;
    return ToText(*value, m_cursor->Field(index)).toUtf8();
}

bool DbRecordset::IsNull(const FieldKey& key) const
{
    LUMORA_FIELD_OR(true)
    return value->type == CellValue::Null;
}

bool DbRecordset::SaveXml(const QString& filePath)
{
    LUMORA_CURSOR_OR(false)
    if (QFile::exists(filePath))
        return Fail(QStringLiteral("文件“%1”已经存在，没有覆盖它").arg(filePath));
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("无法写入文件“%1”：%2").arg(filePath, file.errorString()));

    const int fieldCount = m_cursor->FieldCount();
    QStringList attributeNames;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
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
    std::vector<int> types;
    for (int i = 0; i < fieldCount; ++i) {
        const FieldInfo& field = m_cursor->Field(i);
        const int type = TypeCode(field, nullptr);
        types.push_back(type);
        // A field name that is no XML name is written as c0, c1 ... with its name beside it.
        const QString attribute = IsXmlName(field.name) ? field.name : QStringLiteral("c%1").arg(i);
        attributeNames << attribute;
        xml.writeStartElement(s, QStringLiteral("AttributeType"));
        xml.writeAttribute(QStringLiteral("name"), attribute);
        xml.writeAttribute(rs, QStringLiteral("name"), field.name);
        xml.writeAttribute(rs, QStringLiteral("number"), QString::number(i + 1));
        xml.writeAttribute(rs, QStringLiteral("nullable"), QStringLiteral("true"));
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
    const bool read = m_cursor->ForEachRow([&](const std::vector<CellValue>& row) {
        xml.writeEmptyElement(QStringLiteral("#RowsetSchema"), QStringLiteral("row"));
        for (int i = 0; i < fieldCount; ++i) {
            const CellValue& cell = row[static_cast<size_t>(i)];
            if (cell.type == CellValue::Null)
                continue;
            QString text;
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
    xml.writeEndElement(); // data
    xml.writeEndElement(); // xml
    if (!read) {
        file.cancelWriting();
        return false;
    }
    if (xml.hasError() || !file.commit())
        return Fail(QStringLiteral("无法写入文件“%1”：%2").arg(filePath, file.errorString()));
    return true;
}

bool DbRecordset::SaveAdtg(const QString& filePath)
{
    LUMORA_CURSOR_OR(false)
    Q_UNUSED(filePath)
    return Fail(QStringLiteral("ADTG 二进制格式只在 Windows 上可用，请改用 XML 格式保存"));
}

bool DbRecordset::MoveFirst()
{
    LUMORA_CURSOR_OR(false)
    return m_cursor->MoveFirst();
}

bool DbRecordset::MoveLast()
{
    LUMORA_CURSOR_OR(false)
    return m_cursor->MoveLast();
}

bool DbRecordset::MoveNext()
{
    LUMORA_CURSOR_OR(false)
    return m_cursor->MoveNext();
}

bool DbRecordset::MovePrevious()
{
    LUMORA_CURSOR_OR(false)
    return m_cursor->MovePrevious();
}

bool DbRecordset::Move(int count, MoveFrom from)
{
    LUMORA_CURSOR_OR(false)
    // The cursor counts from 0 (the current record), 1 (the first) or 2 (the last).
    const int start = from == MoveFrom::Current ? 0 : from == MoveFrom::First ? 1 : 2;
    return m_cursor->Move(count, start);
}

QString DbRecordset::FieldName(int index) const
{
    LUMORA_CURSOR_OR(QString())
    if (index < 0 || index >= m_cursor->FieldCount()) {
        Fail(QStringLiteral("没有这个字段"));
        return {};
    }
    return m_cursor->Field(index).name;
}

#define LUMORA_FIELD_INFO_OR(result)                                                                                   \
    LUMORA_CURSOR_OR(result)                                                                                           \
    const int index = ResolveField(*m_cursor, key);                                                                    \
    if (index < 0) {                                                                                                   \
        Fail(QStringLiteral("没有这个字段"));                                                                          \
        return result;                                                                                                 \
    }                                                                                                                  \
    const FieldInfo& field = m_cursor->Field(index);

int DbRecordset::FieldAttributes(const FieldKey& key) const
{
    LUMORA_FIELD_INFO_OR(0)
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

int DbRecordset::FieldDefinedSize(const FieldKey& key) const
{
    LUMORA_FIELD_INFO_OR(0)
    return DefinedSize(field, TypeCode(field, m_cursor->Value(index)));
}

int DbRecordset::FieldActualSize(const FieldKey& key) const
{
    LUMORA_FIELD_INFO_OR(0)
    const CellValue* value = m_cursor->Value(index);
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

int DbRecordset::FieldType(const FieldKey& key) const
{
    LUMORA_FIELD_INFO_OR(0)
    if (!field.declared.isEmpty())
        return TypeCode(field, nullptr);
    return TypeCode(field, m_cursor->Value(index));
}

bool DbRecordset::FieldMissing(const FieldKey& key) const
{
    if (!m_cursor || !m_cursor->IsOpen())
        return true;
    return ResolveField(*m_cursor, key) < 0;
}

bool DbRecordset::Find(const QString& criteria, FindDirection direction)
{
    m_findCriteria = criteria;
    m_findDirection = direction;
    LUMORA_CURSOR_OR(false)
    std::vector<Criteria::Condition> conditions;
    QString error;
    if (!Criteria::Parse(criteria, conditions, error))
        return Fail(error);
    if (conditions.size() != 1)
        return Fail(QStringLiteral("查找只能使用一个条件"));
    const Criteria::Condition& condition = conditions.front();
    const int index = m_cursor->FieldIndex(condition.column);
    if (index < 0)
        return Fail(QStringLiteral("没有字段“%1”").arg(condition.column));
    // A direction made from a stray number is neither way.
    if (direction != FindDirection::Forward && direction != FindDirection::Backward)
        return false;
    const bool forward = direction == FindDirection::Forward;
    // Search from the current record, or from the first (last) when the cursor stands
    // before (after) the rows.
    if (forward && m_cursor->AtBof())
        m_cursor->MoveFirst();
    if (!forward && m_cursor->AtEof())
        m_cursor->MoveLast();
    while (!(forward ? m_cursor->AtEof() : m_cursor->AtBof())) {
        const CellValue* value = m_cursor->Value(index);
        if (value) {
            const bool hit = condition.op == u"like"
                ? Criteria::Like(ToText(*value, m_cursor->Field(index)), condition.value.toString())
                : Matches(CompareWithCriterion(*value, m_cursor->Field(index), condition.value), condition.op);
            if (hit)
                return true;
        }
        if (!(forward ? m_cursor->MoveNext() : m_cursor->MovePrevious()))
            return false;
    }
    return false;
}

bool DbRecordset::FindNext()
{
    LUMORA_CURSOR_OR(false)
    if (m_findDirection != FindDirection::Forward && m_findDirection != FindDirection::Backward)
        return false;
    const bool forward = m_findDirection == FindDirection::Forward;
    if (forward ? m_cursor->AtEof() : m_cursor->AtBof())
        return false;
    if (!(forward ? m_cursor->MoveNext() : m_cursor->MovePrevious()))
        return false;
    if (forward ? m_cursor->AtEof() : m_cursor->AtBof())
        return false;
    return Find(m_findCriteria, m_findDirection);
}

bool DbRecordset::SetFilter(const QString& filter)
{
    LUMORA_CURSOR_OR(false)
    if (filter.trimmed().isEmpty())
        return m_cursor->SetFilter({}, {});
    std::vector<Criteria::Condition> conditions;
    QString error;
    if (!Criteria::Parse(filter, conditions, error))
        return Fail(error);
    QString sql;
    QVariantList values;
    for (const Criteria::Condition& condition : conditions) {
        const int index = m_cursor->FieldIndex(condition.column);
        if (index < 0)
            return Fail(QStringLiteral("没有字段“%1”").arg(condition.column));
        if (!condition.joiner.isEmpty())
            sql += u' ' + condition.joiner.toUpper() + u' ';
        QVariant value = condition.value;
        if (condition.op == u"like") {
            QString pattern = value.toString();
            pattern.replace(u'*', u'%');
            value = pattern;
        }
        sql += StatementTranslator::Quote(m_cursor->Field(index).name) + u' ' + condition.op.toUpper()
            + QStringLiteral(" ?");
        values << value;
    }
    return m_cursor->SetFilter(sql, values);
}

bool DbRecordset::IsOpen() const
{
    return m_cursor && m_cursor->IsOpen();
}

int DbRecordset::Status() const
{
    return m_cursor && m_cursor->IsOpen() ? m_cursor->Status() : 0;
}

int DbRecordset::RecordCount() const
{
    if (!m_cursor || !m_cursor->IsOpen())
        return 0;
    const qint64 count = m_cursor->Count();
    return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(count);
}

int DbRecordset::FieldCount() const
{
    return m_cursor && m_cursor->IsOpen() ? m_cursor->FieldCount() : 0;
}

bool DbRecordset::AtBof() const
{
    return !m_cursor || !m_cursor->IsOpen() || m_cursor->AtBof();
}

bool DbRecordset::AtEof() const
{
    return !m_cursor || !m_cursor->IsOpen() || m_cursor->AtEof();
}

int DbRecordset::AbsolutePosition() const
{
    if (!m_cursor || !m_cursor->IsOpen())
        return -1;
    return static_cast<int>(m_cursor->Position());
}
