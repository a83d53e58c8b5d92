/*
 * Copies the rows of one semester in 学期信息 between term databases. Replace reads the source rows
 * with each field converted by its stored type. Then, in one transaction on the target, it deletes
 * that semester's rows and inserts the copies. KeepOnly deletes the rows of every other semester.
 * Columns are taken from the source's own field names, so each value is bound to the column of the
 * same name in the target.
 */
#include "SemesterRows.h"

#include "DbRecordset.h"
#include "DbSession.h"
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
    // Null stays null. Otherwise the field's type code picks the getter, so integers, numbers,
    // dates, booleans and binary fields are bound back in their own type and any other type as
    // text.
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
    default:
        return rows.GetText(field);
    }
}

QString OpenFailure(const QString& path, const DbSession& session)
{
    return QStringLiteral("无法打开“%1”：%2").arg(QDir::toNativeSeparators(path), session.Opened().Error());
}

} // namespace

bool Replace(const QString& target, const QString& source, const QString& semester, QString& error)
{
    const QString table = SqlName::Known(kTable).InStatement();
    const QString nameColumn = SqlName::Known(kNameColumn).InStatement();
    QStringList columns;
    std::vector<QVariantList> values;
    {
        DbSession from(source);
        if (!from.IsOpen()) {
            error = OpenFailure(source, from);
            return false;
        }
        DbRecordset rows;
        if (const Outcome read
            = from.Query(rows, QStringLiteral("select * from %1 where %2 = ?").arg(table, nameColumn), {semester});
            !read) {
            error = QStringLiteral("备份中的学期列表无法读取：%1").arg(read.Error());
            return false;
        }
        // Columns come from select *, in the source's field order, and each row's values are
        // collected in that same order for the insert.
        for (int field = 0; field < rows.FieldCount(); ++field)
            columns << SqlName::Known(rows.FieldName(field)).InStatement();
        while (!rows.AtEof()) {
            QVariantList row;
            for (int field = 0; field < rows.FieldCount(); ++field)
                row << StoredValue(rows, field);
            values.push_back(row);
            if (!rows.MoveNext()) {
                error = QStringLiteral("备份中的学期列表无法读取：%1").arg(rows.Connection().LastErrorText());
                return false;
            }
        }
    }
    // A source without the semester leaves target untouched and counts as success.
    if (values.empty())
        return true;

    DbSession into(target);
    if (!into.IsOpen()) {
        error = OpenFailure(target, into);
        return false;
    }
    // One placeholder per source column: three columns give "values (?, ?, ?)".
    const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(table, columns.join(QStringLiteral(", ")),
                                    QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    const Outcome written = into.InTransaction([&]() -> Outcome {
        // The delete runs inside the transaction before the inserts. The target thus ends with
        // exactly the source's rows for the semester, and a failed insert undoes the delete as
        // well.
        if (Outcome deleted
            = into.Run(QStringLiteral("delete from %1 where %2 = ?").arg(table, nameColumn), {semester});
            !deleted)
            return deleted;
        for (const QVariantList& row : values) {
            if (Outcome inserted = into.Run(insert, row); !inserted)
                return inserted;
        }
        return {};
    });
    if (!written) {
        error = QStringLiteral("学期列表无法写入：%1").arg(written.Error());
        return false;
    }
    return true;
}

bool KeepOnly(const QString& target, const QString& semester, QString& error)
{
    DbSession into(target);
    if (!into.IsOpen()) {
        error = OpenFailure(target, into);
        return false;
    }
    // A single delete removes every row whose name differs from semester.
    if (const Outcome kept
        = into.Run(QStringLiteral("delete from %1 where %2 <> ?")
                       .arg(SqlName::Known(kTable).InStatement(), SqlName::Known(kNameColumn).InStatement()),
                   {semester});
        !kept) {
        error = QStringLiteral("学期列表无法写入：%1").arg(kept.Error());
        return false;
    }
    return true;
}

} // namespace SemesterRows
