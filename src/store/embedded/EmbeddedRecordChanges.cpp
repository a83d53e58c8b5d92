// The embedded record store's changes that answer their inverses, and the recycle bin. A change is
// read, made and read again in one transaction, so that what it answers is exactly what it did.

#include "AmountText.h"
#include "DateText.h"
#include "DbRecordset.h"
#include "DbSession.h"
#include "EmbeddedRecordStore.h"
#include "RecordKinds.h"
#include "RecordStatements.h"
#include "RecycleBinTable.h"
#include "SqlName.h"

#include <QSet>

#include <algorithm>

namespace {

using RecordStatements::KeyCondition;
using RecordStatements::KindNamed;
using RecordStatements::Opened;

// Names the kind with its column count and the count given, e.g. 5 columns against 4 values.
QString WrongValueCount(const RecordKind& kind, qsizetype given)
{
    return QStringLiteral("“%1”的记录有 %2 列，而给出了 %3 个值")
        .arg(kind.name, QString::number(kind.columns.size()), QString::number(given));
}

// Apply's refusal when the records or the bin differ from what the change recorded; it is returned
// before any write in the transaction.
Failure ChangedSince(const QString& kind)
{
    return Failure {QStringLiteral("“%1”的记录在这一步之后又被改动过，与记下的不同，没有改动任何记录").arg(kind)};
}

// The records now at the positions of those given, read again.
Result<QList<StoredRecord>> ReadAgain(DbSession& session, const RecordKind& kind, const QList<StoredRecord>& records)
{
    // Each record is looked up by its position alone; a position that no longer holds a record
    // adds nothing, so the result can be shorter than the list given.
    QList<StoredRecord> read;
    for (const StoredRecord& record : records) {
        const Result<QList<StoredRecord>> at = RecordStatements::ReadAt(session, kind, record.position);
        if (!at)
            return at;
        read += *at;
    }
    return read;
}

// Refuses a value of the kind's unique column that a record holds already.
Outcome CheckUnique(DbSession& session, const RecordKind& kind, const QVariantList& values)
{
    // A kind without a unique column takes any value.
    if (kind.uniqueColumn.isEmpty())
        return {};
    // The unique column's index among the kind's columns is also the index of its value in values,
    // which are in the same column order.
    const auto column = std::find_if(kind.columns.begin(), kind.columns.end(),
                                     [&](const RecordColumn& c) { return c.name == kind.uniqueColumn; });
    const QVariant value = values.value(static_cast<qsizetype>(column - kind.columns.begin()));
    DbRecordset records;
    // 班级 and 姓名 are read only to name, in the refusal, the record that holds the value already.
    if (const Outcome queried = session.Query(
            records,
            QStringLiteral("select [班级], [姓名] from %1 where %2 = ?")
                .arg(SqlName::Known(kind.name).InStatement(), SqlName::Known(kind.uniqueColumn).InStatement()),
            {value});
        !queried)
        return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};
    // No record holds the value, so it may go in.
    if (records.AtEof())
        return {};
    return Failure {QStringLiteral("%1 %2 已经是 %3 班的%4的了")
                        .arg(kind.uniqueColumn, value.toString(), records.GetText(QStringLiteral("班级")),
                             records.GetText(QStringLiteral("姓名")))};
}

} // namespace

// Every row's width is checked before the file opens, then all rows go in within one transaction
// and the records past the last position seen before are read back as the change's after side; the
// before side stays empty.
Result<RecordChange> EmbeddedRecordStore::InsertWithChange(const QString& kindName, const QList<QVariantList>& rows)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    QStringList columns;
    for (const RecordColumn& column : kind.columns)
        columns << SqlName::Known(column.name).InStatement();
    // Example: three columns give "values (?, ?, ?)": one "?" and then ", ?" repeated twice.
    const QString insert = QStringLiteral("insert into %1 (%2) values (?%3)")
                               .arg(SqlName::Known(kind.name).InStatement(), columns.join(QStringLiteral(", ")),
                                    QStringLiteral(", ?").repeated(columns.size() - 1));
    // All rows are checked first, so a wrong one stops the insert before any row is written.
    for (const QVariantList& row : rows) {
        if (row.size() != columns.size())
            return Failure {WrongValueCount(kind, row.size())};
    }
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    RecordChange change {kind.name, {}, {}, {}, {}};
    const Outcome done = session.InTransaction([&]() -> Outcome {
        // A new record goes after the last one, so the records after the last are the new ones.
        const Result<qint64> last = RecordStatements::LastPosition(session, kind.name);
        if (!last)
            return Failure {last.Error()};
        for (const QVariantList& row : rows) {
            if (Outcome inserted = session.Run(insert, row); !inserted)
                return inserted;
        }
        // The read runs in the same transaction as the inserts, so the after side is what these
        // inserts wrote.
        const Result<QList<StoredRecord>> added
            = RecordStatements::ReadRecords(session, kind, QStringLiteral("_rowid_ > ?"), {*last});
        if (!added)
            return Failure {added.Error()};
        change.after = *added;
        return {};
    });
    if (!done)
        return Failure {done.Error()};
    return change;
}

