#pragma once

#include "DbConnection.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class RecordCursor;

// The field type codes FieldType answers: the codes the earlier programs read, kept so that
// their comparisons still hold. A namespace, not an enum class, because stored code and tests
// compare them with plain numbers.
namespace FieldTypeCode {
enum Code : int
{
    kEmpty = 0,
    kSmallInt = 2,
    kInteger = 3,
    kSingle = 4,
    kDouble = 5,
    kCurrency = 6,
    kDate = 7,
    kBoolean = 11,
    kUnsignedTinyInt = 17,
    kNumeric = 131,
    kVarWChar = 202,
    kLongVarWChar = 203,
    kLongVarBinary = 205,
};
} // namespace FieldTypeCode

// What Open is given: a whole statement, or a table's name whose every row it reads.
enum class OpenAs
{
    Statement,
    Table,
};

// Where Move counts from.
enum class MoveFrom
{
    Current,
    First,
    Last,
};

// Which way Find searches from the current record.
enum class FindDirection
{
    Forward = 1,
    Backward = -1,
};

// A field is addressed by name (without regard to the case of Latin letters) or by its
// zero-based index.
struct FieldKey
{
    FieldKey(const QString& fieldName)
        : name(fieldName)
        , byName(true)
    {
    }
    FieldKey(const char* fieldName)
        : name(QString::fromUtf8(fieldName))
        , byName(true)
    {
    }
    FieldKey(int fieldIndex)
        : index(fieldIndex)
        , byName(false)
    {
    }

    QString name;
    int index = -1;
    bool byName;
};

// A cursor over the rows of one statement on a DbConnection. It never copies the table: it
// counts with one query, positions with another and reads only the rows it passes.
//
// Rules a caller relies on:
// - Open answers yes only for a statement that gives rows. Data-definition and data-change
//   statements run through Open as well; the record set stays closed and Open answers no. Their
//   outcome is in the connection's LastErrorText (empty when the statement succeeded).
// - Values from people or stored data go in as bound parameters: Open(statement, values), one
//   value per "?". A QDate/QDateTime binds as a date, a QString as text, numbers as numbers.
// - Rows are written through statements with bound values; DbCompatRecordset keeps the older
//   row-by-row writing for the code that still uses it.
class DbRecordset
{
public:
    DbRecordset();
    ~DbRecordset();
    DbRecordset(const DbRecordset&) = default;
    DbRecordset& operator=(const DbRecordset&) = default;

    void Bind(const DbConnection& connection);
    DbConnection Connection() const;

    // A table's name is read as "select * from " + source.
    [[nodiscard]] bool Open(const QString& source, OpenAs as = OpenAs::Statement);
    [[nodiscard]] bool Open(const QString& statement, const QVariantList& values);
    // Lets go of the rows; closing what is not open does nothing.
    void Close();

    // Deletes the current record, the only one the cursor knows.
    [[nodiscard]] bool Delete();

    QString GetText(const FieldKey& key) const;
    double GetDouble(const FieldKey& key) const;
    // Truncated toward zero: 2.9 gives 2, -2.9 gives -2.
    int GetInteger(const FieldKey& key) const;
    [[nodiscard]] bool GetBool(const FieldKey& key) const;
    QDateTime GetDate(const FieldKey& key) const;
    QByteArray GetBytes(const FieldKey& key) const;
    // Whether the field holds no value, where the getters answer 0, "" or an invalid date.
    [[nodiscard]] bool IsNull(const FieldKey& key) const;

    [[nodiscard]] bool MoveNext();
    [[nodiscard]] bool Move(int count, MoveFrom from = MoveFrom::First);

    QString FieldName(int index) const;
    int FieldType(const FieldKey& key) const;
    [[nodiscard]] bool FieldMissing(const FieldKey& key) const;

    // Criteria "column op value", op one of = <> < > <= >= like; value a number, 'text' or
    // #date#.
    [[nodiscard]] bool Find(const QString& criteria, FindDirection direction = FindDirection::Forward);

    [[nodiscard]] bool IsOpen() const;
    int RecordCount() const;
    int FieldCount() const;
    [[nodiscard]] bool AtEof() const;
    // 1-based position of the current record; -2 before the first, -3 after the last.
    int AbsolutePosition() const;

protected:
    // What DbCompatRecordset builds on: the open cursor (null when none), the error setter and
    // the last Find.
    RecordCursor* OpenCursor() const;
    bool Fail(const QString& message) const;
    // The index of the field in the open cursor; -1 when there is no such field.
    int FieldIndexOf(const FieldKey& key) const;
    QString LastFindCriteria() const { return m_findCriteria; }
    FindDirection LastFindDirection() const { return m_findDirection; }

private:
    [[nodiscard]] bool OpenStatement(const QString& statement, const QVariantList& values);

    DbConnection m_connection;
    std::shared_ptr<RecordCursor> m_cursor;
    QString m_findCriteria;
    FindDirection m_findDirection = FindDirection::Forward;
};
