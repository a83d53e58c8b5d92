/*
 * Reads the rows of a translated query one 1-based position at a time and writes edits, additions
 * and deletions back to its base table. Open keeps the first translation statement that prepares;
 * when there is a base table, the first statement carries a hidden leading rowid column.
 * PrepareStream wraps the query and any filter in a "LIMIT -1 OFFSET ?" statement, and Load
 * reaches a position either by stepping forward or by rebinding the offset. The Move methods all
 * go through MoveTo, which keeps the position, the bof/eof flags, the cached count and the current
 * row. Edits collect in m_pendingValues until StorePending turns them into an INSERT or UPDATE,
 * after resetting every cursor attached to the session.
 */
#include "RecordCursor.h"

#include "DatabaseSession.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

using StatementTranslator::Quote;

namespace {

// How far the running statement steps forward before a jump restarts it at the offset.
constexpr qint64 kStepWindow = 256;

// Text decodes as UTF-8, a blob stays as bytes, and Null gives an invalid QVariant.
QVariant ToVariant(const CellValue& value)
{
    switch (value.type) {
    case CellValue::Integer:
        return value.integer;
    case CellValue::Real:
        return value.real;
    case CellValue::Text:
        return QString::fromUtf8(value.bytes);
    case CellValue::Blob:
        return value.bytes;
    case CellValue::Null:
        break;
    }
    return {};
}

} // namespace

RecordCursor::RecordCursor(std::shared_ptr<DatabaseSession> session)
    : m_session(std::move(session))
{
}

RecordCursor::~RecordCursor()
{
    Close();
}

// Always returns false, so callers can write `return Fail(...)`.
bool RecordCursor::Fail(const QString& message)
{
    m_session->SetError(message);
    return false;
}

// The filter wraps the query, so it names the query's output columns. For example, "SELECT a FROM
// t" with the filter "a > ?" becomes "SELECT * FROM (SELECT a FROM t) WHERE a > ?".
QString RecordCursor::EffectiveSql() const
{
    if (m_filter.isEmpty())
        return m_sql;
    return QStringLiteral("SELECT * FROM (%1) WHERE %2").arg(m_sql, m_filter);
}

QVariantList RecordCursor::EffectiveValues() const
{
    // Query values come before filter values because the query's "?" marks come before the
    // filter's in EffectiveSql.
    return m_values + m_filterValues;
}

bool RecordCursor::Open(const StatementTranslator::Translation& translation, const QVariantList& values)
{
    // Stores any pending edit of the previous query before its state is replaced.
    Close();
    m_values = values;
    m_filter.clear();
    m_filterValues.clear();
    // A base-table query carries the row identity first; where the engine will not give one
    // (a view, say), the plain statement is read and the rows cannot be written.
    for (qsizetype attempt = 0; attempt < translation.statements.size(); ++attempt) {
        // Only the first attempt, and only with a base table, reads the row identity. If every
        // statement fails, the method returns false with the session error from the last Prepare,
        // and the cursor stays closed and unattached.
        const bool withIdentity = !translation.baseTable.isEmpty() && attempt == 0;
        m_sql = translation.statements[attempt];
        m_hidden = withIdentity ? 1 : 0;
        m_baseTable = withIdentity ? translation.baseTable : QString();
        if (PrepareStream()) {
            // After a fallback succeeds, this clears the error left by the earlier failed attempt.
            m_session->ClearError();
            break;
        }
        if (attempt + 1 == translation.statements.size())
            return false;
    }
    m_session->Attach(this);
    m_open = true;
    // The count is unknown (-1) until counted. Any result of loading row 1 other than a row,
    // including an error, marks the set empty, with count 0 and both bof and eof set.
    m_count = -1;
    m_bof = m_eof = false;
    if (Load(1) != Loaded::Row) {
        m_count = 0;
        m_bof = m_eof = true;
    }
    return true;
}

