#pragma once

#include "DbSession.h"
#include "RecycledRecord.h"
#include "Result.h"

#include <QHash>
#include <QList>
#include <QString>

// The semester's recycle bin: the table 回收站 in the record database, one row per deleted record
// (its kind, its old position, its values, who deleted it and when). Files made before the bin
// existed lack the table; it is made by the first delete, inside that delete's transaction, so a
// file has the table and the deleted records, or neither.
namespace RecycleBinTable {

extern const QString kName;

// Whether the file at path holds the table; the session must not be open meanwhile.
Result<bool> ExistsIn(const QString& databasePath);
// Makes the table in the session's file.
Outcome Create(DbSession& session);

// The kind's entries (every entry for an empty kind), in the order they were deleted.
Result<QList<RecycledRecord>> Read(DbSession& session, const QString& kind);
// The entry with that id, as a list of none or one.
Result<QList<RecycledRecord>> ReadOne(DbSession& session, qint64 id);
// The entries with those ids, by id; an id without an entry is not in the answer.
Result<QHash<qint64, RecycledRecord>> ReadIds(DbSession& session, const QList<qint64>& ids);
// Writes the entry under its own id.
Outcome Insert(DbSession& session, const RecycledRecord& entry);
Outcome Remove(DbSession& session, qint64 id);
Outcome RemoveAll(DbSession& session);
// The highest id in the bin, 0 when it is empty.
Result<qint64> LastId(DbSession& session);

} // namespace RecycleBinTable
