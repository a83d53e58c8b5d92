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
// - AddNew, then setters, then Update writes a row. A pending row is also stored by a further
//   AddNew, by MoveNext, MoveLast (and the other moves) and by Close. Setters on the current row
//   of a table opened by name change that row the same way.
class DbRecordset
{
public:
    DbRecordset();
    ~DbRecordset();
    DbRecordset(const DbRecordset&) = default;
    DbRecordset& operator=(const DbRecordset&) = default;

    bool Bind(const DbConnection& connection);
    DbConnection Connection() const;

    // A table's name is read as "select * from " + source.
    bool Open(const QString& source, OpenAs as = OpenAs::Statement);
    bool Open(const QString& statement, const QVariantList& values);
    bool OpenOrdered(const QString& table, const QString& orderBy);
    bool OpenWhere(const QString& table, const QString& condition);
    bool Close();

    bool AddNew();
    bool Update();
    // Deletes the current record, the only one the cursor knows.
    bool Delete();

    bool SetText(const FieldKey& key, const QString& value);
    bool SetInteger(const FieldKey& key, int value);

    QString GetText(const FieldKey& key) const;
    double GetDouble(const FieldKey& key) const;
    float GetFloat(const FieldKey& key) const;
    // Truncated toward zero: 2.9 gives 2, -2.9 gives -2.
    int GetInteger(const FieldKey& key) const;
    bool GetBool(const FieldKey& key) const;
    QDateTime GetDate(const FieldKey& key) const;
    QByteArray GetBytes(const FieldKey& key) const;
    // Whether the field holds no value, where the getters answer 0, "" or an invalid date.
    bool IsNull(const FieldKey& key) const;

    // Writes the rows in the XML persistence form; refuses to overwrite an existing file.
    bool SaveXml(const QString& filePath);
    // The binary persistence form exists only on Windows: always no, with the reason.
    bool SaveAdtg(const QString& filePath);

    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MovePrevious();
    bool Move(int count, MoveFrom from = MoveFrom::First);

    QString FieldName(int index) const;
    int FieldAttributes(const FieldKey& key) const;
    int FieldDefinedSize(const FieldKey& key) const;
    int FieldActualSize(const FieldKey& key) const;
    int FieldType(const FieldKey& key) const;
    bool FieldMissing(const FieldKey& key) const;

    // Criteria "column op value", op one of = <> < > <= >= like; value a number, 'text' or
    // #date#.
    bool Find(const QString& criteria, FindDirection direction = FindDirection::Forward);
    bool FindNext();
    // The same criteria form, joined by "and"/"or"; an empty text clears the filter.
    bool SetFilter(const QString& filter);

    bool IsOpen() const;
    int Status() const;
    int RecordCount() const;
    int FieldCount() const;
    bool AtBof() const;
    bool AtEof() const;
    // 1-based position of the current record; -2 before the first, -3 after the last.
    int AbsolutePosition() const;

private:
    bool OpenStatement(const QString& statement, const QVariantList& values);
    bool Fail(const QString& message) const;

    DbConnection m_connection;
    std::shared_ptr<RecordCursor> m_cursor;
    QString m_findCriteria;
    FindDirection m_findDirection = FindDirection::Forward;
};