// Shared by the cell edit and the whole-record replace: reads the records matching condition,
// updates them with assignments, and reads them again by position, all in one transaction. When
// nothing matches, no update runs and both sides of the change stay empty.
Result<RecordChange> EmbeddedRecordStore::Rewrite(const RecordKind& kind, const QString& condition,
                                                  const QVariantList& conditionValues, const QString& assignments,
                                                  const QVariantList& assignedValues)
{
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    RecordChange change {kind.name, {}, {}, {}, {}};
    const Outcome done = session.InTransaction([&]() -> Outcome {
        const Result<QList<StoredRecord>> before
            = RecordStatements::ReadRecords(session, kind, condition, conditionValues);
        if (!before)
            return Failure {before.Error()};
        if (before->isEmpty())
            return {};
        // The values bind with the assignments first and then the condition, the order in which
        // their "?" appear in "update … set … where …".
        if (const Outcome updated
            = session.Run(QStringLiteral("update %1 set %2 where %3")
                              .arg(SqlName::Known(kind.name).InStatement(), assignments, condition),
                          assignedValues + conditionValues);
            !updated)
            return Failure {QStringLiteral("记录数据库拒绝了这次修改：%1").arg(updated.Error())};
        // Read by position: the change may have rewritten the key the records were found by.
        const Result<QList<StoredRecord>> after = ReadAgain(session, kind, *before);
        if (!after)
            return Failure {after.Error()};
        // Both sides are set only after every step succeeded, so a refused change answers nothing.
        change.before = *before;
        change.after = *after;
        return {};
    });
    if (!done)
        return Failure {done.Error()};
    return change;
}

Result<RecordChange> EmbeddedRecordStore::UpdateCellWithChange(const QString& kindName, const QStringList& keyTexts,
                                                               const QString& column, const QString& text)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    // Only free-text columns change in place; the others are what records are found and counted by.
    if (!kind.editableColumns.contains(column))
        return Failure {QStringLiteral("“%1”的“%2”不能在表格里修改").arg(kind.name, column)};
    // Text is stored as given except in an amount column, where it is parsed to cents and stored
    // as AmountText::Yuan makes it; text that does not parse refuses the edit before the file is
    // opened.
    QVariant value = text;
    if (const RecordColumn* target = kind.FindColumn(column); target->type == ColumnType::Amount) {
        const std::optional<qint64> cents = AmountText::CentsOf(text);
        if (!cents)
            return Failure {AmountText::Refusal(column, text)};
        value = AmountText::Yuan(*cents);
    }
    QVariantList keyValues;
    // KeyCondition fills keyValues with the values for the "?" in the condition it returns.
    const QString condition = KeyCondition(kind, keyTexts, keyValues);
    return Rewrite(kind, condition, keyValues, SqlName::Known(column).InStatement() + QStringLiteral(" = ?"), {value});
}

Result<RecordChange> EmbeddedRecordStore::ReplaceByKeyWithChange(const QString& kindName, const QStringList& keyTexts,
                                                                 const QVariantList& values)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    // The values must cover every column of the kind, one each, in the kind's column order.
    if (values.size() != static_cast<qsizetype>(kind.columns.size()))
        return Failure {WrongValueCount(kind, values.size())};
    // Every column is assigned, key columns too, which is why Rewrite reads the result again by
    // position and not by key.
    QStringList assignments;
    for (const RecordColumn& column : kind.columns)
        assignments << SqlName::Known(column.name).InStatement() + QStringLiteral(" = ?");
    QVariantList keyValues;
    const QString condition = KeyCondition(kind, keyTexts, keyValues);
    return Rewrite(kind, condition, keyValues, assignments.join(QStringLiteral(", ")), values);
}

