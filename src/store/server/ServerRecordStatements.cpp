/*
 * Builds the pieces of the statements that the server's record store and exchange put together:
 * quoted column lists, values bound by their column's type, multi-row inserts, key conditions,
 * conditions for the rows after a given row, and array literals. It also turns values the server
 * returns into the grid's cell text and into StoredRecord values. Every bound value gets its
 * placeholder from the statement's Bind, so each text returned here belongs in that same
 * statement.
 */
#include "ServerRecordStatements.h"

#include "AmountText.h"
#include "DateText.h"
#include "ServerRows.h"
#include "ServerStatement.h"

#include <QDateTime>

namespace ServerRecordStatements {

Result<const RecordKind*> KindNamed(const QString& name)
{
    if (const RecordKind* kind = FindRecordKind(name))
        return kind;
    return Failure {QStringLiteral("没有“%1”这种记录").arg(name)};
}

QString ColumnList(const RecordKind& kind)
{
    return ColumnList(kind, QString());
}

QString ColumnList(const RecordKind& kind, const QString& prefix)
{
    QStringList columns;
    for (const RecordColumn& column : kind.columns)
        columns << (prefix.isEmpty() ? QString() : prefix + u'.') + QuoteIdentifier(column.name);
    return columns.join(QStringLiteral(", "));
}

Result<QString> BindValue(ServerStatement& statement, const RecordColumn& column, const QVariant& value)
{
    // An invalid or null value binds as NULL, whatever the column's type, before any conversion.
    if (!value.isValid() || value.isNull())
        return statement.Bind(QVariant());
    switch (column.type) {
    case ColumnType::Amount: {
        std::optional<qint64> cents;
        if (value.typeId() == QMetaType::QString) {
            cents = AmountText::CentsOf(value.toString());
            if (!cents)
                return Failure {AmountText::Refusal(column.name, value.toString())};
        } else {
            cents = AmountText::CentsOfValue(value.toDouble());
        }
        // An amount goes as the exact text of its cents: "12.5" reads as 1250 cents and binds as
        // AmountText::Text(1250), so no binary fraction reaches the server.
        return statement.Bind(AmountText::Text(*cents));
    }
    case ColumnType::Date:
        if (value.typeId() == QMetaType::QDateTime)
            return statement.Bind(value.toDateTime().date());
        break;
    case ColumnType::Integer:
    case ColumnType::Text:
        break;
    }
    return statement.BindFor(column, value);
}

Result<ServerStatement> InsertStatement(const RecordKind& kind, qint64 semesterId, const QList<QVariantList>& rows)
{
    ServerStatement statement(
        QStringLiteral("INSERT INTO %1 (semester_id, %2) VALUES ").arg(RecordTable(kind), ColumnList(kind)));
    // The semester is bound once, and its placeholder repeats in every tuple: two rows of a
    // three-column kind bind seven values, not eight.
    const QString semester = statement.Bind(semesterId);
    QStringList tuples;
    for (const QVariantList& row : rows) {
        QStringList values {semester};
        for (size_t c = 0; c < kind.columns.size(); ++c) {
            // A row shorter than the kind binds NULL for the values it lacks.
            const Result<QString> bound = BindValue(statement, kind.columns[c], row.value(static_cast<qsizetype>(c)));
            if (!bound)
                return Failure {bound.Error()};
            values << *bound;
        }
        tuples << u'(' + values.join(QStringLiteral(", ")) + u')';
    }
    // The RETURNING list is laid out the way Records reads it by default: id, row_version, then
    // the kind's columns from place 2.
    statement << tuples.join(QStringLiteral(", ")) << QStringLiteral(" RETURNING id, row_version, ")
              << ColumnList(kind);
    return statement;
}

QString KeyCondition(const RecordKind& kind, const QStringList& keyTexts, ServerStatement& statement)
{
    QStringList conditions;
    for (qsizetype i = 0; i < kind.keyColumns.size(); ++i) {
        const RecordColumn* keyColumn = kind.FindColumn(kind.keyColumns[i]);
        // Keys of the non-text types are read from the trimmed text, and text keys from the text
        // as given. " 12 " finds class 12, while "12a" leaves value invalid; that binds NULL, and
        // no record's key equals NULL.
        const QString keyText = keyTexts.value(i).trimmed();
        QVariant value;
        switch (keyColumn->type) {
        case ColumnType::Integer: {
            bool isNumber = false;
            const int number = keyText.toInt(&isNumber);
            if (isNumber)
                value = number;
            break;
        }
        case ColumnType::Amount:
            if (const std::optional<qint64> cents = AmountText::CentsOf(keyText))
                value = AmountText::Text(*cents);
            break;
        case ColumnType::Date:
            if (const auto date = DateText::Parse(keyText))
                value = date->date();
            break;
        case ColumnType::Text:
            value = keyTexts.value(i);
            break;
        }
        conditions << QuoteIdentifier(keyColumn->name) + QStringLiteral(" = ") + statement.Bind(value);
    }
    return conditions.join(QStringLiteral(" AND "));
}

QString CellText(ColumnType type, const QVariant& value)
{
    switch (type) {
    case ColumnType::Integer:
        // The embedded grid writes an empty whole number as 0.
        return QString::number(value.toLongLong());
    case ColumnType::Amount:
        if (!value.isValid())
            return {};
        // An amount whose text does not parse shows as the text for 0 cents.
        return AmountText::Text(AmountText::CentsOf(value.toString()).value_or(0));
    case ColumnType::Date:
        return DateText::ListDateText(value.toDate());
    case ColumnType::Text:
        break;
    }
    return value.toString();
}

QVariant StoredValue(ColumnType type, const QVariant& value)
{
    if (!value.isValid())
        return {};
    switch (type) {
    case ColumnType::Integer:
        return value.toInt();
    case ColumnType::Amount:
        return AmountText::Yuan(AmountText::CentsOf(value.toString()).value_or(0));
    case ColumnType::Date:
        return value.toDate();
    case ColumnType::Text:
        break;
    }
    return value.toString();
}

QList<StoredRecord> Records(const RecordKind& kind, const ServerRows& rows, int firstValue)
{
    QList<StoredRecord> records;
    for (int r = 0; r < rows.RowCount(); ++r) {
        StoredRecord record;
        record.position = rows.Value(r, 0).toLongLong();
        for (size_t c = 0; c < kind.columns.size(); ++c)
            record.values << StoredValue(kind.columns[c].type, rows.Value(r, static_cast<int>(c) + firstValue));
        records << record;
    }
    return records;
}

QString RowsAfter(const std::optional<RecordQuery::Order>& order, bool reversed, const QVariant& key, qint64 id,
                  ServerStatement& statement)
{
    // reversed turns around both the id comparison here and the order's direction below, so
    // reading backwards asks for the rows before the given one.
    const QString idAfter = (reversed ? QStringLiteral("id < ") : QStringLiteral("id > ")) + statement.Bind(id);
    if (!order)
        return idAfter;
    const QString column = QuoteIdentifier(order->column);
    // A row comparison ((column, id) > ($1, $2)) would be NULL for an empty value, and the order
    // puts those first when ascending and last when descending.
    const bool descending = order->descending != reversed;
    // The given row's value is empty. Descending, empty values come last, so only empty ones with
    // a later id follow it; ascending, they come first, so every non-empty row follows it too.
    if (!key.isValid() || key.isNull()) {
        const QString tie = QStringLiteral("(%1 IS NULL AND %2)").arg(column, idAfter);
        return descending ? tie : QStringLiteral("(%1 OR %2 IS NOT NULL)").arg(tie, column);
    }
    // Equal under the column's collation is a tie of the order too (letters of either case).
    const QString value = statement.Bind(key);
    // Ascending by 姓名, after value k and id 40, this gives ("姓名" > k OR ("姓名" = k AND id > 40)).
    // Descending adds OR "姓名" IS NULL, since empty values follow every value there.
    return QStringLiteral("(%1 %2 %3 OR (%1 = %3 AND %4)%5)")
        .arg(column, descending ? QStringLiteral("<") : QStringLiteral(">"), value, idAfter,
             descending ? QStringLiteral(" OR %1 IS NULL").arg(column) : QString());
}

QString IdArray(const QList<qint64>& ids)
{
    QStringList numbers;
    for (const qint64 id : ids)
        numbers << QString::number(id);
    // An empty list gives {}, which ANY matches against no row.
    return u'{' + numbers.join(u',') + u'}';
}

QString TextArray(const QStringList& texts)
{
    QStringList quoted;
    for (QString text : texts) {
        // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is
        // not doubled again; a"b becomes "a\"b". Quoting every element keeps commas, braces and
        // spaces inside one element.
        text.replace(u'\\', QStringLiteral("\\\\"));
        text.replace(u'"', QStringLiteral("\\\""));
        quoted << u'"' + text + u'"';
    }
    return u'{' + quoted.join(u',') + u'}';
}

} // namespace ServerRecordStatements
