/*
 * Serves the records of one database file to the rest of the program: paging with filters and a
 * header sort, class lists, counts and lookups, changes by key, and workbook import, export and
 * paste. Almost every method first looks up the record kind by name and fails with that error if
 * there is none. It then opens a fresh DbSession on the stored path, runs statements whose values
 * are all bound, and reads the recordset until AtEof. Selection turns a RecordQuery into a
 * condition, its values and an order, which Page and the filtered Export both use. Changes by key
 * go through the *WithChange methods and report how many records they touched.
 */
#include "EmbeddedRecordStore.h"

#include "AmountText.h"
#include "DateText.h"
#include "DbRecordset.h"
#include "DbSession.h"
#include "ListCellText.h"
#include "PinyinPattern.h"
#include "RecordKinds.h"
#include "RecordStatements.h"
#include "SqlName.h"

#include <algorithm>
#include <vector>

namespace {

using RecordStatements::KeyCondition;
using RecordStatements::KindNamed;
using RecordStatements::Opened;

// Column names from a query reach statement text through SqlName::Known, so each is first checked
// here against the kind; an unknown name becomes a Failure that names both the kind and the
// column.
Result<const RecordColumn*> ColumnNamed(const RecordKind& kind, const QString& name)
{
    if (const RecordColumn* column = kind.FindColumn(name))
        return column;
    return Failure {QStringLiteral("“%1”没有“%2”这一列").arg(kind.name, name)};
}

// Equal leaves the switch and gets "=", and so does any value the switch does not list.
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

// "(a or b or ...)" for the quick search, its values appended: each column compared as its type
// allows the typed text to be read, and 姓名 by pinyin. Every value is bound.
QString QuickCondition(const RecordKind& kind, const QString& typed, QVariantList& values)
{
    // The typed text is read three ways up front. Each later alternative is added only when its
    // own reading succeeded, so "12" compares integer columns to 12, and text that is not a number
    // adds no integer alternatives.
    bool isNumber = false;
    const int number = typed.toInt(&isNumber);
    const std::optional<qint64> cents = AmountText::CentsOf(typed);
    const auto date = DateText::Parse(typed);
    QStringList alternatives;
    // The alternatives and their values are appended in the same pass over kind.columns, so the
    // n-th "?" always binds the n-th value added here. Text columns are always searched,
    // case-insensitively.
    for (const RecordColumn& column : kind.columns) {
        switch (column.type) {
        case ColumnType::Text:
            // instr needs no escaping of the typed text, unlike like's % and _.
            alternatives
                << QStringLiteral("instr(lower(%1), lower(?)) > 0").arg(SqlName::Known(column.name).InStatement());
            values << typed;
            break;
        case ColumnType::Integer:
            if (isNumber) {
                alternatives << SqlName::Known(column.name).InStatement() + QStringLiteral(" = ?");
                values << number;
            }
            break;
        case ColumnType::Amount:
            if (cents) {
                alternatives << SqlName::Known(column.name).InStatement() + QStringLiteral(" = ?");
                values << AmountText::Yuan(*cents);
            }
            break;
        case ColumnType::Date:
            if (date) {
                alternatives << SqlName::Known(column.name).InStatement() + QStringLiteral(" = ?");
                values << date->date();
            }
            break;
        }
    }
    // Pinyin reads letters only: a text without one (a quote, a dash) would match every name.
    const bool hasLetter = std::any_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isLetter(); });
    if (hasLetter && kind.FindColumn(QStringLiteral("姓名"))) {
        alternatives << QStringLiteral("%1([姓名], ?)").arg(QLatin1String(kPinyinMatchFunction));
        values << typed;
    }
    // The parentheses keep the "or" alternatives together when Selection joins this with other
    // conditions by "and".
    return u'(' + alternatives.join(QStringLiteral(" or ")) + u')';
}