Result<RecordChange> EmbeddedRecordStore::DeleteByKeyWithChange(const QString& kindName, const QStringList& keyTexts,
                                                                const QString& deletedBy)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    QVariantList keyValues;
    const QString condition = KeyCondition(kind, keyTexts, keyValues);
    // Whether the bin table exists is asked from the path, outside the session opened below.
    const Result<bool> binExists = RecycleBinTable::ExistsIn(m_databasePath);
    if (!binExists)
        return Failure {binExists.Error()};
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    RecordChange change {kind.name, {}, {}, {}, {}};
    // The bin keeps the wall clock's time to the second, as every stored date is kept; the entry
    // answered is the one stored.
    const QDateTime clock = QDateTime::currentDateTime();
    const QDateTime now = DateText::CalendarValue(
        clock.date(), QTime(clock.time().hour(), clock.time().minute(), clock.time().second()));
    const Outcome done = session.InTransaction([&]() -> Outcome {
        const Result<QList<StoredRecord>> before = RecordStatements::ReadRecords(session, kind, condition, keyValues);
        if (!before)
            return Failure {before.Error()};
        // Nothing matched: no bin is made and the change answered is empty.
        if (before->isEmpty())
            return {};
        // The bin table is made only when there is something to put in it, and within the same
        // transaction as the delete.
        if (!*binExists) {
            if (const Outcome created = RecycleBinTable::Create(session); !created)
                return Failure {QStringLiteral("回收站无法建立：%1").arg(created.Error())};
        }
        if (const Outcome deleted = session.Run(
                QStringLiteral("delete from %1 where %2").arg(SqlName::Known(kind.name).InStatement(), condition),
                keyValues);
            !deleted)
            return Failure {QStringLiteral("记录数据库拒绝了删除：%1").arg(deleted.Error())};
        // New ids follow the bin's last one: with last id 7 and three records deleted, the entries
        // get 8, 9 and 10.
        const Result<qint64> lastId = RecycleBinTable::LastId(session);
        if (!lastId)
            return Failure {lastId.Error()};
        qint64 id = *lastId;
        for (const StoredRecord& record : *before) {
            const RecycledRecord entry {++id, kind.name, record, deletedBy, now};
            if (const Outcome kept = RecycleBinTable::Insert(session, entry); !kept)
                return Failure {QStringLiteral("删除的记录无法放进回收站：%1").arg(kept.Error())};
            // The entries go on the after side, so that taking the delete back also takes them out
            // of the bin.
            change.recycledAfter << entry;
        }
        // The after side stays empty: the records are gone from the table.
        change.before = *before;
        return {};
    });
    if (!done)
        return Failure {done.Error()};
    return change;
}

RecordExchange::Result EmbeddedRecordStore::ImportWithChange(const QString& kindName, const QString& workbookPath,
                                                             const RecordExchange::Progress& progress,
                                                             const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                             const Workbook::ReadProgress& reading,
                                                             RecordChange& change)
{
    // The import's change is recorded by AddWithChange around the plain Import, under the action
    // name used in its refusal.
    return AddWithChange(
        kindName, QStringLiteral("导入"),
        [&] { return Import(kindName, workbookPath, progress, confirmIdentical, reading); }, change);
}

RecordExchange::Result EmbeddedRecordStore::PasteWithChange(const QString& kindName,
                                                            const RecordExchange::SheetRows& rows,
                                                            const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                            RecordChange& change)
{
    return AddWithChange(
        kindName, QStringLiteral("粘贴"), [&] { return Paste(kindName, rows, confirmIdentical); }, change);
}

// Notes the last position before the import or paste, lets add do its own writes, and then reads
// the records past that position as the change's after side. Unlike InsertWithChange, the steps
// use separate sessions rather than one transaction.
RecordExchange::Result EmbeddedRecordStore::AddWithChange(const QString& kindName, const QString& action,
                                                          const std::function<RecordExchange::Result()>& add,
                                                          RecordChange& change)
{
    // The change is cleared first, so that a refusal or a failed add leaves no earlier change
    // behind.
    change = {};
    const Result<const RecordKind*> found = KindNamed(kindName);
    // An unknown kind carries its error through last, so both refusals take one path.
    Result<qint64> last = Failure {found.Error()};
    if (found) {
        DbSession session(m_databasePath);
        last = RecordStatements::LastPosition(session, kindName);
    }
    if (!last) {
        RecordExchange::Result refused;
        refused.cause = last.Error();
        // The refusal names the action, e.g. the cause followed by "，没有导入。".
        refused.error = last.Error() + QStringLiteral("，没有%1。").arg(action);
        return refused;
    }
    RecordExchange::Result result = add();
    // Any outcome other than Done is returned as it is, with no change recorded.
    if (result.outcome != RecordExchange::Result::Done)
        return result;
    // An import or a paste appends its records after the last one there was.
    DbSession session(m_databasePath);
    const Result<QList<StoredRecord>> added
        = RecordStatements::ReadRecords(session, **found, QStringLiteral("_rowid_ > ?"), {*last});
    // The records are in: a file that cannot be read just after it was written leaves them
    // without their step to take back, and the next read of the list says why.
    if (added)
        change = {kindName, {}, *added, {}, {}};
    return result;
}

