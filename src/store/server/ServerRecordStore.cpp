/*
 * Serves the semester's records of each kind on the school server: filtered, searched and sorted
 * pages; counts; inserts, and changes or deletes by key; imports, pastes and exports through
 * ServerRecordExchange; the recycle bin; and undo or redo of a RecordChange through Apply. Each
 * call holds the link in the semester for its own length, and a write that spans several
 * statements runs in one ServerTransaction. Page remembers each shown row's version and key cells
 * in m_seen. Before a change by key writes, the server's claim_row judges any remembered row
 * changed or gone since, and afterwards those entries are refreshed or dropped. Apply writes one
 * side of a change only while the other side is still exactly in place.
 */
#include "ServerRecordStore.h"

#include "AmountText.h"
#include "DateText.h"
#include "PinyinPattern.h"
#include "RecordKinds.h"
#include "ServerConnection.h"
#include "ServerLink.h"
#include "ServerRecordExchange.h"
#include "ServerRecordStatements.h"
#include "ServerStatement.h"
#include "ServerTransaction.h"

#include <QSet>

#include <algorithm>

using namespace ServerRecordStatements;

namespace {

const QString kClassColumn = QStringLiteral("班级");
const QString kNameColumn = QStringLiteral("姓名");

// Checks that a column exists before its name is quoted into a statement; the failure names both
// the kind and the column.
Result<const RecordColumn*> ColumnNamed(const RecordKind& kind, const QString& name)
{
    if (const RecordColumn* column = kind.FindColumn(name))
        return column;
    return Failure {QStringLiteral("“%1”没有“%2”这一列").arg(kind.name, name)};
}

// Equal, like any value not listed, compares with =.
QString ComparisonText(RecordQuery::Comparison comparison)
{
    switch (comparison) {
    case RecordQuery::Comparison::Greater:
        return QStringLiteral(">");
    case RecordQuery::Comparison::Less:
        return QStringLiteral("<");
    case RecordQuery::Comparison::Equal:
        break;
    }
    return QStringLiteral("=");
}

// The names of the records the semester's filter selects that match the typed text as pinyin.
// The match is the program's own (PinyinPattern, from ICU's readings), so that both engines find
// the same names; the server answers the distinct names only, a few hundred at most.
Result<QStringList> PinyinNames(ServerConnection& connection, const RecordKind& kind, qint64 semesterId,
                                const std::optional<int>& classNumber, const QString& typed)
{
    // Byte for byte (COLLATE "C"): the distinct names come without the ICU collation's cost, and
    // the page's condition compares them the same way.
    ServerStatement statement(QStringLiteral("SELECT DISTINCT %1 COLLATE \"C\" FROM %2 WHERE semester_id = ")
                                  .arg(QuoteIdentifier(kNameColumn), RecordTable(kind)));
    // Uses the same semester and class as the page's selection, so only names the page could show
    // are matched.
    statement << statement.Bind(semesterId);
    if (classNumber)
        statement << QStringLiteral(" AND ") << QuoteIdentifier(kClassColumn) << QStringLiteral(" = ")
                  << statement.Bind(*classNumber);
    ServerRows rows;
    if (!connection.Execute(statement, &rows))
        return Failure {connection.LastErrorText()};
    const PinyinPattern pattern(typed);
    QStringList names;
    for (int i = 0; i < rows.RowCount(); ++i) {
        const QVariant name = rows.Value(i, 0);
        // Empty names come back invalid and are skipped, not matched as empty text.
        if (name.isValid() && pattern.Matches(name.toString()))
            names << name.toString();
    }
    return names;
}

// "(a OR b OR ...)" for the quick search: each column compared as its type allows the typed text
// to be read, and 姓名 by pinyin.
Result<QString> QuickCondition(ServerConnection& connection, const RecordKind& kind, qint64 semesterId,
                               const RecordQuery& query, const QString& typed, ServerStatement& statement)
{
    // The typed text is read once as each type, and a column takes part only when the text reads
    // as that column's type. "12" compares integer columns with 12, and amount columns too when
    // CentsOf accepts it, while text columns look for it as a part.
    bool isNumber = false;
    const int number = typed.toInt(&isNumber);
    const std::optional<qint64> cents = AmountText::CentsOf(typed);
    const auto date = DateText::Parse(typed);
    QStringList alternatives;
    for (const RecordColumn& column : kind.columns) {
        const QString name = QuoteIdentifier(column.name);
        switch (column.type) {
        case ColumnType::Text:
            // A part of a text is searched byte for byte with Latin letters folded, as the
            // embedded engine's instr(lower()) does; the column's own collation refuses substring
            // searches (it is nondeterministic) and an ICU one folds slowly. strpos needs no
            // escaping of % and _.
            alternatives << QStringLiteral("strpos(lower(%1 COLLATE \"C\"), lower(%2 COLLATE \"C\")) > 0")
                                .arg(name, statement.Bind(typed));
            break;
        case ColumnType::Integer:
            if (isNumber)
                alternatives << name + QStringLiteral(" = ") + statement.Bind(number);
            break;
        case ColumnType::Amount:
            if (cents)
                alternatives << name + QStringLiteral(" = ") + statement.Bind(AmountText::Text(*cents));
            break;
        case ColumnType::Date:
            if (date)
                alternatives << name + QStringLiteral(" = ") + statement.Bind(date->date());
            break;
        }
    }
    // Pinyin reads letters only: a text without one (a quote, a dash) would match every name.
    const bool hasLetter = std::any_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isLetter(); });
    // Only kinds with a 姓名 column search by pinyin. The matching names go as one bound text array
    // and are compared byte for byte, the same way they were read.
    if (hasLetter && kind.FindColumn(kNameColumn)) {
        const Result<QStringList> names = PinyinNames(connection, kind, semesterId, query.classNumber, typed);
        if (!names)
            return Failure {names.Error()};
        // When no name matched, no alternative is added, rather than comparing with an empty
        // array.
        if (!names->isEmpty())
            alternatives << QStringLiteral("%1 COLLATE \"C\" = ANY (%2::text[])")
                                .arg(QuoteIdentifier(kNameColumn), statement.Bind(TextArray(*names)));
    }
    // Without any alternative, the quick search selects no record, not every record.
    if (alternatives.isEmpty())
        return QStringLiteral("false");
    return u'(' + alternatives.join(QStringLiteral(" OR ")) + u')';
}