bool RecordCursor::PrepareStream()
{
    sqlite3_finalize(m_stream);
    m_stream = nullptr;
    m_streamPos = 0;
    QVariantList values = EffectiveValues();
    // The trailing 0 fills the OFFSET mark, which Load later rebinds to jump. In the engine, LIMIT
    // -1 means no limit.
    values << qint64(0);
    m_stream = m_session->Prepare(QStringLiteral("SELECT * FROM (%1) LIMIT -1 OFFSET ?").arg(EffectiveSql()), values);
    if (!m_stream)
        return false;
    const int columns = sqlite3_column_count(m_stream);
    m_fields.clear();
    // Columns before m_hidden hold the rowid and are not fields. sourceName is set only for
    // columns taken directly from the base table; expressions and columns of other tables keep it
    // empty, and SetValue refuses them.
    for (int i = m_hidden; i < columns; ++i) {
        FieldInfo field;
        field.name = QString::fromUtf8(sqlite3_column_name(m_stream, i));
        field.declared = QString::fromUtf8(sqlite3_column_decltype(m_stream, i)).toUpper();
        if (!m_baseTable.isEmpty()) {
            const char* table = sqlite3_column_table_name(m_stream, i);
            const char* origin = sqlite3_column_origin_name(m_stream, i);
            if (table && origin && QString::fromUtf8(table).compare(m_baseTable, Qt::CaseInsensitive) == 0)
                field.sourceName = QString::fromUtf8(origin);
        }
        m_fields.push_back(field);
    }
    return true;
}

bool RecordCursor::Close()
{
    // Even if storing the pending edit fails, the cursor is released and the edit dropped, and
    // false is returned.
    bool ok = true;
    if (m_open)
        ok = StorePending();
    Release();
    return ok;
}

void RecordCursor::Release()
{
    // Detaches only when Open attached it.
    if (m_open)
        m_session->Detach(this);
    sqlite3_finalize(m_stream);
    m_stream = nullptr;
    m_streamPos = 0;
    m_open = false;
    m_fields.clear();
    m_row.clear();
    m_pending = Pending::None;
    m_pendingValues.clear();
    m_count = -1;
    m_bof = m_eof = true;
}

// Resetting ends the statement's read while another cursor writes. Setting m_streamPos to 0 makes
// the next Load jump by offset instead of stepping.
void RecordCursor::Park()
{
    if (m_stream) {
        sqlite3_reset(m_stream);
        m_streamPos = 0;
    }
}

void RecordCursor::ReadRow(sqlite3_stmt* statement, std::vector<CellValue>& row, qint64* rowId) const
{
    const int columns = sqlite3_column_count(statement);
    // The row holds only the visible columns: with m_hidden 1 and 4 result columns it has 3 cells,
    // and column 0 is the rowid.
    row.resize(static_cast<size_t>(columns - m_hidden));
    if (rowId)
        *rowId = m_hidden ? sqlite3_column_int64(statement, 0) : 0;
    for (int i = m_hidden; i < columns; ++i) {
        CellValue& cell = row[static_cast<size_t>(i - m_hidden)];
        switch (sqlite3_column_type(statement, i)) {
        case SQLITE_INTEGER:
            cell.type = CellValue::Integer;
            cell.integer = sqlite3_column_int64(statement, i);
            cell.bytes.clear();
            break;
        case SQLITE_FLOAT:
            cell.type = CellValue::Real;
            cell.real = sqlite3_column_double(statement, i);
            cell.bytes.clear();
            break;
        case SQLITE_TEXT: {
            cell.type = CellValue::Text;
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            cell.bytes = QByteArray(text, sqlite3_column_bytes(statement, i));
            break;
        }
        case SQLITE_BLOB: {
            cell.type = CellValue::Blob;
            const char* blob = static_cast<const char*>(sqlite3_column_blob(statement, i));
            cell.bytes = QByteArray(blob, sqlite3_column_bytes(statement, i));
            break;
        }
        default:
            cell.type = CellValue::Null;
            cell.bytes.clear();
            break;
        }
    }
}

