/*
 * Implements record sets over a RecordCursor opened on the bound connection's shared session.
 * Opening translates the statement and keeps a cursor only for queries; the getters read the
 * current row's cell and convert it through CellConversion. The macros check for an open cursor
 * and a field, set failure texts in the session, where the connection's LastErrorText reports
 * them, and return each getter's default. Find walks the cursor itself, testing one parsed
 * condition against each row.
 */
#include "DbRecordset.h"

#include "CellConversion.h"
#include "Criteria.h"
#include "DatabaseSession.h"
#include "DateText.h"
#include "EngineFunctions.h"
#include "RecordCursor.h"
#include "StatementTranslator.h"

#include <cmath>
#include <limits>

namespace {

using namespace CellConversion;

// Compares a value with the value of a Find criterion; answers -2 when they do not compare.
int CompareWithCriterion(const CellValue& cell, const FieldInfo& field, const QVariant& value)
{
    // -2 means the values do not compare, which Matches turns into no hit for every operator, "<>"
    // included; a null cell never compares.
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
    // A text criterion uses the engine's text ordering against a text cell; against any other cell
    // the criterion must read as a number, e.g. "12" against 15 gives 1.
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
    // Any operator not matched above is answered as ">=".
    return comparison >= 0; // ">="
}

} // namespace

DbRecordset::DbRecordset() = default;

DbRecordset::~DbRecordset() = default;

RecordCursor* DbRecordset::OpenCursor() const
{
    // Null when nothing is open, so callers test one pointer.
    return m_cursor && m_cursor->IsOpen() ? m_cursor.get() : nullptr;
}

bool DbRecordset::Fail(const QString& message) const
{
    // Always answers false, so callers can write return Fail(...).
    m_connection.ComObject()->SetError(message);
    return false;
}

void DbRecordset::Bind(const DbConnection& connection)
{
    // The old cursor is closed before the switch, so no cursor stays on the previous connection.
    Close();
    m_connection = connection;
}

DbConnection DbRecordset::Connection() const
{
    return m_connection;
}

bool DbRecordset::Open(const QString& source, OpenAs as)
{
    // Any other OpenAs treats source as a table name: "T" becomes "select * from T".
    const QString statement = (as == OpenAs::Statement) ? source : QStringLiteral("select * from ") + source;
    return OpenStatement(statement, {});
}

bool DbRecordset::Open(const QString& statement, const QVariantList& values)
{
    return OpenStatement(statement, values);
}

bool DbRecordset::OpenStatement(const QString& statement, const QVariantList& values)
{
    auto session = m_connection.ComObject();
    session->ClearError();
    // The previous cursor goes first, so a failed open leaves the record set closed rather than on
    // its old rows.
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
    // The cursor is kept only once it has opened.
    m_cursor = std::move(cursor);
    return true;
}

void DbRecordset::Close()
{
    if (!m_cursor)
        return;
    // Only DbCompatRecordset leaves a row pending, and it stores it before it closes; here the
    // cursor has nothing to store and so nothing to report.
    static_cast<void>(m_cursor->Close());
    m_cursor.reset();
}

// Clears the session's error, then, when no cursor is open, sets the not-open text and returns the
// given default; it heads the operations that need an open cursor.
#define LUMORA_CURSOR_OR(result)                                                                                       \
    m_connection.ComObject()->ClearError();                                                                            \
    if (!m_cursor || !m_cursor->IsOpen()) {                                                                            \
        Fail(QStringLiteral("记录集没有打开"));                                                                        \
        return result;                                                                                                 \
    }

bool DbRecordset::Delete()
{
    LUMORA_CURSOR_OR(false)
    return m_cursor->Delete();
}

int DbRecordset::FieldIndexOf(const FieldKey& key) const
{
    if (!m_cursor)
        return -1;
    if (key.byName)
        return m_cursor->FieldIndex(key.name);
    // A numeric key must lie within the cursor's fields; otherwise -1.
    return key.index >= 0 && key.index < m_cursor->FieldCount() ? key.index : -1;
}