// " WHERE semester_id = $1 AND ..." for the query.
Result<QString> Selection(ServerConnection& connection, const RecordKind& kind, qint64 semesterId,
                          const RecordQuery& query, ServerStatement& statement)
{
    // The semester is always the first condition, so every query stays within it.
    QStringList conditions {QStringLiteral("semester_id = ") + statement.Bind(semesterId)};
    if (query.classNumber) {
        // A class filter on a kind without 班级 is refused rather than compared with a column that
        // is not there.
        if (const Result<const RecordColumn*> column = ColumnNamed(kind, kClassColumn); !column)
            return Failure {column.Error()};
        conditions << QuoteIdentifier(kClassColumn) + QStringLiteral(" = ") + statement.Bind(*query.classNumber);
    }
    if (const auto& condition = query.condition) {
        const Result<const RecordColumn*> column = ColumnNamed(kind, condition->column);
        if (!column)
            return Failure {column.Error()};
        // The condition's value binds as its column's type, and a value that column refuses
        // refuses the whole query.
        const Result<QString> value = BindValue(statement, **column, condition->value);
        if (!value)
            return Failure {value.Error()};
        conditions << QuoteIdentifier(condition->column) + u' ' + ComparisonText(condition->comparison) + u' ' + *value;
    }
    // Only text left after trimming searches, and the trimmed text is what QuickCondition reads.
    // Here Selection can run a query of its own (the pinyin names), which is why it needs the
    // connection; that query runs again each time Selection is called.
    if (const QString typed = query.quickText.trimmed(); !typed.isEmpty()) {
        const Result<QString> quick = QuickCondition(connection, kind, semesterId, query, typed, statement);
        if (!quick)
            return Failure {quick.Error()};
        conditions << *quick;
    }
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// " ORDER BY ..." with the record's number as the last key, so that every order is total and a
// page read again shows the same rows. Empty values come first in ascending order, as on the
// embedded engine. reversed reads the same order from its end.
Result<QString> OrderClause(const RecordKind& kind, const RecordQuery& query, bool reversed)
{
    QString clause = QStringLiteral(" ORDER BY ");
    if (const auto& order = query.order) {
        if (const Result<const RecordColumn*> column = ColumnNamed(kind, order->column); !column)
            return Failure {column.Error()};
        // reversed flips the direction and the place of empty values together, so ascending
        // reversed gives "DESC NULLS LAST, id DESC", which is exactly the forward order read from
        // its end.
        const bool descending = order->descending != reversed;
        clause += QuoteIdentifier(order->column)
            + (descending ? QStringLiteral(" DESC NULLS LAST, ") : QStringLiteral(" ASC NULLS FIRST, "));
    }
    return clause + (reversed ? QStringLiteral("id DESC") : QStringLiteral("id ASC"));
}

// The key columns' texts taken from a row's cells, in the kind's key order. A key column missing
// from the kind's names gives an empty text.
QStringList KeyCells(const RecordKind& kind, const QStringList& cells)
{
    QStringList keyTexts;
    const QStringList names = kind.ColumnNames();
    for (const QString& key : kind.keyColumns)
        keyTexts << cells.value(names.indexOf(key));
    return keyTexts;
}

// A stored record as the cells a page would show for it, so that its key texts compare with the
// ones Remember kept from a page.
QStringList CellsOf(const RecordKind& kind, const StoredRecord& record)
{
    QStringList cells;
    for (size_t c = 0; c < kind.columns.size(); ++c) {
        const QVariant& value = record.values.value(static_cast<qsizetype>(c));
        // StoredValue's forms read back as the server's do.
        const QVariant asRead = kind.columns[c].type == ColumnType::Amount && value.isValid()
            ? QVariant(AmountText::Text(AmountText::CentsOfValue(value.toDouble())))
            : value;
        cells << CellText(kind.columns[c].type, asRead);
    }
    return cells;
}

// Id and row_version come from the first two columns, as every record read in this file returns
// them.
QList<RowStamp> StampsOf(const ServerRows& rows)
{
    QList<RowStamp> stamps;
    for (int r = 0; r < rows.RowCount(); ++r)
        stamps << RowStamp {rows.Value(r, 0).toLongLong(), rows.Value(r, 1).toLongLong()};
    return stamps;
}

QString WrongValueCount(const RecordKind& kind, qsizetype given)
{
    return QStringLiteral("“%1”的记录有 %2 列，而给出了 %3 个值")
        .arg(kind.name, QString::number(kind.columns.size()), QString::number(given));
}

// An exchange refused before it began: the kind or the semester is not there.
RecordExchange::Result ExchangeRefused(const QString& cause, const QString& action)
{
    // cause holds the reason alone; error adds that the action was not done.
    RecordExchange::Result refused;
    refused.cause = cause;
    refused.error = cause + QStringLiteral("，没有%1。").arg(action);
    return refused;
}

// "1 班的张三": the record that holds the value in the kind's unique column; empty when none does.
Result<QString> HolderOf(ServerConnection& connection, const RecordKind& kind, qint64 semesterId, const QVariant& value)
{
    // When several records hold the value, the one with the lowest id is named.
    ServerStatement statement(
        QStringLiteral("SELECT \"班级\", \"姓名\" FROM %1 WHERE semester_id = ").arg(RecordTable(kind)));
    statement << statement.Bind(semesterId) << QStringLiteral(" AND ") << QuoteIdentifier(kind.uniqueColumn)
              << QStringLiteral(" = ");
    // The value binds as the unique column's type, so a value that column refuses ends the lookup
    // with that refusal. Callers check first that the kind has a unique column.
    const Result<QString> bound = BindValue(statement, *kind.FindColumn(kind.uniqueColumn), value);
    if (!bound)
        return Failure {bound.Error()};
    statement << *bound << QStringLiteral(" ORDER BY id LIMIT 1");
    ServerRows rows;
    if (!connection.Execute(statement, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了查询：%1").arg(connection.LastErrorText())};
    // When no record holds the value, the answer is an empty text, not a failure.
    if (rows.RowCount() == 0)
        return QString();
    return QStringLiteral("%1 班的%2").arg(rows.Value(0, 0).toString(), rows.Value(0, 1).toString());
}

// Rows a page shows hold on to at most this many versions per kind; paging through a whole table
// starts afresh rather than keeping every row.
constexpr qsizetype kMostRemembered = 20000;
// Rows per INSERT statement: far below the server's limit of bound values.
constexpr qsizetype kRowsPerInsert = 200;

} // namespace

ServerRecordStore::ServerRecordStore(ServerLink& link, QString semester)
    : m_link(link)
    , m_semester(std::move(semester))
{
}

// Per kind, each shown row's id maps to the version it had and its key texts; a row shown again
// replaces its entry.
void ServerRecordStore::Remember(const RecordKind& kind, const QList<RowStamp>& stamps, const QList<QStringList>& cells)
{
    QHash<qint64, SeenRow>& seen = m_seen[kind.name];
    // If this page would take the kind past kMostRemembered, everything remembered for the kind is
    // dropped first. With 19950 remembered and a page of 100, only those 100 remain, and rows
    // shown before are no longer checked by CheckSeen.
    if (seen.size() + stamps.size() > kMostRemembered)
        seen.clear();
    for (qsizetype i = 0; i < stamps.size(); ++i)
        seen.insert(stamps[i].id, SeenRow {stamps[i].version, KeyCells(kind, cells.value(i))});
}

Result<RecordPage> ServerRecordStore::Page(const PageRequest& request)
{
    const Result<const RecordKind*> found = KindNamed(request.kind);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();

    ServerStatement counting(QStringLiteral("SELECT count(*) FROM ") + RecordTable(kind));
    // The count uses the same selection as the read, bound to its own statement.
    const Result<QString> countWhere = Selection(connection, kind, semesterId, request.query, counting);
    if (!countWhere)
        return Failure {countWhere.Error()};
    counting << *countWhere;
    ServerRows counted;
    if (!connection.Execute(counting, &counted))
        return Failure {QStringLiteral("学校服务器拒绝了查询：%1").arg(connection.LastErrorText())};

    RecordPage page;
    page.columns = kind.ColumnNames();
    // A page size below 1 is read as 1.
    const int rowsPerPage = std::max(request.rowsPerPage, 1);
    page.recordCount = counted.Value(0, 0).toInt();
    // Rounded up: 45 records at 20 a page make 3 pages.
    page.pageCount = (page.recordCount + rowsPerPage - 1) / rowsPerPage;
    // With no records, the page answers with its columns and zero counts only, and nothing is
    // remembered.
    if (page.recordCount == 0)
        return page;
    // A page number beyond either end is brought back into range: asking for page 7 of 3 shows
    // page 3, and page 0 shows page 1.
    page.page = std::clamp(request.page, 1, page.pageCount);
    const int offset = rowsPerPage * (page.page - 1);
    // With 45 records at 20 a page, page 3 starts at offset 40 and holds 5 rows.
    const int rowsOnPage = std::min(rowsPerPage, page.recordCount - offset);

    // The page next to the one shown is read on from that page's first or last row: the server
    // then skips no rows at all, and a record added or deleted meanwhile on the pages before
    // neither repeats nor skips one. Page 1 is always read from the start.
    const std::optional<PageBoundary>& shown = request.shown;
    // The shown page's boundary is used only when it came from the same kind, query and page size.
    const bool sameList
        = shown && shown->kind == request.kind && shown->query == request.query && shown->rowsPerPage == rowsPerPage;
    const bool onward = sameList && shown->page + 1 == page.page;
    const bool back = sameList && shown->page - 1 == page.page && page.page > 1;
    ServerRows rows;
    // The page's rows in the order, or its reverse; extra narrows the selection, tail ends it.
    const auto readRows = [&](bool reversed, const std::function<QString(ServerStatement&)>& extra,
                              const std::function<QString(ServerStatement&)>& tail) -> Outcome {
        ServerStatement reading(
            QStringLiteral("SELECT id, row_version, %1 FROM %2").arg(ColumnList(kind), RecordTable(kind)));
        const Result<QString> where = Selection(connection, kind, semesterId, request.query, reading);
        const Result<QString> order = OrderClause(kind, request.query, reversed);
        if (!where || !order)
            return Failure {where ? order.Error() : where.Error()};
        reading << *where << extra(reading) << *order << tail(reading);
        if (!connection.Execute(reading, &rows))
            return Failure {QStringLiteral("学校服务器拒绝了查询：%1").arg(connection.LastErrorText())};
        return {};
    };
    bool fromEnd = back;
    bool read = false;
    if (onward || back) {
        const Outcome outcome = readRows(
            back,
            [&](ServerStatement& reading) {
                // Going back reads the reversed order from the shown page's first row; going
                // onward reads forward from its last row.
                return QStringLiteral(" AND ")
                    + RowsAfter(request.query.order, back, back ? shown->firstKey : shown->lastKey,
                                back ? shown->firstId : shown->lastId, reading);
            },
            [&](ServerStatement& reading) { return QStringLiteral(" LIMIT ") + reading.Bind(rowsPerPage); });
        if (!outcome)
            return Failure {outcome.Error()};
        // Fewer rows than the page holds (records deleted meanwhile beyond the boundary): the page
        // is read by its number below instead.
        read = rows.RowCount() >= (back ? rowsPerPage : rowsOnPage);
    }
    if (!read) {
        // A page in the second half is read from the end in the reverse order: the server skips
        // the rows before the page, and from the end there are fewer of them (the last page costs
        // what the first does).
        fromEnd = offset > page.recordCount / 2;
        // With 1000 records at 20 a page, page 40 has offset 780, past half, so it is read from
        // the end, skipping 200 rows rather than 780; the last page skips none.
        const int skipped = fromEnd ? page.recordCount - offset - rowsOnPage : offset;
        const Outcome outcome = readRows(
            fromEnd, [](ServerStatement&) { return QString(); },
            [&](ServerStatement& reading) {
                return QStringLiteral(" LIMIT ") + reading.Bind(rowsOnPage) + QStringLiteral(" OFFSET ")
                    + reading.Bind(skipped);
            });
        if (!outcome)
            return Failure {outcome.Error()};
    }
    // The sorted column's value sits two places later in the row, after id and row_version.
    const qsizetype sortedColumn = request.query.order ? page.columns.indexOf(request.query.order->column) : -1;
    const auto sortKey
        = [&](int row) { return sortedColumn < 0 ? QVariant() : rows.Value(row, static_cast<int>(sortedColumn) + 2); };
    PageBoundary boundary {request.kind, request.query, page.page, rowsPerPage, {}, 0, {}, 0};
    for (int r = 0; r < rows.RowCount(); ++r) {
        // Rows read in reverse are turned back, so the page lists them forward and the boundary's
        // first row is the page's first.
        const int row = fromEnd ? rows.RowCount() - 1 - r : r;
        QStringList cells;
        for (size_t c = 0; c < kind.columns.size(); ++c)
            cells << CellText(kind.columns[c].type, rows.Value(row, static_cast<int>(c) + 2));
        page.rows << cells;
        page.stamps << RowStamp {rows.Value(row, 0).toLongLong(), rows.Value(row, 1).toLongLong()};
        if (r == 0) {
            boundary.firstKey = sortKey(row);
            boundary.firstId = page.stamps.back().id;
        }
        boundary.lastKey = sortKey(row);
        boundary.lastId = page.stamps.back().id;
    }
    // When the read found no rows (records deleted after the count), the page carries no boundary,
    // so the next page is read by its number.
    if (!page.rows.isEmpty())
        page.boundary = std::move(boundary);
    // These are what CheckSeen compares a later change against.
    Remember(kind, page.stamps, page.rows);
    return page;
}

Result<QList<int>> ServerRecordStore::Classes(const QString& kindName)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    QList<int> classes;
    // A kind without 班级 has no classes, and the link is not taken.
    if (!(*found)->FindColumn(kClassColumn))
        return classes;
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    ServerRows rows;
    // Classes come in the order their first record was added (smallest id), not by number: if
    // class 3 was entered before class 1, the answer is [3, 1].
    if (!connection.Execute(QStringLiteral("SELECT %1 FROM %2 WHERE semester_id = $1 GROUP BY %1 ORDER BY min(id)")
                                .arg(QuoteIdentifier(kClassColumn), RecordTable(**found)),
                            {semesterId}, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了查询：%1").arg(connection.LastErrorText())};
    for (int i = 0; i < rows.RowCount(); ++i)
        classes << rows.Value(i, 0).toInt();
    return classes;
}

Outcome ServerRecordStore::Insert(const QString& kindName, const QList<QVariantList>& rows)
{
    // The change is dropped; only success or the reason is answered.
    if (const Result<RecordChange> change = InsertWithChange(kindName, rows); !change)
        return Failure {change.Error()};
    return {};
}

Result<int> ServerRecordStore::Count(const QString& kindName, const std::function<QString(ServerStatement&)>& condition)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    ServerStatement statement(QStringLiteral("SELECT count(*) FROM %1 WHERE semester_id = ").arg(RecordTable(**found)));
    // The condition binds its values onto the same statement, after the semester.
    statement << statement.Bind(semesterId) << QStringLiteral(" AND ") << condition(statement);
    ServerRows rows;
    if (!connection.Execute(statement, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了查询：%1").arg(connection.LastErrorText())};
    return rows.Value(0, 0).toInt();
}

Result<int> ServerRecordStore::CountByKey(const QString& kindName, const QStringList& keyTexts)
{
    const RecordKind* kind = FindRecordKind(kindName);
    // kind is dereferenced only inside the condition, and Count calls the condition only after
    // KindNamed has found the same name, so an unknown kind fails there first.
    return Count(kindName, [&](ServerStatement& statement) { return KeyCondition(*kind, keyTexts, statement); });
}

Result<int> ServerRecordStore::CountOnDate(const QString& kindName, const QDate& day)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    // Kinds without 日期 are refused before the link is taken.
    if (const Result<const RecordColumn*> column = ColumnNamed(**found, QStringLiteral("日期")); !column)
        return Failure {column.Error()};
    return Count(kindName,
                 [&](ServerStatement& statement) { return QStringLiteral("\"日期\" = ") + statement.Bind(day); });
}

Result<int> ServerRecordStore::UpdateCell(const QString& kindName, const QStringList& keyTexts, const QString& column,
                                          const QString& text)
{
    const Result<RecordChange> change = UpdateCellWithChange(kindName, keyTexts, column, text);
    if (!change)
        return Failure {change.Error()};
    // Answers how many records the key found, 0 when none.
    return static_cast<int>(change->before.size());
}

Result<int> ServerRecordStore::ReplaceByKey(const QString& kindName, const QStringList& keyTexts,
                                            const QVariantList& values)
{
    const Result<RecordChange> change = ReplaceByKeyWithChange(kindName, keyTexts, values);
    if (!change)
        return Failure {change.Error()};
    return static_cast<int>(change->before.size());
}

Result<int> ServerRecordStore::DeleteByKey(const QString& kindName, const QStringList& keyTexts)
{
    // Deleted with an empty name for the bin's deleted_by.
    const Result<RecordChange> change = DeleteByKeyWithChange(kindName, keyTexts, QString());
    if (!change)
        return Failure {change.Error()};
    return static_cast<int>(change->before.size());
}

Result<QString> ServerRecordStore::UniqueHolder(const QString& kindName, const QVariant& value)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    // Refused without taking the link.
    if (kind.uniqueColumn.isEmpty())
        return Failure {QStringLiteral("“%1”没有不能重复的列").arg(kind.name)};
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    return HolderOf(held->Connection(), kind, held->SemesterId(), value);
}

Result<QStringList> ServerRecordStore::StudentNames(int classNumber)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    ServerRows rows;
    // Read straight from the student list (学生信息) whatever kind asks, in the order the students
    // were entered; two students with the same name both appear.
    if (!connection.Execute(QStringLiteral("SELECT \"姓名\" FROM lumora.\"学生信息\" "
                                           "WHERE semester_id = $1 AND \"班级\" = $2 ORDER BY id"),
                            {semesterId, classNumber}, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了查询：%1").arg(connection.LastErrorText())};
    QStringList names;
    for (int i = 0; i < rows.RowCount(); ++i)
        names << rows.Value(i, 0).toString();
    return names;
}

Result<QList<int>> ServerRecordStore::StudentNumbers(int classNumber, const QString& name)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    ServerRows rows;
    // Every 学号 under that name in the class: several when the name repeats, none when it is not
    // there.
    if (!connection.Execute(QStringLiteral("SELECT \"学号\" FROM lumora.\"学生信息\" "
                                           "WHERE semester_id = $1 AND \"班级\" = $2 AND \"姓名\" = $3 ORDER BY id"),
                            {semesterId, classNumber, name}, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了查询：%1").arg(connection.LastErrorText())};
    QList<int> numbers;
    for (int i = 0; i < rows.RowCount(); ++i)
        numbers << rows.Value(i, 0).toInt();
    return numbers;
}

RecordExchange::Result ServerRecordStore::Import(const QString& kindName, const QString& workbookPath,
                                                 const RecordExchange::Progress& progress,
                                                 const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                 const Workbook::ReadProgress& reading)
{
    RecordChange change;
    // The change is dropped; only the exchange's result is answered.
    return ImportWithChange(kindName, workbookPath, progress, confirmIdentical, reading, change);
}

RecordExchange::Result ServerRecordStore::Export(const QString& kindName, const QString& workbookPath,
                                                 const RecordExchange::Progress& progress)
{
    // A default RecordQuery, so the records come in id order with no condition.
    return Export(kindName, RecordQuery {}, workbookPath, progress);
}

// The records the page shows for the query, in its order.
RecordExchange::Result ServerRecordStore::Export(const QString& kindName, const RecordQuery& query,
                                                 const QString& workbookPath, const RecordExchange::Progress& progress)
{
    const QString action = QStringLiteral("导出");
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return ExchangeRefused(found.Error(), action);
    const RecordKind& kind = **found;
    // The order is built before the link is taken, so an unknown sort column is refused without
    // holding the link.
    const Result<QString> order = OrderClause(kind, query, false);
    if (!order)
        return ExchangeRefused(order.Error(), action);
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return ExchangeRefused(held.Error(), action);
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    // The condition captures the connection, kind, semester and query by reference. All of them
    // outlive Export, which calls the condition once for the count and once more for the cursor.
    return ServerRecordExchange::Export(
        connection, kind,
        [&](ServerStatement& statement) { return Selection(connection, kind, semesterId, query, statement); }, *order,
        workbookPath, progress);
}

Result<RecordChange> ServerRecordStore::InsertWithChange(const QString& kindName, const QList<QVariantList>& rows)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    // Every row's length is checked before the link is taken, so one wrong row means nothing is
    // written.
    for (const QVariantList& row : rows) {
        if (row.size() != static_cast<qsizetype>(kind.columns.size()))
            return Failure {WrongValueCount(kind, row.size())};
    }
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    RecordChange change {kind.name, {}, {}, {}, {}};
    ServerTransaction transaction(connection);
    if (!transaction.IsActive())
        return Failure {connection.LastErrorText()};
    // Rows go in slices of kRowsPerInsert, all in the one transaction: 450 rows go as 200, 200 and
    // 50. A refused slice returns before Commit, so none of the rows stay written. With no rows,
    // an empty transaction commits and the change is empty.
    for (qsizetype first = 0; first < rows.size(); first += kRowsPerInsert) {
        const Result<ServerStatement> statement = InsertStatement(kind, semesterId, rows.mid(first, kRowsPerInsert));
        if (!statement)
            return Failure {statement.Error()};
        ServerRows added;
        if (!connection.Execute(*statement, &added))
            return Failure {connection.LastErrorText()};
        change.after += Records(kind, added);
    }
    if (!transaction.Commit())
        return Failure {connection.LastErrorText()};
    // Sorted by record number, so the change lists the added records in table order.
    std::sort(change.after.begin(), change.after.end(),
              [](const StoredRecord& a, const StoredRecord& b) { return a.position < b.position; });
    return change;
}

// Compares what pages showed with the records the key finds now, which the caller has already
// locked.
Outcome ServerRecordStore::CheckSeen(ServerConnection& connection, const RecordKind& kind, const QStringList& keyTexts,
                                     const QList<RowStamp>& found)
{
    const QHash<qint64, SeenRow>& seen = m_seen[kind.name];
    QList<RowStamp> claims;
    QList<qint64> foundIds;
    for (const RowStamp& stamp : found) {
        foundIds << stamp.id;
        // A record found at a different version from the one shown (shown at 3, now at 4) raises a
        // claim with the shown version. Records never shown, or unchanged since, raise none.
        if (const auto shown = seen.constFind(stamp.id); shown != seen.constEnd() && shown->version != stamp.version)
            claims << RowStamp {stamp.id, shown->version};
    }
    // A shown record of this key that the key no longer finds was deleted or rekeyed meanwhile.
    for (auto shown = seen.constBegin(); shown != seen.constEnd(); ++shown) {
        if (shown->keyTexts == keyTexts && !foundIds.contains(shown.key()))
            claims << RowStamp {shown.key(), shown->version};
    }
    // The server's own check answers who changed the record and when, and refuses.
    for (const RowStamp& claim : claims) {
        // Only whether the call fails matters, and its answer is not read. The first refusal ends
        // the check with the server's text.
        if (!connection.Execute(QStringLiteral("SELECT lumora.claim_row($1, $2, $3)"),
                                {kind.name, claim.id, claim.version}))
            return Failure {connection.LastErrorText()};
    }
    return {};
}

Result<RecordChange> ServerRecordStore::ChangeByKey(const RecordKind& kind, const QStringList& keyTexts,
                                                    const Assignments& assign, const QString& deletedBy)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    RecordChange change {kind.name, {}, {}, {}, {}};
    ServerTransaction transaction(connection);
    if (!transaction.IsActive())
        return Failure {connection.LastErrorText()};
    // FOR UPDATE locks the key's records in this transaction, so none of them changes between the
    // check against m_seen and the write.
    ServerStatement reading(QStringLiteral("SELECT id, row_version, %1 FROM %2 WHERE semester_id = ")
                                .arg(ColumnList(kind), RecordTable(kind)));
    reading << reading.Bind(semesterId) << QStringLiteral(" AND ") << KeyCondition(kind, keyTexts, reading)
            << QStringLiteral(" ORDER BY id FOR UPDATE");
    ServerRows before;
    if (!connection.Execute(reading, &before))
        return Failure {QStringLiteral("学校服务器拒绝了查询：%1").arg(connection.LastErrorText())};
    if (const Outcome fresh = CheckSeen(connection, kind, keyTexts, StampsOf(before)); !fresh)
        return Failure {fresh.Error()};
    change.before = Records(kind, before);
    // When the key found nothing, the answer is an empty change and nothing is written.
    if (change.before.isEmpty())
        return change;
    // The write goes by these ids, not by the key again, so exactly the records that were read and
    // checked are changed.
    QList<qint64> ids;
    for (const StoredRecord& record : change.before)
        ids << record.position;

    ServerStatement writing;
    if (assign) {
        writing << QStringLiteral("UPDATE ") << RecordTable(kind) << QStringLiteral(" SET ");
        // The assignments bind their values onto the same statement, before its WHERE.
        const Result<QString> assignments = assign(writing);
        if (!assignments)
            return Failure {assignments.Error()};
        writing << *assignments;
    } else {
        // Into the bin first, whole; the record's number is the position it is put back at.
        ServerStatement keeping(QStringLiteral("INSERT INTO lumora.recycle_bin (semester_id, kind, class_number, "
                                               "position, record, deleted_by, deleted_at) "
                                               "SELECT semester_id, "));
        // to_jsonb(t) keeps the whole row. The bin entry's position is the record's id, and
        // deleted_at is cut to whole seconds. This runs in the same transaction as the delete, so
        // a record cannot be lost between the two.
        keeping << keeping.Bind(kind.name) << QStringLiteral(", \"班级\", id, to_jsonb(t), ") << keeping.Bind(deletedBy)
                << QStringLiteral(", date_trunc('second', now()) FROM ") << RecordTable(kind)
                << QStringLiteral(" t WHERE id = ANY (") << keeping.Bind(IdArray(ids))
                << QStringLiteral("::bigint[]) RETURNING id, position, deleted_at");
        ServerRows kept;
        if (!connection.Execute(keeping, &kept))
            return Failure {QStringLiteral("删除的记录无法放进回收站：%1").arg(connection.LastErrorText())};
        for (int r = 0; r < kept.RowCount(); ++r) {
            const qint64 position = kept.Value(r, 1).toLongLong();
            // Each bin row is paired with the record read before by its position. Every position
            // came from those ids, so a match is found.
            const auto record = std::find_if(change.before.cbegin(), change.before.cend(),
                                             [&](const StoredRecord& s) { return s.position == position; });
            change.recycledAfter << RecycledRecord {kept.Value(r, 0).toLongLong(), kind.name, *record, deletedBy,
                                                    kept.Value(r, 2).toDateTime()};
        }
        // Sorted by bin id, the order ReadBin lists entries in.
        std::sort(change.recycledAfter.begin(), change.recycledAfter.end(),
                  [](const RecycledRecord& a, const RecycledRecord& b) { return a.id < b.id; });
        writing << QStringLiteral("DELETE FROM ") << RecordTable(kind);
    }
    writing << QStringLiteral(" WHERE id = ANY (") << writing.Bind(IdArray(ids))
            << QStringLiteral("::bigint[]) RETURNING id, row_version, ") << ColumnList(kind);
    ServerRows after;
    if (!connection.Execute(writing, &after))
        return Failure {connection.LastErrorText()};
    if (!transaction.Commit())
        return Failure {connection.LastErrorText()};

    // The remembered rows are brought up to date only after the commit has succeeded.
    QHash<qint64, SeenRow>& seen = m_seen[kind.name];
    if (assign) {
        change.after = Records(kind, after);
        std::sort(change.after.begin(), change.after.end(),
                  [](const StoredRecord& a, const StoredRecord& b) { return a.position < b.position; });
        // The teacher's own change is no reason to refuse his or her next one.
        for (int r = 0; r < after.RowCount(); ++r) {
            const qint64 id = after.Value(r, 0).toLongLong();
            // Only rows a page showed are updated. Their new version and key texts are taken from
            // the new values, since a replace may change the key itself.
            if (seen.contains(id)) {
                const StoredRecord record = Records(kind, after).at(r);
                seen.insert(id, SeenRow {after.Value(r, 1).toLongLong(), KeyCells(kind, CellsOf(kind, record))});
            }
        }
    } else {
        // Deleted records are forgotten.
        for (const qint64 id : ids)
            seen.remove(id);
    }
    return change;
}

Result<RecordChange> ServerRecordStore::UpdateCellWithChange(const QString& kindName, const QStringList& keyTexts,
                                                             const QString& column, const QString& text)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    // Only free-text columns change in place; the others are what records are found and counted by.
    if (!kind.editableColumns.contains(column))
        return Failure {QStringLiteral("“%1”的“%2”不能在表格里修改").arg(kind.name, column)};
    const RecordColumn& target = *kind.FindColumn(column);
    // The cell's text binds as its column's type; a text that column refuses ends the change after
    // the read and before anything is written.
    return ChangeByKey(kind, keyTexts, [&](ServerStatement& statement) -> Result<QString> {
        const Result<QString> value = BindValue(statement, target, text);
        if (!value)
            return Failure {value.Error()};
        return QuoteIdentifier(column) + QStringLiteral(" = ") + *value;
    });
}

Result<RecordChange> ServerRecordStore::ReplaceByKeyWithChange(const QString& kindName, const QStringList& keyTexts,
                                                               const QVariantList& values)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    if (values.size() != static_cast<qsizetype>(kind.columns.size()))
        return Failure {WrongValueCount(kind, values.size())};
    // Every column is assigned, keys included, so a record can leave its key; the count of values
    // was checked above.
    return ChangeByKey(kind, keyTexts, [&](ServerStatement& statement) -> Result<QString> {
        QStringList assignments;
        for (size_t c = 0; c < kind.columns.size(); ++c) {
            const Result<QString> value = BindValue(statement, kind.columns[c], values[static_cast<qsizetype>(c)]);
            if (!value)
                return Failure {value.Error()};
            assignments << QuoteIdentifier(kind.columns[c].name) + QStringLiteral(" = ") + *value;
        }
        return assignments.join(QStringLiteral(", "));
    });
}

