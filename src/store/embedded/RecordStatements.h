#pragma once

#include "DbSession.h"
#include "RecordKinds.h"
#include "Result.h"
#include "StoredRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>

// What the embedded record store's two halves (the plain calls and the changes with their
// inverses) both need: names checked against the table of record kinds, key conditions, and
// records read with their stored positions.
namespace RecordStatements {

Result<const RecordKind*> KindNamed(const QString& name);
Outcome Opened(const DbSession& session);

// "[学号] = ? and [日期] = ?" for the kind's key columns, with the key values read from the texts
// appended to values. A text that does not read as its column's type binds as null, which no
// record equals.
QString KeyCondition(const RecordKind& kind, const QStringList& keyTexts, QVariantList& values);

// The kind's records that meet the condition (all of them for an empty one), in stored order.
Result<QList<StoredRecord>> ReadRecords(DbSession& session, const RecordKind& kind, const QString& condition,
                                        const QVariantList& values);
// The record at a stored position; an empty list when there is none.
Result<QList<StoredRecord>> ReadAt(DbSession& session, const RecordKind& kind, qint64 position);
// The span from the lowest to the highest of the positions when they lie close together (an
// import, a delete of many), so that one read of the span costs less than one read each.
std::optional<std::pair<qint64, qint64>> DenseSpan(const QList<qint64>& positions);
// The records at the positions, by position; a position without a record is not in the answer.
Result<QHash<qint64, StoredRecord>> ReadPositions(DbSession& session, const RecordKind& kind,
                                                  const QList<qint64>& positions);
// The highest stored position of the table, 0 when it is empty: a new record goes after it.
Result<qint64> LastPosition(DbSession& session, const QString& table);
// Writes the record at its own position.
Outcome InsertAt(DbSession& session, const RecordKind& kind, const StoredRecord& record);
Outcome DeleteAt(DbSession& session, const QString& table, qint64 position);

} // namespace RecordStatements
