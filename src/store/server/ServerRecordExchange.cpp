/*
 * Adds a kind's checked rows to the semester on the school server, and writes a selection of
 * records to a workbook. Add lets RecordExchange::CheckRows read the existing records through
 * ServerRecords, which holds the link in the semester while it lives. It then takes the link
 * again, opens one transaction, hands each run of rows from RecordExchange::WriteRows to
 * InsertRun, and commits only after every run went in. InsertRun sends a run as one statement and,
 * when the server refuses it, sends it again row by row so that RowRefusal can name the row.
 * Export counts the selection, then reads it through a cursor, kRowsPerRead rows per fetch, into
 * RecordExchange::WriteWorkbook.
 */
#include "ServerRecordExchange.h"

#include "RecordKinds.h"
#include "ServerConnection.h"
#include "ServerLink.h"
#include "ServerRecordStatements.h"
#include "ServerStatement.h"
#include "ServerTransaction.h"

#include <algorithm>
#include <memory>
#include <optional>

using namespace ServerRecordStatements;
using RecordExchange::AddFailed;
using RecordExchange::CheckedRow;
using RecordExchange::ExportFailed;

namespace {

// Records read at a time by the checks and by an export: a few megabytes at most.
constexpr int kRowsPerRead = 2000;

// Used by both the checks and the export, and reads the connection's last error text, so it must
// be called right after the Execute that failed.
QString ReadFailure(const RecordKind& kind, const ServerConnection& connection)
{
    return QStringLiteral("无法读取“%1”表：%2").arg(kind.name, connection.LastErrorText());
}

// The records of the kind in the semester as the teacher's role sees them, the link held while
// the checks read.
class ServerRecords : public ExistingRecords
{
public:
    ServerRecords(ServerLink& link, const RecordKind& kind)
        : m_link(link)
        , m_kind(kind)
    {
    }

    // The semester is there; otherwise the error.
    QString Open(const QString& semester)
    {
        // Open must succeed before either override below is called, since both dereference m_held;
        // on failure m_held stays empty and the error text is answered.
        Result<HeldLink> held = m_link.InSemester(semester);
        if (!held)
            return held.Error();
        m_held.emplace(std::move(held).Value());
        return {};
    }

    // For each value asked about, the record holding it that has the lowest id, since DISTINCT ON
    // keeps the first row of each value in ORDER BY value, id. If records 7 (class 3) and 12 both
    // hold 1001 and no record holds 1002, asking for {1001, 1002} answers one entry: 1001 mapped
    // to record 7's class and name. All the values go as one bound bigint array.
    std::optional<QHash<qint64, QString>> UniqueHolders(const QList<qint64>& values, QString& error) override
    {
        ServerConnection& connection = m_held->Connection();
        const QString column = QuoteIdentifier(m_kind.uniqueColumn);
        ServerRows rows;
        if (!connection.Execute(QStringLiteral("SELECT DISTINCT ON (%1) %1, \"班级\", \"姓名\" FROM %2 "
                                               "WHERE semester_id = $1 AND %1 = ANY ($2::bigint[]) ORDER BY %1, id")
                                    .arg(column, RecordTable(m_kind)),
                                {m_held->SemesterId(), IdArray(values)}, &rows)) {
            error = ReadFailure(m_kind, connection);
            return std::nullopt;
        }
        QHash<qint64, QString> holders;
        for (int r = 0; r < rows.RowCount(); ++r) {
            holders.insert(rows.Value(r, 0).toLongLong(),
                           QStringLiteral("%1 班的%2").arg(rows.Value(r, 1).toString(), rows.Value(r, 2).toString()));
        }
        return holders;
    }

