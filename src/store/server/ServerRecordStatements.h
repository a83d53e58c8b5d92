#pragma once

#include "RecordKinds.h"
#include "RecordQuery.h"
#include "Result.h"
#include "ServerStatement.h"
#include "StoredRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class ServerRows;

// What the school server's record store needs on every call: the kind's columns in a statement,
// values bound as their columns take them, key conditions, and cells read back as the grid and
// the stored records want them.
namespace ServerRecordStatements {

Result<const RecordKind*> KindNamed(const QString& name);
// "班级", "姓名", ... quoted, in table order.
QString ColumnList(const RecordKind& kind);
// A value for a column, bound to the statement: an amount as its exact text in 元 (a text with a
// third decimal, or no amount at all, is refused naming the column), a date without its time, an
// integer or date given as text converted by the server (which refuses a wrong one naming the
// column, as the embedded engine does).
Result<QString> BindValue(ServerStatement& statement, const RecordColumn& column, const QVariant& value);
// "INSERT ... VALUES (...), (...) RETURNING id, row_version, <the kind's columns>" adding the rows
// (values in the kind's column order) to the semester; the first value a column refuses, refused.
Result<ServerStatement> InsertStatement(const RecordKind& kind, qint64 semesterId, const QList<QVariantList>& rows);
// "\"学号\" = $2 AND \"日期\" = $3" for the kind's key columns, the values read from the texts as
// the embedded engine reads them: a text that is not of its column's type binds as NULL, which no
// record equals.
QString KeyCondition(const RecordKind& kind, const QStringList& keyTexts, ServerStatement& statement);
// A cell as the grid writes it (integers as numbers, amounts with two decimals, dates as the
// list's date text).
QString CellText(ColumnType type, const QVariant& value);
// A value read from the server in the form the embedded engine answers it (StoredRecord): whole
// numbers as int, amounts as 元, dates as QDate, NULL as an invalid QVariant.
QVariant StoredValue(ColumnType type, const QVariant& value);
// The records of rows answering the record's number, then anything, then the kind's columns from
// firstValue on ("id, row_version, <the kind's columns>" by default).
QList<StoredRecord> Records(const RecordKind& kind, const ServerRows& rows, int firstValue = 2);
// "r.\"班级\", r.\"姓名\", ..." for the kind's columns of a row named prefix.
QString ColumnList(const RecordKind& kind, const QString& prefix);
// "(...)" for the rows after one row (its value of the sorted column and its number) in a page's
// order: ascending values with empty ones first, or descending with empty ones last, then the
// record's number. reversed reads that order from its end, where "after" is before the row.
QString RowsAfter(const std::optional<RecordQuery::Order>& order, bool reversed, const QVariant& key, qint64 id,
                  ServerStatement& statement);
// A list of numbers in the server's array form ("{1,2,3}"), bound as one value.
QString IdArray(const QList<qint64>& ids);
// A list of texts in the server's array form, each quoted.
QString TextArray(const QStringList& texts);

} // namespace ServerRecordStatements