// The records a query selects, as a condition and an order on the kind's own columns.
Result<RecordExchange::RowSelection> Selection(const RecordKind& kind, const RecordQuery& query)
{
    QStringList conditions;
    RecordExchange::RowSelection selection;
    QVariantList& values = selection.values;
    // The class filter is refused, not silently skipped, when the kind has no 班级 column.
    if (query.classNumber) {
        if (const Result<const RecordColumn*> column = ColumnNamed(kind, QStringLiteral("班级")); !column)
            return Failure {column.Error()};
        conditions << QStringLiteral("[班级] = ?");
        values << *query.classNumber;
    }
    // The column is checked before its name goes into the statement; the comparison value itself
    // is bound.
    if (const auto& condition = query.condition) {
        if (const Result<const RecordColumn*> column = ColumnNamed(kind, condition->column); !column)
            return Failure {column.Error()};
        conditions << SqlName::Known(condition->column).InStatement() + u' ' + ComparisonText(condition->comparison)
                + QStringLiteral(" ?");
        values << condition->value;
    }
    // Quick text that is blank after trimming adds no condition at all.
    if (const QString typed = query.quickText.trimmed(); !typed.isEmpty())
        conditions << QuickCondition(kind, typed, values);
    // With no class, condition or quick text the condition is empty, and Page then leaves out the
    // where clause.
    selection.condition = conditions.join(QStringLiteral(" and "));
    // With no header sort, selection.order stays empty and the page order falls back to _rowid_
    // alone.
    if (const auto& order = query.order) {
        if (const Result<const RecordColumn*> column = ColumnNamed(kind, order->column); !column)
            return Failure {column.Error()};
        // The stored order breaks ties: records with equal values would otherwise come in any
        // order the engine likes, different from one page's statement to the next, so that paging
        // repeated some and skipped others. Ties keep the stored order in either direction, as a
        // spreadsheet's sort keeps the rows it finds equal, and as the school server orders them.
        const QString direction = order->descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        selection.order = SqlName::Known(order->column).InStatement() + direction + QStringLiteral(", _rowid_ ASC");
    }
    return selection;
}

// The order of a page's records: the header sort's column, then the stored order (or the stored
// order alone); reversed, the same order read from its other end. The column has been checked by
// Selection.
QString PageOrder(const RecordQuery& query, bool reversed)
{
    // Reversed flips both the sort column's direction and _rowid_'s. For example, a descending
    // sort read reversed gives the column ASC, then _rowid_ DESC: the same sequence walked from
    // its last record.
    const auto direction
        = [](bool descending) { return descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"); };
    const QString stored = QStringLiteral("_rowid_") + direction(reversed);
    return query.order ? SqlName::Known(query.order->column).InStatement()
            + direction(query.order->descending != reversed) + QStringLiteral(", ") + stored
                       : stored;
}

} // namespace

EmbeddedRecordStore::EmbeddedRecordStore(QString databasePath)
    : m_databasePath(std::move(databasePath))
{
}