RecordCursor::Loaded RecordCursor::Load(qint64 target)
{
    if (!m_stream && !PrepareStream())
        return Loaded::Error;
    int rc = SQLITE_ROW;
    // Steps forward when the stream is at or before the target and no more than 256 rows away;
    // otherwise it binds offset target-1 and steps once. From stream position 10, target 200 steps
    // 190 times, while target 300 or target 5 jumps. A target equal to the stream position rereads
    // the current row.
    if (m_streamPos >= 1 && target >= m_streamPos && target - m_streamPos <= kStepWindow) {
        while (m_streamPos < target) {
            rc = sqlite3_step(m_stream);
            if (rc != SQLITE_ROW)
                break;
            ++m_streamPos;
        }
        // Here m_streamPos counts the rows actually stepped.
        if (rc == SQLITE_DONE) {
            // Stepped one by one to the end: the count is exact.
            m_count = m_streamPos;
            Park();
            return Loaded::End;
        }
    } else {
        sqlite3_reset(m_stream);
        sqlite3_bind_int64(m_stream, sqlite3_bind_parameter_count(m_stream), target - 1);
        rc = sqlite3_step(m_stream);
        if (rc == SQLITE_ROW) {
            m_streamPos = target;
        } else if (rc == SQLITE_DONE) {
            // A jump that finds no row shows the total only when target is 1; otherwise the count
            // is left as it was.
            if (target == 1)
                m_count = 0;
            Park();
            return Loaded::End;
        }
    }
    // Any other step result is an engine error, and the stream is reset so it holds no read.
    if (rc != SQLITE_ROW) {
        Fail(m_session->EngineError(sqlite3_extended_errcode(m_session->Handle())));
        Park();
        return Loaded::Error;
    }
    // m_rowId comes from the hidden column, or is 0 when there is none.
    ReadRow(m_stream, m_row, &m_rowId);
    m_pos = target;
    m_bof = m_eof = false;
    // Landing on a row clears the deleted mark left by the previous one.
    m_currentDeleted = false;
    return Loaded::Row;
}

qint64 RecordCursor::Count()
{
    if (!m_open)
        return 0;
    if (m_count >= 0)
        return m_count;
    // A successful count is cached. A failed count leaves -1 and answers 0, so the next call
    // counts again.
    sqlite3_stmt* statement
        = m_session->Prepare(QStringLiteral("SELECT count(*) FROM (%1)").arg(EffectiveSql()), EffectiveValues());
    if (!statement)
        return 0;
    if (sqlite3_step(statement) == SQLITE_ROW)
        m_count = sqlite3_column_int64(statement, 0);
    else
        Fail(m_session->EngineError(sqlite3_extended_errcode(m_session->Handle())));
    sqlite3_finalize(statement);
    return m_count < 0 ? 0 : m_count;
}

qint64 RecordCursor::Position() const
{
    // -1 means closed, -2 before the first row and -3 after the last; otherwise the 1-based
    // position.
    if (!m_open)
        return -1;
    if (m_bof)
        return -2;
    if (m_eof)
        return -3;
    return m_pos;
}

bool RecordCursor::MoveTo(qint64 target)
{
    if (!m_open)
        return Fail(QStringLiteral("记录集没有打开"));
    if (!StorePending())
        return false;
    // Before the first row the position is 0, and eof is also set when the set is empty.
    if (target < 1) {
        m_bof = true;
        m_eof = Count() == 0;
        m_pos = 0;
        return true;
    }
    // When the count is known, a target past it goes to eof at count+1 without asking the engine.
    if (m_count >= 0 && target > m_count) {
        m_eof = true;
        m_bof = m_count == 0;
        m_pos = m_count + 1;
        return true;
    }
    const Loaded loaded = Load(target);
    if (loaded == Loaded::Error)
        return false;
    // Load found the end, so Count supplies the total for bof and the position, running a count
    // query if Load did not learn it.
    if (loaded == Loaded::End) {
        m_eof = true;
        m_bof = Count() == 0;
        m_pos = m_count + 1;
    }
    return true;
}

bool RecordCursor::MoveFirst()
{
    return MoveTo(1);
}

bool RecordCursor::MoveLast()
{
    if (!m_open)
        return Fail(QStringLiteral("记录集没有打开"));
    if (!StorePending())
        return false;
    const qint64 count = Count();
    return MoveTo(count < 1 ? 1 : count);
}

bool RecordCursor::MoveNext()
{
    if (!m_open)
        return Fail(QStringLiteral("记录集没有打开"));
    if (m_eof && m_pending == Pending::None)
        return Fail(QStringLiteral("已经在最后一条记录之后，不能再向后移动"));
    // After a delete the next record has moved up into the deleted one's place.
    const qint64 target = m_bof ? 1 : (m_currentDeleted ? m_pos : m_pos + 1);
    return MoveTo(target);
}

bool RecordCursor::MovePrevious()
{
    if (!m_open)
        return Fail(QStringLiteral("记录集没有打开"));
    if (m_bof && m_pending == Pending::None)
        return Fail(QStringLiteral("已经在第一条记录之前，不能再向前移动"));
    if (!StorePending())
        return false;
    // From eof the target is the last row.
    const qint64 target = m_eof ? Count() : m_pos - 1;
    return MoveTo(target);
}