    // Reads the semester's records in id order, kRowsPerRead at a time, each read starting after
    // the last id of the read before, so the server skips no rows by offset and never repeats one.
    // With 4500 records the reads answer 2000, 2000 and 500, and the short last read ends the
    // loop; with exactly 4000, a third read answers none and ends it.
    bool EachRecord(const std::function<bool(const QVariantList& values)>& each, QString& error) override
    {
        ServerConnection& connection = m_held->Connection();
        const QString reading = QStringLiteral("SELECT id, %1 FROM %2 WHERE semester_id = $1 AND id > $2 "
                                               "ORDER BY id LIMIT $3")
                                    .arg(ColumnList(m_kind), RecordTable(m_kind));
        const int columns = static_cast<int>(m_kind.columns.size());
        qint64 after = 0;
        for (;;) {
            ServerRows rows;
            if (!connection.Execute(reading, {m_held->SemesterId(), after, kRowsPerRead}, &rows)) {
                error = ReadFailure(m_kind, connection);
                return false;
            }
            for (int r = 0; r < rows.RowCount(); ++r) {
                QVariantList values;
                for (int c = 1; c <= columns; ++c)
                    values << rows.Value(r, c);
                // Column 0 is the id the paging needs, and the callback gets only the kind's
                // columns. When the callback answers false the reading stops early, and that
                // counts as a normal end, answered as true.
                if (!each(values))
                    return true;
            }
            if (rows.RowCount() < kRowsPerRead)
                return true;
            after = rows.Value(rows.RowCount() - 1, 0).toLongLong();
        }
    }

private:
    ServerLink& m_link;
    const RecordKind& m_kind;
    std::optional<HeldLink> m_held; // once opened: the link held while the checks read
};

// The rows' values, for the statement that adds them.
QList<QVariantList> ValuesOf(std::span<const CheckedRow> rows)
{
    QList<QVariantList> values;
    values.reserve(static_cast<qsizetype>(rows.size()));
    for (const CheckedRow& row : rows)
        values << row.values;
    return values;
}

// Why the server refused the row, as the embedded engine's messages say it.
QString RowRefusal(const RecordKind& kind, const QString& place, const CheckedRow& row, const ServerError& error)
{
    // A taken value in the unique column gets its own message, naming the row, the column and the
    // value. The value is found by the unique column's place among the kind's columns.
    if (error.sqlState == QLatin1String(ServerState::kTakenValue)) {
        const QVariant value = row.values.value(kind.ColumnNames().indexOf(kind.uniqueColumn));
        return QStringLiteral("%1第 %2 行的%3 %4 已经登记给了别的学生，同一学期里%3不能重复")
            .arg(place, QString::number(row.number), kind.uniqueColumn, value.toString());
    }
    // The words that nothing was written close the whole message, once, and so does its stop.
    QString reason = error.message;
    // Any other refusal reuses the server's own message. A trailing clause saying nothing was
    // written is cut first, then any trailing full-width full stops or exclamation marks, so the
    // message built below does not end twice.
    if (const QString unwritten = QStringLiteral("，什么也没有写入"); reason.endsWith(unwritten))
        reason.chop(unwritten.size());
    while (reason.endsWith(u'！') || reason.endsWith(u'。'))
        reason.chop(1);
    return QStringLiteral("%1第 %2 行没能写入“%3”：%4").arg(place, QString::number(row.number), kind.name, reason);
}

// Inserts a run of rows in the open transaction, their records appended to added; answers why a
// row was refused, naming it. The run goes in as one statement; when the server refuses it, its
// rows go in one at a time, so that the first refused one is named.
QString InsertRun(ServerConnection& connection, const RecordKind& kind, qint64 semesterId, const QString& place,
                  std::span<const CheckedRow> run, QList<StoredRecord>& added)
{
    {
        // The attempt has its own transaction, opened on the same connection while Add's is
        // active. Leaving this block without its Commit gives up the attempt before the rows are
        // sent one by one.
        ServerTransaction attempt(connection);
        if (!attempt.IsActive())
            return connection.LastErrorText();
        // If a column refuses a value (an amount with a third decimal, say), the run ends with
        // that refusal before anything is sent.
        const Result<ServerStatement> statement = InsertStatement(kind, semesterId, ValuesOf(run));
        if (!statement)
            return statement.Error();
        ServerRows rows;
        // The returned records are kept only when both the statement and the attempt's Commit
        // succeed. Records reads the id from column 0 and the values from column 2 of the
        // RETURNING list.
        if (connection.Execute(*statement, &rows) && attempt.Commit()) {
            added += Records(kind, rows);
            return {};
        }
    }
    // One statement per row, in the rows' order. The first refused row ends the run with its
    // message; the rows before it are already in added and in Add's transaction.
    for (const CheckedRow& row : run) {
        const Result<ServerStatement> statement = InsertStatement(kind, semesterId, {row.values});
        if (!statement)
            return statement.Error();
        ServerRows rows;
        if (!connection.Execute(*statement, &rows))
            return RowRefusal(kind, place, row, connection.LastError());
        added += Records(kind, rows);
    }
    return {};
}

} // namespace

ServerRecordExchange::ServerRecordExchange(ServerLink& link, QString semester)
    : m_link(link)
    , m_semester(std::move(semester))
{
}

