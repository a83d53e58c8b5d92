/*
 * Keeps the records deleted from a semester in the table 回收站, one row per record. The record's
 * values are held as a compact JSON array in 内容, and the row's _rowid_ serves as the entry's id.
 * EncodeValues writes that array on Insert, and DecodeValues turns it back into values typed by
 * the kind's current columns on every read. This keeps a restored record in the same form as one
 * read by RecordStatements. All reads go through ReadWhere, ordered by _rowid_, and ReadIds uses
 * the same DenseSpan rule as record positions.
 */
#include "RecycleBinTable.h"

#include "DateText.h"
#include "DbRecordset.h"
#include "FileServices.h"
#include "RecordKinds.h"
#include "RecordStatements.h"
#include "SqlName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace RecycleBinTable {

const QString kName = QStringLiteral("回收站");

namespace {

// The values of a record as a JSON array: numbers, texts, and dates in their stored text.
QString EncodeValues(const QVariantList& values)
{
    QJsonArray array;
    for (const QVariant& value : values) {
        // Both an invalid and a null QVariant become JSON null, which DecodeValues reads back as a
        // null value for any column type.
        if (!value.isValid() || value.isNull())
            array.append(QJsonValue());
        else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            array.append(value.toLongLong());
        else if (value.typeId() == QMetaType::Double)
            array.append(value.toDouble());
        else if (value.typeId() == QMetaType::QDate)
            array.append(DateText::Stored(value.toDate()));
        else if (value.typeId() == QMetaType::QDateTime)
            array.append(DateText::Stored(value.toDateTime()));
        else
            array.append(value.toString());
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The values back in the form the kind's columns are written in; a kind that no longer has as many
// columns as the entry, or a value that is not of its column's type, is refused.
Result<QVariantList> DecodeValues(const QString& kindName, const QString& text)
{
    const RecordKind* kind = FindRecordKind(kindName);
    // Text that is not a JSON array gives an empty array. That fails the size check for any kind
    // with columns, so the entry is reported as damaged.
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    if (!kind || array.size() != static_cast<qsizetype>(kind->columns.size()))
        return Failure {QStringLiteral("回收站里有一条“%1”的记录已经损坏").arg(kindName)};
    QVariantList values;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue value = array[i];
        if (value.isNull()) {
            values << QVariant();
            continue;
        }
        switch (kind->columns[static_cast<size_t>(i)].type) {
        case ColumnType::Integer:
            // The number is narrowed to int, the type an Integer column is read as.
            values << static_cast<int>(value.toInteger());
            break;
        case ColumnType::Amount:
            // An amount must come back as a JSON number; text here means the entry is damaged.
            if (!value.isDouble())
                return Failure {QStringLiteral("回收站里有一条“%1”的记录已经损坏").arg(kindName)};
            values << value.toDouble();
            break;
        case ColumnType::Date: {
            const auto date = DateText::Parse(value.toString());
            if (!date)
                return Failure {QStringLiteral("回收站里有一条“%1”的记录已经损坏").arg(kindName)};
            // This follows the same rule as a stored record: a time of 00:00 gives a QDate, any
            // other time a QDateTime.
            values << (date->time() == QTime(0, 0) ? QVariant(date->date()) : QVariant(*date));
            break;
        }
        case ColumnType::Text:
            values << value.toString();
            break;
        }
    }
    return values;
}

Result<QList<RecycledRecord>> ReadWhere(DbSession& session, const QString& condition, const QVariantList& values)
{
    DbRecordset records;
    // The row's _rowid_ is selected as 编号 and becomes the entry's id. The where clause is added
    // only when a condition is given.
    if (const Outcome queried = session.Query(
            records,
            QStringLiteral("select _rowid_ as [编号], [种类], [位置], [内容], [删除人], [删除时间] from %1%2 "
                           "order by _rowid_")
                .arg(SqlName::Known(kName).InStatement(),
                     condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition),
            values);
        !queried)
        return Failure {QStringLiteral("回收站无法读取：%1").arg(queried.Error())};
    QList<RecycledRecord> entries;
    while (!records.AtEof()) {
        RecycledRecord entry;
        entry.id = records.GetText(0).toLongLong();
        entry.kind = records.GetText(1);
        entry.record.position = records.GetText(2).toLongLong();
        // One entry that does not decode fails the whole read, so no partial list of entries is
        // returned.
        const Result<QVariantList> decoded = DecodeValues(entry.kind, records.GetText(3));
        if (!decoded)
            return Failure {decoded.Error()};
        entry.record.values = *decoded;
        entry.deletedBy = records.GetText(4);
        entry.deletedAt = records.GetDate(5);
        entries << entry;
        if (!records.MoveNext())
            return Failure {QStringLiteral("回收站无法读取：%1").arg(records.Connection().LastErrorText())};
    }
    return entries;
}

} // namespace

Result<bool> ExistsIn(const QString& databasePath)
{
    QStringList tables;
    QString error;
    // The tables are listed through FileServices by path, not through a session. A failure to list
    // them is reported as the record database failing to open.
    if (!FileServices::ListTables(databasePath, QString(), false, tables, &error))
        return Failure {QStringLiteral("记录数据库无法打开：%1").arg(error)};
    return tables.contains(kName);
}

Outcome Create(DbSession& session)
{
    // No id column is declared: the implicit _rowid_ is the entry's id, and Insert sets it
    // explicitly.
    return session.Run(QStringLiteral("create table %1 ([种类] TEXT, [位置] INTEGER, [内容] LONGTEXT, [删除人] TEXT, "
                                      "[删除时间] DATETIME)")
                           .arg(SqlName::Known(kName).InStatement()));
}

Result<QList<RecycledRecord>> Read(DbSession& session, const QString& kind)
{
    // An empty kind reads every entry; any other kind reads only entries whose 种类 equals it.
    if (kind.isEmpty())
        return ReadWhere(session, {}, {});
    return ReadWhere(session, QStringLiteral("[种类] = ?"), {kind});
}

Result<QList<RecycledRecord>> ReadOne(DbSession& session, qint64 id)
{
    return ReadWhere(session, QStringLiteral("_rowid_ = ?"), {id});
}

Result<QHash<qint64, RecycledRecord>> ReadIds(DbSession& session, const QList<qint64>& ids)
{
    QHash<qint64, RecycledRecord> found;
    const auto keep = [&](const Result<QList<RecycledRecord>>& read) {
        for (const RecycledRecord& entry : *read)
            found.insert(entry.id, entry);
    };
    // As with ReadPositions, a ranged read can also bring entries with ids between the asked ones
    // that were not asked for.
    if (const auto span = RecordStatements::DenseSpan(ids)) {
        const Result<QList<RecycledRecord>> read
            = ReadWhere(session, QStringLiteral("_rowid_ between ? and ?"), {span->first, span->second});
        if (!read)
            return Failure {read.Error()};
        keep(read);
        return found;
    }
    for (const qint64 id : ids) {
        const Result<QList<RecycledRecord>> read = ReadOne(session, id);
        if (!read)
            return Failure {read.Error()};
        keep(read);
    }
    return found;
}

Outcome Insert(DbSession& session, const RecycledRecord& entry)
{
    // The entry's id is written as _rowid_, so the entry keeps the id it was given rather than
    // taking the next free one.
    return session.Run(
        QStringLiteral(
            "insert into %1 (_rowid_, [种类], [位置], [内容], [删除人], [删除时间]) values (?, ?, ?, ?, ?, ?)")
            .arg(SqlName::Known(kName).InStatement()),
        {entry.id, entry.kind, entry.record.position, EncodeValues(entry.record.values), entry.deletedBy,
         entry.deletedAt});
}

Outcome Remove(DbSession& session, qint64 id)
{
    return RecordStatements::DeleteAt(session, kName, id);
}

Outcome RemoveAll(DbSession& session)
{
    // Empties the bin but leaves the table in place.
    return session.Run(QStringLiteral("delete from %1").arg(SqlName::Known(kName).InStatement()));
}

Result<qint64> LastId(DbSession& session)
{
    return RecordStatements::LastPosition(session, kName);
}

} // namespace RecycleBinTable