bool RecordCursor::Move(qint64 count, int start)
{
    if (!m_open)
        return Fail(QStringLiteral("记录集没有打开"));
    if (!StorePending())
        return false;
    qint64 base;
    switch (start) {
    case 0: // from the current record
        // From the current record, bof counts as 0 and eof as count+1: at eof of 10 rows, Move(-1,
        // 0) targets 10.
        base = m_bof ? 0 : (m_eof ? Count() + 1 : m_pos);
        break;
    case 1: // from the first record
        base = 1;
        break;
    case 2: // from the last record
        base = Count();
        break;
    default:
        return Fail(QStringLiteral("移动的起点只能是 0（当前）、1（第一条）或 2（最后一条）"));
    }
    return MoveTo(base + count);
}

int RecordCursor::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // The match ignores case, and the first match wins when names repeat.
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

const CellValue* RecordCursor::Value(int index)
{
    if (!m_open || index < 0 || index >= FieldCount()) {
        Fail(QStringLiteral("没有这个字段"));
        return nullptr;
    }
    // While an edit or addition is pending, its values shadow the row. An added row reads unset
    // fields as NULL (m_null) even though there is no current record.
    if (m_pending != Pending::None) {
        const auto& pending = m_pendingValues[static_cast<size_t>(index)];
        if (pending)
            return &*pending;
        if (m_pending == Pending::Adding)
            return &m_null;
    }
    if (m_bof || m_eof || m_currentDeleted) {
        Fail(m_currentDeleted ? QStringLiteral("当前记录已被删除") : QStringLiteral("当前没有记录"));
        return nullptr;
    }
    return &m_row[static_cast<size_t>(index)];
}

bool RecordCursor::SetValue(int index, CellValue value)
{
    if (!m_open || index < 0 || index >= FieldCount())
        return Fail(QStringLiteral("没有这个字段"));
    // The first SetValue starts an edit and needs a writable cursor on a current row. A pending
    // addition stays an addition.
    if (m_pending == Pending::None) {
        if (m_baseTable.isEmpty())
            return Fail(QStringLiteral("这个记录集只能读取，不能修改"));
        if (m_bof || m_eof || m_currentDeleted)
            return Fail(QStringLiteral("当前没有记录，不能修改"));
        m_pending = Pending::Editing;
        m_pendingValues.assign(m_fields.size(), std::nullopt);
    }
    // This check comes after the edit has begun, so a refused field leaves an edit with nothing
    // set, which StorePending treats as no change.
    if (m_fields[static_cast<size_t>(index)].sourceName.isEmpty())
        return Fail(QStringLiteral("字段“%1”不能修改").arg(m_fields[static_cast<size_t>(index)].name));
    m_pendingValues[static_cast<size_t>(index)] = std::move(value);
    return true;
}

bool RecordCursor::AddNew()
{
    if (!m_open)
        return Fail(QStringLiteral("记录集没有打开"));
    if (!StorePending())
        return false;
    if (m_baseTable.isEmpty())
        return Fail(QStringLiteral("这个记录集只能读取，不能添加记录"));
    // The count is wanted afterwards to place the new row; take it while it is cheap to keep.
    Count();
    m_pending = Pending::Adding;
    m_pendingValues.assign(m_fields.size(), std::nullopt);
    return true;
}

bool RecordCursor::Update()
{
    if (!m_open)
        return Fail(QStringLiteral("记录集没有打开"));
    return StorePending();
}

bool RecordCursor::StorePending()
{
    if (m_pending == Pending::None)
        return true;
    // Pending is cleared before writing, so a failed write drops the edit and returns false.
    const Pending pending = m_pending;
    m_pending = Pending::None;
    QStringList names;
    QVariantList values;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_pendingValues[i]) {
            names << Quote(m_fields[i].sourceName);
            values << ToVariant(*m_pendingValues[i]);
        }
    }
    m_pendingValues.clear();
    // An edit that set no field writes nothing.
    if (pending == Pending::Editing && names.isEmpty())
        return true;
    QString sql;
    if (pending == Pending::Adding) {
        if (names.isEmpty()) {
            // An addition with no fields set inserts the table's defaults.
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quote(m_baseTable));
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Quote(m_baseTable), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
    } else {
        QStringList assignments;
        for (const QString& name : names)
            assignments << name + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?")
                  .arg(Quote(m_baseTable), assignments.join(QStringLiteral(", ")));
        // The rowid goes last because its mark follows the SET marks.
        values << m_rowId;
    }
    // Every cursor on the session is reset before the write so that no statement is still reading
    // during it.
    m_session->ParkCursors();
    if (!m_session->RunEngine(sql, values))
        return false;
    if (pending == Pending::Adding) {
        // The count grows by one when it is known, and the position becomes the count: with 10
        // rows known, the added row is placed at position 11.
        m_rowId = sqlite3_last_insert_rowid(m_session->Handle());
        if (m_count >= 0)
            ++m_count;
        m_pos = Count();
    }
    return ReloadCurrent();
}