Result<RecordPage> EmbeddedRecordStore::Page(const PageRequest& request)
{
    const Result<const RecordKind*> found = KindNamed(request.kind);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;

    const Result<RecordExchange::RowSelection> selection = Selection(kind, request.query);
    if (!selection)
        return Failure {selection.Error()};
    const QString table = SqlName::Known(kind.name).InStatement();
    const QString where = selection->condition.isEmpty() ? QString() : QStringLiteral(" where ") + selection->condition;

    // The session lives only for this call, so the file is opened again on each request.
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    RecordPage page;
    {
        DbRecordset counted;
        if (const Outcome queried = session.Query(
                counted, QStringLiteral("select count(*) as [数目] from ") + table + where, selection->values);
            !queried)
            return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};
        // An empty count result is treated as zero records.
        page.recordCount = counted.AtEof() ? 0 : counted.GetInteger(0);
    }
    // At least one row per page, so the page count's division can never be by zero.
    const int rowsPerPage = std::max(request.rowsPerPage, 1);
    // Ceiling division, then clamping. For example, 25 records at 10 per page give 3 pages; a
    // request for page 5 becomes page 3, so before = 20, rowsOnPage = 5 and after = 0. With no
    // records, page, before, rowsOnPage and after are all 0; clamp is never called then, because
    // its bounds would be 1 and 0.
    page.pageCount = (page.recordCount + rowsPerPage - 1) / rowsPerPage;
    page.page = page.recordCount == 0 ? 0 : std::clamp(request.page, 1, page.pageCount);
    const int before = page.page == 0 ? 0 : rowsPerPage * (page.page - 1);
    const int rowsOnPage = std::min(rowsPerPage, page.recordCount - before);
    const int after = page.recordCount - before - rowsOnPage;

    // The engine picks the page's records by their positions alone, so that what it sorts and
    // skips is a key and a position per record, not whole records; a page in the second half is
    // picked from the other end, where fewer records come before it. The page's own few records
    // are then read whole, in the order shown.
    const bool fromTheEnd = after < before;
    // The limit and offset placeholders come after the where clause's in the statement text, so
    // their values are appended after the selection's.
    QVariantList values = selection->values;
    values << rowsOnPage << (fromTheEnd ? after : before);
    // The table is substituted twice: once for the outer read and once inside the subquery. The
    // inner order may be reversed; the outer one always gives the order shown. In the 25-record
    // example, the inner part reads limit 5 offset 0 from the end, and the outer part puts those
    // five back in forward order.
    const QString statement
        = QStringLiteral("select * from %1 where _rowid_ in (select _rowid_ from %1%2 order by "
                         "%3 limit ? offset ?) order by %4")
              .arg(table, where, PageOrder(request.query, fromTheEnd), PageOrder(request.query, false));
    DbRecordset records;
    if (const Outcome queried = session.Query(records, statement, values); !queried)
        return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};
    // Columns are taken from the recordset's own fields, in the order the table stores them, not
    // from the kind's list.
    const int fieldCount = records.FieldCount();
    // Each cell reads as its column's type says; a field the kind does not describe (a table of
    // an older file) keeps its stored text.
    std::vector<ColumnType> types;
    for (int field = 0; field < fieldCount; ++field) {
        page.columns << records.FieldName(field);
        const RecordColumn* column = kind.FindColumn(page.columns.back());
        types.push_back(column ? column->type : ColumnType::Text);
    }
    while (!records.AtEof()) {
        QStringList cells;
        for (int field = 0; field < fieldCount; ++field)
            cells << ListCellText(records, field, types[static_cast<std::size_t>(field)]);
        page.rows << cells;
        // A failed step ends the whole page with the connection's error text; no partial page is
        // returned.
        if (!records.MoveNext())
            return Failure {QStringLiteral("记录数据库无法读取：%1").arg(records.Connection().LastErrorText())};
    }
    return page;
}

Result<QList<int>> EmbeddedRecordStore::Classes(const QString& kindName)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    QList<int> classes;
    // A kind without 班级 answers an empty list without opening the file.
    if (!(*found)->FindColumn(QStringLiteral("班级")))
        return classes;
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    // No order is given, so the classes come in whatever order the engine returns them, one entry
    // per distinct value.
    if (const Outcome queried = session.Query(
            records, QStringLiteral("select distinct [班级] from ") + SqlName::Known(kindName).InStatement());
        !queried)
        return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};
    while (!records.AtEof()) {
        classes << records.GetInteger(QStringLiteral("班级"));
        if (!records.MoveNext())
            return Failure {QStringLiteral("记录数据库无法读取：%1").arg(records.Connection().LastErrorText())};
    }
    return classes;
}

Outcome EmbeddedRecordStore::Insert(const QString& kindName, const QList<QVariantList>& rows)
{
    // The change record is dropped; only success or the error is passed on.
    if (const Result<RecordChange> change = InsertWithChange(kindName, rows); !change)
        return Failure {change.Error()};
    return {};
}

// Opens the caller's session itself, so the session passed in must not be opened yet. The
// statement must name its count 数目, because that is the field this method reads.
Result<int> EmbeddedRecordStore::Count(DbSession& session, const QString& statement, const QVariantList& values)
{
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    if (const Outcome queried = session.Query(records, statement, values); !queried)
        return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};
    return records.GetInteger(QStringLiteral("数目"));
}

