#pragma once

#include "DbConnection.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class RecordCursor;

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

    // kind 1 (or none): source is the statement; any other kind: "select * from " + source.
    bool Open(const QString& source, int kind = 1);
    bool Open(const QString& statement, const QVariantList& values);
    bool OpenOrdered(const QString& table, const QString& orderBy);
    bool OpenWhere(const QString& table, const QString& condition);
    bool Close();

    bool AddNew();
    bool Update();
    // affect 1 (the current record) is the only one the cursor knows.
    bool Delete(int affect = 1);

    bool SetText(const FieldKey& key, const QString& value);
    bool SetDouble(const FieldKey& key, double value);
    bool SetFloat(const FieldKey& key, float value);
    bool SetInteger(const FieldKey& key, int value);
    bool SetBool(const FieldKey& key, bool value);
    bool SetDate(const FieldKey& key, const QDateTime& value);
    bool SetBytes(const FieldKey& key, const QByteArray& value);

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
    // start 1 counts from the first record, 0 from the current one, 2 from the last one.
    bool Move(int count, int start = 1);

    QString FieldName(int index) const;
    int FieldAttributes(const FieldKey& key) const;
    int FieldDefinedSize(const FieldKey& key) const;
    int FieldActualSize(const FieldKey& key) const;
    int FieldType(const FieldKey& key) const;
    bool FieldMissing(const FieldKey& key) const;

    // Criteria "column op value", op one of = <> < > <= >= like; value a number, 'text' or
    // #date#. direction 1 searches forward from the current record, -1 backward.
    bool Find(const QString& criteria, int direction = 1);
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
    int m_findDirection = 1;
};