// Adds the current cell for key; when the cursor gives no cell for that index, the default returns
// with no error set.
#define LUMORA_FIELD_OR(result)                                                                                        \
    LUMORA_CURSOR_OR(result)                                                                                           \
    const int index = FieldIndexOf(key);                                                                               \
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

int DbRecordset::GetInteger(const FieldKey& key) const
{
    const double number = std::trunc(GetDouble(key));
    // The negated test also catches NaN. Examples: 3.9 gives 3, -3.9 gives -3, 3e10 gives 0.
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
    // No open cursor or no cell for the field also answers true.
    LUMORA_FIELD_OR(true)
    return value->type == CellValue::Null;
}

bool DbRecordset::MoveNext()
{
    LUMORA_CURSOR_OR(false)
    return m_cursor->MoveNext();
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

// Unlike LUMORA_FIELD_OR, this fails with a field error when the key names no field.
#define LUMORA_FIELD_INFO_OR(result)                                                                                   \
    LUMORA_CURSOR_OR(result)                                                                                           \
    const int index = FieldIndexOf(key);                                                                               \
    if (index < 0) {                                                                                                   \
        Fail(QStringLiteral("没有这个字段"));                                                                          \
        return result;                                                                                                 \
    }                                                                                                                  \
    const FieldInfo& field = m_cursor->Field(index);

int DbRecordset::FieldType(const FieldKey& key) const
{
    LUMORA_FIELD_INFO_OR(0)
    if (!field.declared.isEmpty())
        return TypeCode(field, nullptr);
    return TypeCode(field, m_cursor->Value(index));
}

bool DbRecordset::FieldMissing(const FieldKey& key) const
{
    // Answers without setting any error, so it can probe for a field before reading it.
    if (!m_cursor || !m_cursor->IsOpen())
        return true;
    return FieldIndexOf(key) < 0;
}

bool DbRecordset::Find(const QString& criteria, FindDirection direction)
{
    // Criteria and direction are kept even when the search below fails.
    m_findCriteria = criteria;
    m_findDirection = direction;
    LUMORA_CURSOR_OR(false)
    std::vector<Criteria::Condition> conditions;
    QString error;
    if (!Criteria::Parse(criteria, conditions, error))
        return Fail(error);
    // Criteria with more than one condition are refused.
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
    // The current record is tested first, so a Find repeated on a hit stays on that record; the
    // caller must move off it to reach the next.
    while (!(forward ? m_cursor->AtEof() : m_cursor->AtBof())) {
        const CellValue* value = m_cursor->Value(index);
        if (value) {
            // "like" matches the field's text form; other operators go through
            // CompareWithCriterion and Matches.
            const bool hit = condition.op == u"like"
                ? Criteria::Like(ToText(*value, m_cursor->Field(index)), condition.value.toString())
                : Matches(CompareWithCriterion(*value, m_cursor->Field(index), condition.value), condition.op);
            if (hit)
                return true;
        }
        // Stepping off either end stops the search with false.
        if (!(forward ? m_cursor->MoveNext() : m_cursor->MovePrevious()))
            return false;
    }
    return false;
}

bool DbRecordset::IsOpen() const
{
    return m_cursor && m_cursor->IsOpen();
}

int DbRecordset::RecordCount() const
{
    if (!m_cursor || !m_cursor->IsOpen())
        return 0;
    const qint64 count = m_cursor->Count();
    // Counts beyond int's range are clamped to its maximum.
    return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(count);
}

int DbRecordset::FieldCount() const
{
    return m_cursor && m_cursor->IsOpen() ? m_cursor->FieldCount() : 0;
}

bool DbRecordset::AtEof() const
{
    // No open cursor counts as being at the end, so read loops stop at once.
    return !m_cursor || !m_cursor->IsOpen() || m_cursor->AtEof();
}

int DbRecordset::AbsolutePosition() const
{
    // -1 stands for no open record set.
    if (!m_cursor || !m_cursor->IsOpen())
        return -1;
    return static_cast<int>(m_cursor->Position());
}