Result<EmbeddedRecordStore::KeyedRows> EmbeddedRecordStore::OpenKeyed(DbSession& session, const RecordKind& kind,
                                                                      const QStringList& keyTexts)
{
    KeyedRows keyed;
    // KeyCondition appends to keyed.values as it builds the condition text, so the two stay in
    // step.
    keyed.condition = KeyCondition(kind, keyTexts, keyed.values);
    const Result<int> matching = Count(session,
                                       QStringLiteral("select count(*) as [数目] from %1 where %2")
                                           .arg(SqlName::Known(kind.name).InStatement(), keyed.condition),
                                       keyed.values);
    if (!matching)
        return Failure {matching.Error()};
    // The count is taken before any change is made, so callers know up front how many records the
    // key names.
    keyed.count = *matching;
    return keyed;
}

// Only counts; nothing is changed.
Result<int> EmbeddedRecordStore::CountByKey(const QString& kindName, const QStringList& keyTexts)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    DbSession session(m_databasePath);
    const Result<KeyedRows> keyed = OpenKeyed(session, **found, keyTexts);
    if (!keyed)
        return Failure {keyed.Error()};
    return keyed->count;
}

Result<int> EmbeddedRecordStore::UpdateCell(const QString& kindName, const QStringList& keyTexts, const QString& column,
                                            const QString& text)
{
    const Result<RecordChange> change = UpdateCellWithChange(kindName, keyTexts, column, text);
    if (!change)
        return Failure {change.Error()};
    // The number reported is how many records the change saw before it wrote.
    return static_cast<int>(change->before.size());
}

Result<int> EmbeddedRecordStore::ReplaceByKey(const QString& kindName, const QStringList& keyTexts,
                                              const QVariantList& values)
{
    const Result<RecordChange> change = ReplaceByKeyWithChange(kindName, keyTexts, values);
    if (!change)
        return Failure {change.Error()};
    return static_cast<int>(change->before.size());
}

Result<QString> EmbeddedRecordStore::UniqueHolder(const QString& kindName, const QVariant& value)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    const RecordKind& kind = **found;
    // Without a unique column there is nothing to look up, so this is refused rather than answered
    // empty.
    if (kind.uniqueColumn.isEmpty())
        return Failure {QStringLiteral("“%1”没有不能重复的列").arg(kind.name)};
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    if (const Outcome queried = session.Query(
            records,
            QStringLiteral("select [班级], [姓名] from %1 where %2 = ?")
                .arg(SqlName::Known(kind.name).InStatement(), SqlName::Known(kind.uniqueColumn).InStatement()),
            {value});
        !queried)
        return Failure {queried.Error()};
    // An empty string means no record holds the value. Otherwise only the first matching record is
    // described, as its class and name.
    if (records.AtEof())
        return QString();
    return QStringLiteral("%1 班的%2")
        .arg(records.GetText(QStringLiteral("班级")), records.GetText(QStringLiteral("姓名")));
}

Result<int> EmbeddedRecordStore::DeleteByKey(const QString& kindName, const QStringList& keyTexts)
{
    // An empty deletedBy is passed for deletions that come through this plain call.
    const Result<RecordChange> change = DeleteByKeyWithChange(kindName, keyTexts, QString());
    if (!change)
        return Failure {change.Error()};
    return static_cast<int>(change->before.size());
}

Result<int> EmbeddedRecordStore::CountOnDate(const QString& kindName, const QDate& day)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found)
        return Failure {found.Error()};
    // The kind must have a 日期 column. The day is bound as a value, and only records on exactly
    // that day are counted.
    if (const Result<const RecordColumn*> column = ColumnNamed(**found, QStringLiteral("日期")); !column)
        return Failure {column.Error()};
    DbSession session(m_databasePath);
    return Count(session,
                 QStringLiteral("select count(*) as [数目] from %1 where [日期] = ?")
                     .arg(SqlName::Known(kindName).InStatement()),
                 {day});
}

