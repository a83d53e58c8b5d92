/*
 * Builds and runs the statements the embedded record store shares. It checks kind names and open
 * sessions, turns key texts into a bound condition, and reads records with their _rowid_ as their
 * stored position. Each field is read back in the type its column is written in, so InsertAt can
 * put a record back at the same position with the same values. ReadPositions uses DenseSpan to
 * choose between one ranged read and one read per position. Failures come back as a Failure with a
 * message for the user, not as an empty answer.
 */
#include "RecordStatements.h"

#include "AmountText.h"
#include "DateText.h"
#include "DbRecordset.h"
#include "SqlName.h"

#include <QDateTime>

#include <algorithm>

namespace RecordStatements {

namespace {

// A field read back in the form it is written in, so that a record read and written again is
// stored exactly as it was. Dates keep their time only when they have one.
QVariant StoredValue(const DbRecordset& records, int field, ColumnType type)
{
    // A null field stays an invalid QVariant whatever its column type, so it is bound back as
    // null.
    if (records.IsNull(field))
        return {};
    switch (type) {
    case ColumnType::Integer:
        return records.GetInteger(field);
    case ColumnType::Amount:
        return records.GetDouble(field);
    // A date field that does not read as a date keeps its stored text. One whose time is 00:00
    // becomes a QDate, so a plain date is not written back with a time added.
    case ColumnType::Date: {
        const QDateTime date = records.GetDate(field);
        if (!date.isValid())
            return records.GetText(field);
        return date.time() == QTime(0, 0) ? QVariant(date.date()) : QVariant(date);
    }
    case ColumnType::Text:
        break;
    }
    return records.GetText(field);
}

// Column names in the kind's own order, each in statement form. ReadRecords and InsertAt both use
// this list, so a StoredRecord's values line up with kind.columns by index.
QString ColumnList(const RecordKind& kind)
{
    QStringList columns;
    for (const RecordColumn& column : kind.columns)
        columns << SqlName::Known(column.name).InStatement();
    return columns.join(QStringLiteral(", "));
}

} // namespace

Result<const RecordKind*> KindNamed(const QString& name)
{
    if (const RecordKind* kind = FindRecordKind(name))
        return kind;
    return Failure {QStringLiteral("没有“%1”这种记录").arg(name)};
}

Outcome Opened(const DbSession& session)
{
    if (session.IsOpen())
        return {};
    return Failure {QStringLiteral("记录数据库无法打开：%1").arg(session.Opened().Error())};
}

QString KeyCondition(const RecordKind& kind, const QStringList& keyTexts, QVariantList& values)
{
    QStringList conditions;
    // Key i of keyTexts pairs with keyColumns[i], and a missing text reads as empty through
    // value(i). Each condition appends exactly one value, so placeholders and values stay in step
    // even when a text does not read.
    for (qsizetype i = 0; i < kind.keyColumns.size(); ++i) {
        const RecordColumn* keyColumn = kind.FindColumn(kind.keyColumns[i]);
        const QString keyText = keyTexts.value(i).trimmed();
        conditions << SqlName::Known(keyColumn->name).InStatement() + QStringLiteral(" = ?");
        switch (keyColumn->type) {
        case ColumnType::Integer: {
            bool isNumber = false;
            // Example: "12" binds 12, while "12a" fails toInt and binds null.
            const int number = keyText.toInt(&isNumber);
            values << (isNumber ? QVariant(number) : QVariant());
            break;
        }
        case ColumnType::Amount: {
            const std::optional<qint64> cents = AmountText::CentsOf(keyText);
            values << (cents ? QVariant(AmountText::Yuan(*cents)) : QVariant());
            break;
        }
        case ColumnType::Date: {
            const auto date = DateText::Parse(keyText);
            values << (date ? QVariant(date->date()) : QVariant());
            break;
        }
        case ColumnType::Text:
            // Text keys bind the text as given, without the trim used for the other types.
            values << keyTexts.value(i);
            break;
        }
    }
    return conditions.join(QStringLiteral(" and "));
}

Result<QList<StoredRecord>> ReadRecords(DbSession& session, const RecordKind& kind, const QString& condition,
                                        const QVariantList& values)
{
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    // _rowid_ is selected first as field 0, so column i of the kind is read from field i + 1.
    QString statement = QStringLiteral("select _rowid_ as [位置], %1 from %2")
                            .arg(ColumnList(kind), SqlName::Known(kind.name).InStatement());
    if (!condition.isEmpty())
        statement += QStringLiteral(" where ") + condition;
    statement += QStringLiteral(" order by _rowid_");
    DbRecordset records;
    if (const Outcome queried = session.Query(records, statement, values); !queried)
        return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};
    QList<StoredRecord> read;
    while (!records.AtEof()) {
        StoredRecord record;
        record.position = records.GetText(0).toLongLong();
        for (size_t i = 0; i < kind.columns.size(); ++i)
            record.values << StoredValue(records, static_cast<int>(i) + 1, kind.columns[i].type);
        read << record;
        // A failed move ends the read with an error, and the records read so far are dropped.
        if (!records.MoveNext())
            return Failure {QStringLiteral("记录数据库无法读取：%1").arg(records.Connection().LastErrorText())};
    }
    return read;
}

