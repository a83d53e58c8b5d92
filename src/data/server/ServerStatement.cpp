/*
 * Builds statements whose values are bound in order as $1, $2 and so on, and quotes the names that
 * are written into the text.
 */
#include "ServerStatement.h"

#include "RecordKinds.h"

QString ServerStatement::Bind(const QVariant& value)
{
    m_values.append(value);
    // The placeholder number is the count after appending, so the first value is $1.
    return u'$' + QString::number(m_values.size());
}

QString ServerStatement::BindFor(const RecordColumn& column, const QVariant& value)
{
    const bool text = value.typeId() == QMetaType::QString;
    if (!text || column.type == ColumnType::Text)
        return Bind(value);
    const char* function = column.type == ColumnType::Date ? "lumora.date_value"
        : column.type == ColumnType::Amount                ? "lumora.amount_value"
                                                           : "lumora.integer_value";
    // The value is bound before the column name, so its number comes first, for example $3 and
    // then $4, whatever order the operands of + are evaluated in.
    const QString valuePlaceholder = Bind(value);
    return QLatin1String(function) + u'(' + valuePlaceholder + QStringLiteral(", ") + Bind(column.name) + u')';
}

QString QuoteIdentifier(const QString& name)
{
    QString inner = name;
    // A NUL would end the statement's text early; no name of ours holds one.
    inner.remove(QChar(u'\0'));
    // Each quote is doubled, so a"b becomes "a""b".
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString RecordTable(const RecordKind& kind)
{
    return QStringLiteral("lumora.") + QuoteIdentifier(kind.name);
}