bool RecordCursor::ReloadCurrent()
{
    // Rereads the row by rowid so the current row shows the stored values, defaults included. The
    // leading _rowid_ matches the hidden-column layout, and the row is used only when its column
    // count matches the fields. If the row is not found or does not match, the current row stays
    // as it was and the result is still true.
    sqlite3_stmt* statement = m_session->Prepare(
        QStringLiteral("SELECT _rowid_, * FROM %1 WHERE _rowid_ = ?").arg(Quote(m_baseTable)), {m_rowId});
    if (!statement)
        return false;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && sqlite3_column_count(statement) - 1 == FieldCount()) {
        ReadRow(statement, m_row, nullptr);
        m_bof = m_eof = false;
        m_currentDeleted = false;
    }
    sqlite3_finalize(statement);
    return true;
}

bool RecordCursor::Delete()
{
    if (!m_open)
        return Fail(QStringLiteral("记录集没有打开"));
    // Any pending edit is discarded before the delete.
    if (m_pending == Pending::Adding) {
        // Deleting the row being added only drops it.
        m_pending = Pending::None;
        m_pendingValues.clear();
        return true;
    }
    m_pending = Pending::None;
    m_pendingValues.clear();
    if (m_baseTable.isEmpty())
        return Fail(QStringLiteral("这个记录集只能读取，不能删除记录"));
    if (m_bof || m_eof || m_currentDeleted)
        return Fail(QStringLiteral("当前没有记录，不能删除"));
    m_session->ParkCursors();
    if (!m_session->RunEngine(QStringLiteral("DELETE FROM %1 WHERE _rowid_ = ?").arg(Quote(m_baseTable)), {m_rowId}))
        return false;
    // The count drops when it is known and positive. The cursor stays on the deleted position,
    // marked deleted, until it moves.
    if (m_count > 0)
        --m_count;
    m_currentDeleted = true;
    return true;
}

int RecordCursor::Status() const
{
    // The record status values of the earlier programs: 0 unchanged, 1 new, 2 changed, 4 deleted.
    if (m_pending == Pending::Adding)
        return 1;
    if (m_pending == Pending::Editing)
        return 2;
    if (m_currentDeleted)
        return 4;
    return 0;
}

bool RecordCursor::SetFilter(const QString& condition, const QVariantList& values)
{
    if (!m_open)
        return Fail(QStringLiteral("记录集没有打开"));
    if (!StorePending())
        return false;
    // The old filter is restored and re-prepared if the new one does not prepare. The error is
    // saved first because re-preparing goes through the session error again.
    const QString oldFilter = m_filter;
    const QVariantList oldValues = m_filterValues;
    m_filter = condition;
    m_filterValues = values;
    if (!PrepareStream()) {
        const QString error = m_session->LastError();
        m_filter = oldFilter;
        m_filterValues = oldValues;
        PrepareStream();
        return Fail(error);
    }
    // Resets the count and loads row 1 the same way Open does.
    m_count = -1;
    if (Load(1) != Loaded::Row) {
        m_count = 0;
        m_bof = m_eof = true;
    }
    return true;
}

bool RecordCursor::ForEachRow(const std::function<bool(const std::vector<CellValue>&)>& visit)
{
    if (!m_open)
        return Fail(QStringLiteral("记录集没有打开"));
    if (!StorePending())
        return false;
    // Runs its own statement from the first row, whatever the position. A visit that returns false
    // stops early and still counts as success.
    sqlite3_stmt* statement = m_session->Prepare(EffectiveSql(), EffectiveValues());
    if (!statement)
        return false;
    std::vector<CellValue> row;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        ReadRow(statement, row, nullptr);
        if (!visit(row))
            break;
    }
    const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (!ok)
        Fail(m_session->EngineError(sqlite3_extended_errcode(m_session->Handle())));
    sqlite3_finalize(statement);
    return ok;
}