Result<QList<StoredRecord>> ReadAt(DbSession& session, const RecordKind& kind, qint64 position)
{
    return ReadRecords(session, kind, QStringLiteral("_rowid_ = ?"), {position});
}

std::optional<std::pair<qint64, qint64>> DenseSpan(const QList<qint64>& positions)
{
    if (positions.isEmpty())
        return std::nullopt;
    const auto [low, high] = std::minmax_element(positions.begin(), positions.end());
    // Example: ten positions between 100 and 150 span 50, within 4 × 10 + 64 = 104, so they are
    // read in one statement. The two positions 1 and 1000 span 999, more than 72, so each is read
    // alone.
    if (*high - *low > 4 * positions.size() + 64)
        return std::nullopt;
    return std::pair {*low, *high};
}

Result<QHash<qint64, StoredRecord>> ReadPositions(DbSession& session, const RecordKind& kind,
                                                  const QList<qint64>& positions)
{
    QHash<qint64, StoredRecord> found;
    const auto keep = [&](const Result<QList<StoredRecord>>& read) {
        for (const StoredRecord& record : *read)
            found.insert(record.position, record);
    };
    if (const auto span = DenseSpan(positions)) {
        // The ranged read also returns records at positions inside the span that were not asked
        // for, and keep adds those to the answer too.
        const Result<QList<StoredRecord>> read
            = ReadRecords(session, kind, QStringLiteral("_rowid_ between ? and ?"), {span->first, span->second});
        if (!read)
            return Failure {read.Error()};
        keep(read);
        return found;
    }
    for (const qint64 position : positions) {
        const Result<QList<StoredRecord>> read = ReadAt(session, kind, position);
        if (!read)
            return Failure {read.Error()};
        keep(read);
    }
    return found;
}

Result<qint64> LastPosition(DbSession& session, const QString& table)
{
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    if (const Outcome queried = session.Query(
            records, QStringLiteral("select max(_rowid_) as [位置] from %1").arg(SqlName::Known(table).InStatement()));
        !queried)
        return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};
    return records.AtEof() ? 0 : records.GetText(0).toLongLong();
}

Outcome InsertAt(DbSession& session, const RecordKind& kind, const StoredRecord& record)
{
    if (record.values.size() != static_cast<qsizetype>(kind.columns.size()))
        return Failure {
            QStringLiteral("“%1”的记录有 %2 列，而给出了 %3 个值")
                .arg(kind.name, QString::number(kind.columns.size()), QString::number(record.values.size()))};
    // There is one placeholder for _rowid_ and one per column. For a kind of three columns the
    // values part reads "(?, ?, ?, ?)", with the position bound ahead of the record's values.
    const QString insert = QStringLiteral("insert into %1 (_rowid_, %2) values (?%3)")
                               .arg(SqlName::Known(kind.name).InStatement(), ColumnList(kind),
                                    QStringLiteral(", ?").repeated(static_cast<qsizetype>(kind.columns.size())));
    return session.Run(insert, QVariantList {record.position} + record.values);
}

Outcome DeleteAt(DbSession& session, const QString& table, qint64 position)
{
    // Deletes by _rowid_ in any table; RecycleBinTable::Remove uses it for bin entries as well.
    return session.Run(QStringLiteral("delete from %1 where _rowid_ = ?").arg(SqlName::Known(table).InStatement()),
                       {position});
}

} // namespace RecordStatements
