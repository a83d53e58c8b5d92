/*
 * Turns the search bar's choices for one record kind into a ListQuery: a condition comparing the
 * chosen column with the typed text, an order by that column, or both. The typed text is parsed by
 * the column's type; text that does not parse leaves the query built but not opening, with a
 * refusal message for the person.
 */
#include "FieldSearch.h"

#include "AmountText.h"
#include "DateText.h"
#include "RecordKinds.h"

FieldSearch FieldSearch::Read(const RecordKind& kind, const QString& field, const QString& comparison,
                              const QString& order, const QString& text)
{
    FieldSearch search;
    const RecordColumn* column = kind.FindColumn(field);
    // Set before the verdict checks, so a NoChoice answer still tells the caller whether the field
    // is a number column.
    search.numericField = column && (column->type == ColumnType::Integer || column->type == ColumnType::Amount);
    const bool compares = comparison == u"=" || comparison == u">" || comparison == u"<";
    const bool sorts = order == u"ASC" || order == u"DESC";
    if (!compares && !sorts) {
        search.verdict = Verdict::NoChoice;
        return search;
    }
    // Only a column of the kind is ever written into the statement.
    if (!column) {
        search.verdict = Verdict::NoColumn;
        return search;
    }

    // The query starts as opening; only a typed value that fails to parse for an integer, amount
    // or date column turns that off.
    search.query = {kind.name, {}, true};
    if (compares) {
        RecordQuery::Condition condition {column->name,
                                          comparison == u"="       ? RecordQuery::Comparison::Equal
                                              : comparison == u">" ? RecordQuery::Comparison::Greater
                                                                   : RecordQuery::Comparison::Less,
                                          {}};
        QString refusal;
        if (column->type == ColumnType::Integer) {
            bool isNumber = false;
            // Surrounding spaces are dropped, so " 12 " compares with 12, while "12a" leaves the
            // query not opening.
            const int number = text.trimmed().toInt(&isNumber);
            search.query.opens = isNumber;
            condition.value = number;
            refusal = QStringLiteral("%1必须是整数：%2");
        } else if (column->type == ColumnType::Amount) {
            const std::optional<qint64> cents = AmountText::CentsOf(text);
            search.query.opens = cents.has_value();
            condition.value = cents ? AmountText::Yuan(*cents) : 0.0;
            // Placeholders stand in for the column name and the typed text, filled in below with
            // the same arg call as the other types.
            refusal = AmountText::Refusal(QStringLiteral("%1"), QStringLiteral("%2"));
        } else if (column->type == ColumnType::Date) {
            const auto date = DateText::Parse(text.trimmed());
            search.query.opens = date.has_value();
            condition.value = date ? date->date() : QDate();
            refusal = QStringLiteral("%1必须是日期，例如2015-3-7：%2");
        } else {
            condition.value = text;
        }
        search.query.query.condition = condition;
        // Nothing can equal a word where a number or a date belongs: the list shows no records,
        // and the person is told why.
        if (!search.query.opens)
            search.refusal = refusal.arg(column->name, text);
    }
    // With both a comparison and an order chosen, the query carries both.
    if (sorts)
        search.query.query.order = RecordQuery::Order {column->name, order == u"DESC"};
    return search;
}