// Moves the records and the bin from otherSide's state to side's: deletes the from records at
// their positions, inserts the to records at theirs, removes the from entries still in the bin and
// adds the to entries. Applying Before takes a change back; applying After makes it again.
Outcome EmbeddedRecordStore::Apply(const RecordChange& change, RecordChange::Side side)
{
    const Result<const RecordKind*> found = KindNamed(change.kind);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    const RecordChange::Side otherSide
        = side == RecordChange::Side::Before ? RecordChange::Side::After : RecordChange::Side::Before;
    const QList<StoredRecord>& from = change.Records(otherSide);
    const QList<StoredRecord>& to = change.Records(side);
    const QList<RecycledRecord>& binFrom = change.Recycled(otherSide);
    const QList<RecycledRecord>& binTo = change.Recycled(side);
    const Result<bool> binExists = RecycleBinTable::ExistsIn(m_databasePath);
    if (!binExists)
        return Failure {binExists.Error()};
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return opened;
    return session.InTransaction([&]() -> Outcome {
        // Nothing is written unless the records and the bin are exactly as the other side left them.
        QList<qint64> positions;
        // The positions of both sides are read in one call, then checked against the change.
        for (const StoredRecord& record : from + to)
            positions << record.position;
        const Result<QHash<qint64, StoredRecord>> now = RecordStatements::ReadPositions(session, kind, positions);
        if (!now)
            return Failure {now.Error()};
        QSet<qint64> freed;
        for (const StoredRecord& record : from) {
            // Every from record must still be at its position with the same values.
            if (now->value(record.position) != record || !now->contains(record.position))
                return ChangedSince(kind.name);
            // A position held by a from record is freed by its delete, so a to record may take it.
            freed.insert(record.position);
        }
        for (const StoredRecord& record : to) {
            // A to position must be empty now, or be freed by a from record: an edit taken back
            // reuses its own position, and a deleted record returns only to a place that nobody
            // else took.
            if (!freed.contains(record.position) && now->contains(record.position))
                return ChangedSince(kind.name);
        }
        // Entries emptied out of the bin since are no hindrance: a delete is taken back all the same.
        QList<qint64> binLeft;
        // A missing bin, or no entries on the from side, leaves nothing to check or remove there.
        if (*binExists && !binFrom.isEmpty()) {
            QList<qint64> ids;
            for (const RecycledRecord& entry : binFrom)
                ids << entry.id;
            const Result<QHash<qint64, RecycledRecord>> kept = RecycleBinTable::ReadIds(session, ids);
            if (!kept)
                return Failure {kept.Error()};
            for (const RecycledRecord& entry : binFrom) {
                if (!kept->contains(entry.id))
                    continue;
                const RecycledRecord& there = kept->value(entry.id);
                // An entry under the same id but with another kind or record is not the one the
                // change put there.
                if (there.kind != entry.kind || there.record != entry.record)
                    return ChangedSince(kind.name);
                binLeft << entry.id;
            }
        }

        // Deletes run before inserts, so a position freed by a from record is empty when a to
        // record goes there.
        for (const StoredRecord& record : from) {
            if (Outcome deleted = RecordStatements::DeleteAt(session, kind.name, record.position); !deleted)
                return deleted;
        }
        for (const StoredRecord& record : to) {
            if (Outcome inserted = RecordStatements::InsertAt(session, kind, record); !inserted)
                return inserted;
        }
        // The bin is made only when entries must go into it and it is not there yet.
        if (!binTo.isEmpty() && !*binExists) {
            if (Outcome created = RecycleBinTable::Create(session); !created)
                return created;
        }
        // Only the entries found still in the bin are removed.
        for (const qint64 id : binLeft) {
            if (Outcome removed = RecycleBinTable::Remove(session, id); !removed)
                return removed;
        }
        for (const RecycledRecord& entry : binTo) {
            if (Outcome kept = RecycleBinTable::Insert(session, entry); !kept)
                return kept;
        }
        return {};
    });
}

