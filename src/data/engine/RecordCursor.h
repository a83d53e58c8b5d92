#pragma once

#include "StatementTranslator.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DatabaseSession;
struct sqlite3_stmt;

// One value as the engine keeps it: its storage class and the value.
struct CellValue
{
    enum Type
    {
        Null,
        Integer,
        Real,
        Text, // UTF-8 in bytes
        Blob,
    };
    Type type = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
};

struct FieldInfo
{
    QString name;
    QString declared; // the column's declared type in upper case; empty for an expression
    QString sourceName; // the table's column behind it, when the field can be written
};

// The cursor behind a DbRecordset: positions by counting from the start of the statement's
// rows, keeps the current row (and only that), and writes rows of a base table by their
// identity. Stepping forward reuses the running statement, so reading every row costs one
// pass; a jump restarts it at the wanted offset.
class RecordCursor
{
public:
    explicit RecordCursor(std::shared_ptr<DatabaseSession> session);
    ~RecordCursor();
    RecordCursor(const RecordCursor&) = delete;
    RecordCursor& operator=(const RecordCursor&) = delete;

    bool Open(const StatementTranslator::Translation& translation, const QVariantList& values);
    // Stores a pending row, then lets go of everything.
    bool Close();
    // The connection is closing: let go without storing anything.
    void Release();
    // Something is about to write: stop the running statement, keep the current row.
    void Park();
    bool IsOpen() const { return m_open; }

    qint64 Count();
    bool AtBof() const { return m_bof; }
    bool AtEof() const { return m_eof; }
    qint64 Position() const;
    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MovePrevious();
    bool Move(qint64 count, int start);

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    const FieldInfo& Field(int index) const { return m_fields[static_cast<size_t>(index)]; }
    // -1 when there is no such field; names compare without regard to Latin case.
    int FieldIndex(const QString& name) const;
    // The value of a field of the current (or pending) row; null with the error set when there
    // is no current row.
    const CellValue* Value(int index);
    bool SetValue(int index, CellValue value);

    bool AddNew();
    bool Update();
    bool Delete();
    int Status() const;

    // Extra conditions on the rows (engine SQL with its own values); empty clears them.
    bool SetFilter(const QString& condition, const QVariantList& values);
    // Visits every row of the statement in order without moving the cursor; stops when the
    // visitor answers false.
    bool ForEachRow(const std::function<bool(const std::vector<CellValue>&)>& visit);

private:
    QString EffectiveSql() const;
    QVariantList EffectiveValues() const;
    bool PrepareStream();
    enum class Loaded
    {
        Row,
        End,
        Error,
    };
    Loaded Load(qint64 target);
    bool MoveTo(qint64 target);
    void ReadRow(sqlite3_stmt* statement, std::vector<CellValue>& row, qint64* rowId) const;
    bool ReloadCurrent();
    bool StorePending();
    bool Fail(const QString& message);

    std::shared_ptr<DatabaseSession> m_session;
    bool m_open = false;
    QString m_sql;
    QVariantList m_values;
    QString m_baseTable;
    int m_hidden = 0; // 1 when the first column is the row's identity
    QString m_filter;
    QVariantList m_filterValues;
    std::vector<FieldInfo> m_fields;

    sqlite3_stmt* m_stream = nullptr;
    qint64 m_streamPos = 0; // row the stream stands on; 0 when parked

    qint64 m_count = -1; // -1 until counted
    qint64 m_pos = 0;
    bool m_bof = true;
    bool m_eof = true;
    bool m_currentDeleted = false;
    std::vector<CellValue> m_row;
    qint64 m_rowId = 0;

    enum class Pending
    {
        None,
        Adding,
        Editing,
    };
    Pending m_pending = Pending::None;
    std::vector<std::optional<CellValue>> m_pendingValues;
    CellValue m_null;
};
