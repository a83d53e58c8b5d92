/*
 * Copies one semester's rows of the semester table from a source database file into a target file,
 * and trims a target file down to one semester. Replace first reads every matching row of the
 * source into memory and closes the source; only then does it open the target and, in one
 * transaction, delete that semester's rows there and insert the copies. KeepOnly deletes every
 * other semester's rows from the target. Each answers false with a reason in error, prefixed in
 * Chinese for the person.
 */
#include "SemesterRows.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "SqlName.h"

#include <QDir>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace SemesterRows {

namespace {

const QString kTable = QStringLiteral("学期信息");
const QString kNameColumn = QStringLiteral("学期名称");

using namespace FieldTypeCode;

// A field's value as it is stored, to be bound back unchanged.
QVariant StoredValue(const DbRecordset& rows, int field)
{
    // A null field becomes an empty QVariant, so the insert binds it back as null rather than as
    // zero or empty text.
    if (rows.IsNull(field))
        return {};
    switch (rows.FieldType(field)) {
    case kSmallInt:
    case kInteger:
    case kUnsignedTinyInt:
        return rows.GetInteger(field);
    case kSingle:
    case kDouble:
    case kCurrency:
    case kNumeric:
        return rows.GetDouble(field);
    case kDate:
        return rows.GetDate(field);
    case kBoolean:
        return rows.GetBool(field);
    case kLongVarBinary:
        return rows.GetBytes(field);
    // Any type not listed, text included, is read and bound as text.
    default:
        return rows.GetText(field);
    }
}

QString OpenFailure(const QString& path, const DbConnection& connection)
{
    return QStringLiteral("无法打开“%1”：%2").arg(QDir::toNativeSeparators(path), connection.LastErrorText());
}

// Success is judged by the connection's error text being empty after the statement, not by what
// Open answers.
bool Run(DbConnection& connection, const QString& statement, const QVariantList& values, QString& error)
{
    DbRecordset records;
    records.Bind(connection);
    records.Open(statement, values);
    error = connection.LastErrorText();
    return error.isEmpty();
}

} // namespace

bool Replace(const QString& target, const QString& source, const QString& semester, QString& error)
{
    DbConnection from;
    if (!from.OpenDatabaseFile(source, QString(), false)) {
        error = OpenFailure(source, from);
        return false;
    }
    DbRecordset rows;
    rows.Bind(from);
    if (!rows.Open(QStringLiteral("select * from %1 where %2 = ?")
                       .arg(SqlName::Known(kTable).InStatement(), SqlName::Known(kNameColumn).InStatement()),
                   QVariantList {semester})) {
        error = QStringLiteral("备份中的学期列表无法读取：%1").arg(from.LastErrorText());
        return false;
    }
    // The insert names the source's own columns in the source's order, so the target receives
    // exactly the fields that were read.
    QStringList columns;
    for (int field = 0; field < rows.FieldCount(); ++field)
        columns << SqlName::Known(rows.FieldName(field)).InStatement();
    std::vector<QVariantList> values;
    for (; !rows.AtEof(); rows.MoveNext()) {
        QVariantList row;
        for (int field = 0; field < rows.FieldCount(); ++field)
            row << StoredValue(rows, field);
        values.push_back(row);
    }
    rows.Close();
    from.Close();
    // With no rows for the semester in the source, the target is never opened and keeps its own
    // rows for that semester.
    if (values.empty())
        return true;

    DbConnection into;
    if (!into.OpenDatabaseFile(target, QString(), false)) {
        error = OpenFailure(target, into);
        return false;
    }
    if (into.BeginTransaction() == 0) {
        error = into.LastErrorText();
        return false;
    }
    const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(SqlName::Known(kTable).InStatement(), columns.join(QStringLiteral(", ")),
                                    QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    // Delete and inserts share one transaction: if any of them fails, the rollback leaves the
    // target's old rows for the semester in place.
    bool written = Run(into,
                       QStringLiteral("delete from %1 where %2 = ?")
                           .arg(SqlName::Known(kTable).InStatement(), SqlName::Known(kNameColumn).InStatement()),
                       {semester}, error);
    // The loop stops at the first failed insert, so error holds that insert's reason.
    for (size_t i = 0; written && i < values.size(); ++i)
        written = Run(into, insert, values[i], error);
    if (!written) {
        into.RollbackTransaction();
        error = QStringLiteral("学期列表无法写入：%1").arg(error);
        return false;
    }
    if (!into.CommitTransaction()) {
        error = QStringLiteral("学期列表无法写入：%1").arg(into.LastErrorText());
        return false;
    }
    return true;
}

// Runs as a single delete outside any explicit transaction; a semester name matching no row
// deletes every row.
bool KeepOnly(const QString& target, const QString& semester, QString& error)
{
    DbConnection into;
    if (!into.OpenDatabaseFile(target, QString(), false)) {
        error = OpenFailure(target, into);
        return false;
    }
    if (!Run(into,
             QStringLiteral("delete from %1 where %2 <> ?")
                 .arg(SqlName::Known(kTable).InStatement(), SqlName::Known(kNameColumn).InStatement()),
             {semester}, error)) {
        error = QStringLiteral("学期列表无法写入：%1").arg(error);
        return false;
    }
    return true;
}

} // namespace SemesterRows