// Reads the 学生信息 table directly, with no kind lookup. Names come in the engine's order and may
// repeat.
Result<QStringList> EmbeddedRecordStore::StudentNames(int classNumber)
{
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    if (const Outcome queried
        = session.Query(records, QStringLiteral("select [姓名] from [学生信息] where [班级] = ?"), {classNumber});
        !queried)
        return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};
    QStringList names;
    while (!records.AtEof()) {
        names << records.GetText(QStringLiteral("姓名"));
        if (!records.MoveNext())
            return Failure {QStringLiteral("记录数据库无法读取：%1").arg(records.Connection().LastErrorText())};
    }
    return names;
}

// A list, because several students in one class can share a name; it is empty when no student
// matches.
Result<QList<int>> EmbeddedRecordStore::StudentNumbers(int classNumber, const QString& name)
{
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    if (const Outcome queried
        = session.Query(records, QStringLiteral("select [学号] from [学生信息] where [班级] = ? and [姓名] = ?"),
                        {classNumber, name});
        !queried)
        return Failure {QStringLiteral("记录数据库拒绝了查询：%1").arg(queried.Error())};
    QList<int> numbers;
    while (!records.AtEof()) {
        numbers << records.GetInteger(QStringLiteral("学号"));
        if (!records.MoveNext())
            return Failure {QStringLiteral("记录数据库无法读取：%1").arg(records.Connection().LastErrorText())};
    }
    return numbers;
}

RecordExchange::Result EmbeddedRecordStore::Import(const QString& kindName, const QString& workbookPath,
                                                   const RecordExchange::Progress& progress,
                                                   const RecordExchange::ConfirmIdentical& confirmIdentical,
                                                   const Workbook::ReadProgress& reading)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    // A refusal fills both fields: cause holds the bare lookup error, and error adds that nothing
    // was imported.
    if (!found) {
        RecordExchange::Result refused;
        refused.cause = found.Error();
        refused.error = found.Error() + QStringLiteral("，没有导入。");
        return refused;
    }
    return RecordExchange::ImportRows(**found, m_databasePath, workbookPath, progress, confirmIdentical, reading);
}

RecordExchange::Result EmbeddedRecordStore::Paste(const QString& kindName, const RecordExchange::SheetRows& rows,
                                                  const RecordExchange::ConfirmIdentical& confirmIdentical)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found) {
        RecordExchange::Result refused;
        refused.cause = found.Error();
        refused.error = found.Error() + QStringLiteral("，没有粘贴。");
        return refused;
    }
    // The kind is resolved here; the work of adding the rows is done by RecordExchange::AddRows.
    return RecordExchange::AddRows(**found, m_databasePath, rows, {}, confirmIdentical);
}

RecordExchange::Result EmbeddedRecordStore::Export(const QString& kindName, const QString& workbookPath,
                                                   const RecordExchange::Progress& progress)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    if (!found) {
        RecordExchange::Result refused;
        refused.cause = found.Error();
        refused.error = found.Error() + QStringLiteral("，没有导出。");
        return refused;
    }
    // This unfiltered export passes no selection.
    return RecordExchange::ExportRows(**found, m_databasePath, workbookPath, progress);
}

RecordExchange::Result EmbeddedRecordStore::Export(const QString& kindName, const RecordQuery& query,
                                                   const QString& workbookPath,
                                                   const RecordExchange::Progress& progress)
{
    const Result<const RecordKind*> found = KindNamed(kindName);
    // A missing kind is folded into the selection's failure, so one refusal path covers both
    // errors. Dereferencing found further down is reached only when the selection succeeded, and
    // that needs found to have succeeded.
    Result<RecordExchange::RowSelection> selection = found ? Selection(**found, query) : Failure {found.Error()};
    if (!selection) {
        RecordExchange::Result refused;
        refused.cause = selection.Error();
        refused.error = selection.Error() + QStringLiteral("，没有导出。");
        return refused;
    }
    // The export gets the same condition, values and tie-broken order that Page uses, so the
    // workbook lists the records in the order they are paged.
    return RecordExchange::ExportRows(**found, m_databasePath, workbookPath, progress, *selection);
}