RecordExchange::Result ServerRecordExchange::Add(const RecordKind& kind, RecordExchange::SheetRows rows,
                                                 const RecordExchange::Progress& progress,
                                                 const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                 RecordChange& change)
{
    change = {};
    RecordExchange::CheckedRows checked;
    // The factory opens a reader on the semester for the checks. When the semester is not there,
    // it answers null and sets the error text.
    const RecordExchange::Result checks = RecordExchange::CheckRows(
        kind, std::move(rows),
        [&](QString& error) -> std::unique_ptr<ExistingRecords> {
            auto records = std::make_unique<ServerRecords>(m_link, kind);
            error = records->Open(m_semester);
            return error.isEmpty() ? std::move(records) : nullptr;
        },
        confirmIdentical, checked);
    if (checks.outcome != RecordExchange::Result::Done)
        return checks;

    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return AddFailed(checked.action, held.Error());
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    // One transaction covers every run, so a failure anywhere, including at the final commit,
    // leaves none of the rows written.
    ServerTransaction transaction(connection);
    if (!transaction.IsActive()) {
        return AddFailed(checked.action,
                         QStringLiteral("无法开始%1：%2").arg(checked.action, connection.LastErrorText()));
    }
    // Returning without a commit rolls the rows back.
    QList<StoredRecord> added;
    const RecordExchange::Result written
        = RecordExchange::WriteRows(checked, progress, [&](std::span<const CheckedRow> run) {
              return InsertRun(connection, kind, semesterId, checked.place, run, added);
          });
    if (written.outcome != RecordExchange::Result::Done)
        return written;
    if (!transaction.Commit()) {
        return AddFailed(checked.action,
                         QStringLiteral("无法保存%1的记录：%2").arg(checked.action, connection.LastErrorText()));
    }
    // Sorted by record number, so the change lists the records in table order whether they came
    // back from whole runs or from single rows.
    std::sort(added.begin(), added.end(),
              [](const StoredRecord& a, const StoredRecord& b) { return a.position < b.position; });
    change = {kind.name, {}, added, {}, {}};
    return written;
}

RecordExchange::Result ServerRecordExchange::Export(ServerConnection& connection, const RecordKind& kind,
                                                    const Condition& condition, const QString& order,
                                                    const QString& workbookPath,
                                                    const RecordExchange::Progress& progress)
{
    ServerStatement counting(QStringLiteral("SELECT count(*) FROM ") + RecordTable(kind));
    const Result<QString> countWhere = condition(counting);
    if (!countWhere)
        return ExportFailed(countWhere.Error());
    counting << *countWhere;
    ServerRows counted;
    if (!connection.Execute(counting, &counted))
        return ExportFailed(ReadFailure(kind, connection));

    // A cursor lives in a transaction; the export only reads, and the transaction ends unmade.
    ServerTransaction transaction(connection);
    if (!transaction.IsActive())
        return ExportFailed(ReadFailure(kind, connection));
    ServerStatement declaring(QStringLiteral("DECLARE lumora_export NO SCROLL CURSOR FOR SELECT %1 FROM %2")
                                  .arg(ColumnList(kind), RecordTable(kind)));
    // The condition is called a second time, now for the cursor: each statement binds its own
    // values, so neither statement's placeholders refer to the other's.
    const Result<QString> where = condition(declaring);
    if (!where)
        return ExportFailed(where.Error());
    declaring << *where << order;
    if (!connection.Execute(declaring))
        return ExportFailed(ReadFailure(kind, connection));

    const int columns = static_cast<int>(kind.columns.size());
    ServerRows chunk;
    int next = 0;
    bool ended = false;
    return RecordExchange::WriteWorkbook(
        kind, workbookPath, counted.Value(0, 0).toLongLong(),
        [&](QVariantList& values, QString& error) {
            if (next == chunk.RowCount()) {
                if (ended)
                    return false;
                chunk = {};
                next = 0;
                // Each fetch takes at most kRowsPerRead rows. With 4100 records the fetches answer
                // 2000, 2000 and 100; the short one sets ended, so once its rows are given out the
                // callback answers false without fetching again. With exactly 4000, a third fetch
                // answers none, which also ends the writing.
                if (!connection.Execute(QStringLiteral("FETCH FORWARD %1 FROM lumora_export").arg(kRowsPerRead), {},
                                        &chunk)) {
                    error = QStringLiteral("读取“%1”表时出错：%2").arg(kind.name, connection.LastErrorText());
                    return false;
                }
                ended = chunk.RowCount() < kRowsPerRead;
                if (chunk.RowCount() == 0)
                    return false;
            }
            values.clear();
            for (int c = 0; c < columns; ++c)
                values << chunk.Value(next, c);
            ++next;
            return true;
        },
        progress);
}