Result<RecordChange> ServerRecordStore::DeleteByKeyWithChange(const QString& kindName, const QStringList& keyTexts,
                                                              const QString& deletedBy)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    // With no assignments, ChangeByKey moves the records into the bin and deletes them.
    return ChangeByKey(**found, keyTexts, {}, deletedBy);
}

RecordExchange::Result ServerRecordStore::ImportWithChange(const QString& kindName, const QString& workbookPath,
                                                           const RecordExchange::Progress& progress,
                                                           const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                           const Workbook::ReadProgress& reading, RecordChange& change)
{
    change = {};
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return ExchangeRefused(found.Error(), QStringLiteral("导入"));
    RecordExchange::SheetRows rows;
    // The workbook is read before the link is taken; a read that is not Done comes back as it is.
    if (RecordExchange::Result read = RecordExchange::ReadImportRows(workbookPath, reading, rows);
        read.outcome != RecordExchange::Result::Done)
        return read;
    // A new exchange on the same link and semester does the checks and the writing.
    return ServerRecordExchange(m_link, m_semester).Add(**found, std::move(rows), progress, confirmIdentical, change);
}

RecordExchange::Result ServerRecordStore::Paste(const QString& kindName, const RecordExchange::SheetRows& rows,
                                                const RecordExchange::ConfirmIdentical& confirmIdentical)
{
    RecordChange change;
    return PasteWithChange(kindName, rows, confirmIdentical, change);
}