// Entries of the named kind only; a file with no bin answers an empty list, not a failure.
Result<QList<RecycledRecord>> EmbeddedRecordStore::Recycled(const QString& kindName)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const Result<bool> binExists = RecycleBinTable::ExistsIn(m_databasePath);
    if (!binExists)
        return Failure {binExists.Error()};
    if (!*binExists)
        return QList<RecycledRecord>();
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    return RecycleBinTable::Read(session, kindName);
}

// Puts the given bin entries back into the kind's table in one transaction; the change answered
// has the restored records after and the entries before, so taking it back deletes them again and
// returns them to the bin.
Result<RecordChange> EmbeddedRecordStore::Restore(const QString& kindName, const QList<qint64>& ids)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    const Result<bool> binExists = RecycleBinTable::ExistsIn(m_databasePath);
    if (!binExists)
        return Failure {binExists.Error()};
    // The same refusal serves a missing bin, a missing id and an entry of another kind.
    const Failure notInBin {QStringLiteral("回收站里已经没有这些“%1”的记录").arg(kind.name)};
    if (!*binExists)
        return notInBin;
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    RecordChange change {kind.name, {}, {}, {}, {}};
    const Outcome done = session.InTransaction([&]() -> Outcome {
        QList<RecycledRecord> entries;
        for (const qint64 id : ids) {
            const Result<QList<RecycledRecord>> entry = RecycleBinTable::ReadOne(session, id);
            if (!entry)
                return Failure {entry.Error()};
            // Any one id that is absent or belongs to another kind stops the whole restore.
            if (entry->size() != 1 || entry->front().kind != kind.name)
                return notInBin;
            entries << entry->front();
        }
        // In their old order, so that records taking their old places keep it among themselves.
        std::stable_sort(entries.begin(), entries.end(), [](const RecycledRecord& a, const RecycledRecord& b) {
            return a.record.position < b.record.position;
        });
        const Result<qint64> last = RecordStatements::LastPosition(session, kind.name);
        if (!last)
            return Failure {last.Error()};
        // end is the highest position in use, raised as records go back.
        qint64 end = *last;
        for (const RecycledRecord& entry : entries) {
            // Each record is checked after the earlier ones went back, so two entries with the
            // same unique value cannot both return.
            if (const Outcome unique = CheckUnique(session, kind, entry.record.values); !unique)
                return Failure {unique.Error() + QStringLiteral("，没有恢复")};
            StoredRecord record = entry.record;
            const Result<QList<StoredRecord>> taken = RecordStatements::ReadAt(session, kind, record.position);
            if (!taken)
                return Failure {taken.Error()};
            // A record returns to its old position when that is positive and empty, or else goes
            // after the end: with last position 20 and old position 5 taken, it goes to 21, and
            // the next one moved goes to 22.
            if (record.position <= 0 || !taken->isEmpty())
                record.position = end + 1;
            // A record that kept an old position past the end raises end too: old position 25 over
            // a last of 20 makes end 25.
            end = std::max(end, record.position);
            if (const Outcome inserted = RecordStatements::InsertAt(session, kind, record); !inserted)
                return Failure {QStringLiteral("记录无法放回“%1”：%2").arg(kind.name, inserted.Error())};
            // The entry leaves the bin in the same transaction that put its record back.
            if (const Outcome removed = RecycleBinTable::Remove(session, entry.id); !removed)
                return removed;
            // The record is noted at the position it actually took, which can differ from the one
            // kept in the bin.
            change.after << record;
            change.recycledBefore << entry;
        }
        return {};
    });
    if (!done)
        return Failure {done.Error()};
    return change;
}

Outcome EmbeddedRecordStore::EmptyRecycleBin()
{
    const Result<bool> binExists = RecycleBinTable::ExistsIn(m_databasePath);
    if (!binExists)
        return Failure {binExists.Error()};
    // A file with no bin has nothing to empty, and is not opened.
    if (!*binExists)
        return {};
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return opened;
    // The removal runs in a transaction of its own.
    return session.InTransaction([&] { return RecycleBinTable::RemoveAll(session); });
}