RecordExchange::Result ServerRecordStore::PasteWithChange(const QString& kindName,
                                                          const RecordExchange::SheetRows& rows,
                                                          const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                          RecordChange& change)
{
    change = {};
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return ExchangeRefused(found.Error(), QStringLiteral("粘贴"));
    // Pasted rows report no progress.
    return ServerRecordExchange(m_link, m_semester).Add(**found, rows, {}, confirmIdentical, change);
}

namespace {

QString SqlType(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
        return QStringLiteral("integer");
    case ColumnType::Amount:
        // Amounts are cast to numeric from their exact text.
        return QStringLiteral("numeric");
    case ColumnType::Date:
        return QStringLiteral("date");
    case ColumnType::Text:
        break;
    }
    return QStringLiteral("text");
}

// "($1)::integer AS \"班级\", ..." : a record's values as a row of the kind's columns.
Result<QString> ValuesAsRow(const RecordKind& kind, const StoredRecord& record, ServerStatement& statement)
{
    if (record.values.size() != static_cast<qsizetype>(kind.columns.size()))
        return Failure {WrongValueCount(kind, record.values.size())};
    QStringList columns;
    for (size_t c = 0; c < kind.columns.size(); ++c) {
        const Result<QString> value = BindValue(statement, kind.columns[c], record.values[static_cast<qsizetype>(c)]);
        if (!value)
            return Failure {value.Error()};
        // Each bound value is cast to its column's type and named after the column, as in
        // ($n)::integer AS "班级". That way r.* gives the kind's columns in order, and to_jsonb(r)
        // keys them by the column names that ReadBin reads.
        columns << QStringLiteral("(%1)::%2 AS %3")
                       .arg(*value, SqlType(kind.columns[c].type), QuoteIdentifier(kind.columns[c].name));
    }
    return columns.join(QStringLiteral(", "));
}

} // namespace

Outcome ServerRecordStore::Apply(const RecordChange& change, RecordChange::Side side)
{
    const Result<const RecordKind*> found = KindNamed(change.kind);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    // side is the side to write; the other side's records and bin entries are what must be in
    // place now.
    const RecordChange::Side otherSide
        = side == RecordChange::Side::Before ? RecordChange::Side::After : RecordChange::Side::Before;
    const QList<StoredRecord>& from = change.Records(otherSide);
    const QList<StoredRecord>& to = change.Records(side);
    const QList<RecycledRecord>& binFrom = change.Recycled(otherSide);
    const QList<RecycledRecord>& binTo = change.Recycled(side);
    // The same refusal covers every mismatch, and it is returned before anything is written.
    const Failure changedSince {
        QStringLiteral("“%1”的记录在这一步之后又被改动过，与记下的不同，没有改动任何记录").arg(kind.name)};

    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    ServerTransaction transaction(connection);
    if (!transaction.IsActive())
        return Failure {connection.LastErrorText()};

    // Nothing is written unless the records and the bin are exactly as the other side left them.
    QList<qint64> positions;
    // Both sides' ids are read and locked. Ids on the side to write that are free have nothing to
    // lock.
    for (const StoredRecord& record : from + to)
        positions << record.position;
    ServerStatement reading(
        QStringLiteral("SELECT id, row_version, %1 FROM %2 WHERE id = ANY (").arg(ColumnList(kind), RecordTable(kind)));
    reading << reading.Bind(IdArray(positions)) << QStringLiteral("::bigint[]) FOR UPDATE");
    ServerRows rows;
    if (!connection.Execute(reading, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了查询：%1").arg(connection.LastErrorText())};
    QHash<qint64, StoredRecord> now;
    for (const StoredRecord& record : Records(kind, rows))
        now.insert(record.position, record);
    QList<qint64> freed;
    // Each record on the other side must exist and equal what was recorded; those are the records
    // to remove.
    for (const StoredRecord& record : from) {
        if (!now.contains(record.position) || now.value(record.position) != record)
            return changedSince;
        freed << record.position;
    }
    // A record to write needs its id to be free, or held by a record about to be removed. A cell
    // edit has id 7 on both sides, so 7 is freed and then written again.
    for (const StoredRecord& record : to) {
        if (!freed.contains(record.position) && now.contains(record.position))
            return changedSince;
    }
    // Entries emptied out of the bin since are no hindrance: a delete is taken back all the same.
    QList<qint64> binIds;
    for (const RecycledRecord& entry : binFrom)
        binIds << entry.id;
    const Result<QList<RecycledRecord>> kept = ReadBin(connection, kind, semesterId, binIds);
    if (!kept)
        return Failure {kept.Error()};
    // Each bin entry read was asked for by its id, so its recorded entry is found, and the two
    // records must match.
    for (const RecycledRecord& there : *kept) {
        const auto entry
            = std::find_if(binFrom.cbegin(), binFrom.cend(), [&](const RecycledRecord& e) { return e.id == there.id; });
        if (entry->record != there.record)
            return changedSince;
    }

    // Removed first, so the records written back can take the same ids.
    if (!freed.isEmpty()
        && !connection.Execute(QStringLiteral("DELETE FROM %1 WHERE id = ANY ($1::bigint[])").arg(RecordTable(kind)),
                               {IdArray(freed)}))
        return Failure {connection.LastErrorText()};
    for (const StoredRecord& record : to) {
        ServerStatement putting;
        // OVERRIDING SYSTEM VALUE puts the record at its recorded id, so the positions kept in
        // changes and in the bin stay valid.
        putting << QStringLiteral("INSERT INTO ") << RecordTable(kind) << QStringLiteral(" (id, semester_id, ")
                << ColumnList(kind) << QStringLiteral(") OVERRIDING SYSTEM VALUE SELECT ")
                << putting.Bind(record.position) << QStringLiteral(", ") << putting.Bind(semesterId)
                << QStringLiteral(", r.*");
        const Result<QString> row = ValuesAsRow(kind, record, putting);
        if (!row)
            return Failure {row.Error()};
        putting << QStringLiteral(" FROM (SELECT ") << *row << QStringLiteral(") r");
        if (!connection.Execute(putting))
            return Failure {connection.LastErrorText()};
    }
    if (!binIds.isEmpty()
        && !connection.Execute(QStringLiteral("DELETE FROM lumora.recycle_bin WHERE id = ANY ($1::bigint[])"),
                               {IdArray(binIds)}))
        return Failure {connection.LastErrorText()};
    for (const RecycledRecord& entry : binTo) {
        ServerStatement keeping(QStringLiteral("INSERT INTO lumora.recycle_bin (id, semester_id, kind, class_number, "
                                               "position, record, deleted_by, deleted_at) OVERRIDING SYSTEM VALUE "
                                               "SELECT "));
        // Bin entries come back with their own id, deleter and time. Here the record's jsonb holds
        // only the kind's columns, which is all ReadBin reads.
        keeping << keeping.Bind(entry.id) << QStringLiteral(", ") << keeping.Bind(semesterId) << QStringLiteral(", ")
                << keeping.Bind(kind.name) << QStringLiteral(", r.\"班级\", ") << keeping.Bind(entry.record.position)
                << QStringLiteral(", to_jsonb(r), ") << keeping.Bind(entry.deletedBy) << QStringLiteral(", ")
                << keeping.Bind(entry.deletedAt);
        const Result<QString> row = ValuesAsRow(kind, entry.record, keeping);
        if (!row)
            return Failure {row.Error()};
        keeping << QStringLiteral(" FROM (SELECT ") << *row << QStringLiteral(") r");
        if (!connection.Execute(keeping))
            return Failure {connection.LastErrorText()};
    }
    if (!transaction.Commit())
        return Failure {connection.LastErrorText()};
    // The records a page showed are others now.
    QHash<qint64, SeenRow>& seen = m_seen[kind.name];
    // Every id read leaves m_seen, so CheckSeen raises no claim about those records until a page
    // shows them again.
    for (const qint64 position : positions)
        seen.remove(position);
    return {};
}

Result<QList<RecycledRecord>> ServerRecordStore::ReadBin(ServerConnection& connection, const RecordKind& kind,
                                                         qint64 semesterId, const std::optional<QList<qint64>>& ids)
{
    // jsonb_populate_record, given the table's row type, turns each entry back into typed columns.
    // The columns come as position, bin id, deleted_by and deleted_at, then the kind's columns.
    ServerStatement reading(QStringLiteral("SELECT b.position, b.id, b.deleted_by, b.deleted_at, %1 "
                                           "FROM lumora.recycle_bin b CROSS JOIN LATERAL "
                                           "jsonb_populate_record(NULL::%2, b.record) r WHERE b.semester_id = ")
                                .arg(ColumnList(kind, QStringLiteral("r")), RecordTable(kind)));
    reading << reading.Bind(semesterId) << QStringLiteral(" AND b.kind = ") << reading.Bind(kind.name);
    // With no id list, the answer is the kind's whole bin in the semester; an empty list selects
    // no entry.
    if (ids)
        reading << QStringLiteral(" AND b.id = ANY (") << reading.Bind(IdArray(*ids)) << QStringLiteral("::bigint[])");
    reading << QStringLiteral(" ORDER BY b.id");
    ServerRows rows;
    if (!connection.Execute(reading, &rows))
        return Failure {QStringLiteral("回收站无法读取：%1").arg(connection.LastErrorText())};
    // Values start at place 4, and each record's position is the number the record had when
    // deleted (b.position), not the bin id.
    const QList<StoredRecord> records = Records(kind, rows, 4);
    QList<RecycledRecord> entries;
    for (int r = 0; r < rows.RowCount(); ++r) {
        entries << RecycledRecord {rows.Value(r, 1).toLongLong(), kind.name, records[r], rows.Value(r, 2).toString(),
                                   rows.Value(r, 3).toDateTime()};
    }
    return entries;
}

Result<QList<RecycledRecord>> ServerRecordStore::Recycled(const QString& kindName)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    return ReadBin(held->Connection(), **found, held->SemesterId(), std::nullopt);
}

Result<RecordChange> ServerRecordStore::Restore(const QString& kindName, const QList<qint64>& ids)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    ServerTransaction transaction(connection);
    // Restored as one: any refusal returns before Commit, and then nothing comes back.
    if (!transaction.IsActive())
        return Failure {connection.LastErrorText()};
    const Result<QList<RecycledRecord>> entries = ReadBin(connection, kind, semesterId, ids);
    if (!entries)
        return Failure {entries.Error()};
    // Each id asked for must still be in the bin, counted without duplicates. Ids {5, 5, 9} with
    // only 5 in the bin find 1 entry of 2 and are refused.
    if (entries->size() != QSet<qint64>(ids.cbegin(), ids.cend()).size())
        return Failure {QStringLiteral("回收站里已经没有这些“%1”的记录").arg(kind.name)};
    RecordChange change {kind.name, {}, {}, {}, {}};
    for (const RecycledRecord& entry : *entries) {
        // A value of the unique column taken meanwhile by another record is not given twice.
        if (!kind.uniqueColumn.isEmpty()) {
            const QVariant value = entry.record.values.value(kind.ColumnNames().indexOf(kind.uniqueColumn));
            // Checked inside the transaction, so a record restored earlier in this same loop
            // counts as a holder too.
            const Result<QString> holder = HolderOf(connection, kind, semesterId, value);
            if (!holder)
                return Failure {holder.Error()};
            if (!holder->isEmpty())
                return Failure {
                    QStringLiteral("%1 %2 已经是 %3的了，没有恢复").arg(kind.uniqueColumn, value.toString(), *holder)};
        }
        // Back at its old number when that is free, else after the last (a new number).
        ServerRows taken;
        if (!connection.Execute(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE id = $1)").arg(RecordTable(kind)),
                                {entry.record.position}, &taken))
            return Failure {connection.LastErrorText()};
        const bool atOldPlace = !taken.Value(0, 0).toBool();
        // At the old number, the id goes in with OVERRIDING SYSTEM VALUE; otherwise the table
        // gives the record its next number.
        ServerStatement putting(QStringLiteral("INSERT INTO %1 (%2semester_id, %3) %4SELECT ")
                                    .arg(RecordTable(kind), atOldPlace ? QStringLiteral("id, ") : QString(),
                                         ColumnList(kind),
                                         atOldPlace ? QStringLiteral("OVERRIDING SYSTEM VALUE ") : QString()));
        if (atOldPlace)
            putting << QStringLiteral("b.position, ");
        putting << QStringLiteral("b.semester_id, ") << ColumnList(kind, QStringLiteral("r"))
                << QStringLiteral(" FROM lumora.recycle_bin b CROSS JOIN LATERAL jsonb_populate_record(NULL::")
                << RecordTable(kind) << QStringLiteral(", b.record) r WHERE b.id = ") << putting.Bind(entry.id)
                << QStringLiteral(" RETURNING id, row_version, ") << ColumnList(kind);
        ServerRows restored;
        // The entry leaves the bin in the same transaction that puts its record back.
        if (!connection.Execute(putting, &restored)
            || !connection.Execute(QStringLiteral("DELETE FROM lumora.recycle_bin WHERE id = $1"), {entry.id}))
            return Failure {QStringLiteral("记录没有放回：%1").arg(connection.LastErrorText())};
        change.after += Records(kind, restored);
        // The change holds the restored records under whatever id they got, and the bin entries
        // they came from.
        change.recycledBefore << entry;
    }
    if (!transaction.Commit())
        return Failure {connection.LastErrorText()};
    return change;
}

Outcome ServerRecordStore::EmptyRecycleBin()
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    // Removes every kind's entries in the semester in one statement, and answers no change that
    // could take it back.
    if (!connection.Execute(QStringLiteral("DELETE FROM lumora.recycle_bin WHERE semester_id = $1"), {semesterId}))
        return Failure {QStringLiteral("回收站没有清空：%1").arg(connection.LastErrorText())};
    return {};
}
