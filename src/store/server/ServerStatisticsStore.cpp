/*
 * Builds the statistic tables of one semester from records held on the school server. Each public
 * method first checks that the kind has the columns it needs, then holds the link in the semester,
 * which gives a connection and the semester's id. It runs one or more grouping or summing
 * statements whose filter comes from Where, and hands the raw rows to StatisticShapes, which turns
 * them into the table. Months, registered students and opening balances are read on the same held
 * connection before the shaping step. Filter values are bound through the statement; only fixed
 * expressions and quoted column names are spliced into the text.
 */
#include "ServerStatisticsStore.h"

#include "RecordKinds.h"
#include "ServerConnection.h"
#include "ServerLink.h"
#include "ServerStatement.h"
#include "StatisticShapes.h"

#include <functional>

namespace {

// The FindRecordKind results for these names are dereferenced directly, so each must name a kind
// that RecordKinds has.
const QString kStudents = QStringLiteral("学生信息");
const QString kFunds = QStringLiteral("收支明细");
const QString kDuty = QStringLiteral("值日卫生");
const QString kDutyLog = QStringLiteral("值班记录");

// " WHERE semester_id = $1 AND \"班级\" = $2 AND \"日期\" >= ... " for the range.
QString Where(ServerStatement& statement, qint64 semesterId, const StatisticRange& range, bool dated = true)
{
    // The semester condition is always present, so the text is never a bare " WHERE ". The class
    // and each date bound are added only when set. For example, with a class and only a start date
    // set, the result has three conditions.
    QStringList conditions {QStringLiteral("semester_id = ") + statement.Bind(semesterId)};
    if (range.classNumber)
        conditions << QStringLiteral("\"班级\" = ") + statement.Bind(*range.classNumber);
    // dated is false for kinds without a date column, such as students and the duty roster; there
    // any date bounds of the range are ignored.
    if (dated && range.from.isValid())
        conditions << QStringLiteral("\"日期\" >= ") + statement.Bind(range.from);
    if (dated && range.to.isValid())
        conditions << QStringLiteral("\"日期\" <= ") + statement.Bind(range.to);
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

using Rows = std::function<void(const ServerRows&, int)>;

// Calls row for each row of the statement; answers why when the server refuses it.
Outcome Each(ServerConnection& connection, const ServerStatement& statement, const Rows& row)
{
    ServerRows rows;
    // When the server refuses, no row callback runs and only the error comes back.
    if (!connection.Execute(statement, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了统计：%1").arg(connection.LastErrorText())};
    for (int r = 0; r < rows.RowCount(); ++r)
        row(rows, r);
    return {};
}

// The month of a date as the shapes key it ("2015-03").
const QString kMonthOf = QStringLiteral("to_char(\"日期\", 'YYYY-MM')");
// The first day of a date's month.
const QString kMonthStart = QStringLiteral("date_trunc('month', \"日期\")::date");
// An amount in whole 分: numeric(14,2) times 100 is exact.
const QString kCentsOf = QStringLiteral("(\"金额\" * 100)::bigint");
// Texts compared byte for byte, as the shapes compare them (the columns' own collation folds case).
const QString kStatus = QStringLiteral("\"状态\" COLLATE \"C\"");

// The months of the range; an open end is the month of the first or last record.
Result<QList<QDate>> Months(ServerConnection& connection, qint64 semesterId, const RecordKind& kind,
                            const StatisticRange& range)
{
    // When both ends of the range are given, first and last stay unset and the months come from
    // the range alone.
    QDate first, last;
    if (!range.from.isValid() || !range.to.isValid()) {
        // The min/max query uses the same filter, so an end that is given still bounds it. With
        // only a start date set, first is the earliest record on or after that start.
        ServerStatement statement(QStringLiteral("SELECT min(\"日期\"), max(\"日期\") FROM ") + RecordTable(kind));
        statement << Where(statement, semesterId, range);
        const Outcome read = Each(connection, statement, [&](const ServerRows& rows, int r) {
            first = rows.Value(r, 0).toDate();
            last = rows.Value(r, 1).toDate();
        });
        if (!read)
            return Failure {read.Error()};
    }
    return StatisticShapes::Months(range, first, last);
}

// Every registered student of the class filter.
Result<QList<StatisticShapes::Student>> Registered(ServerConnection& connection, qint64 semesterId,
                                                   const StatisticRange& range)
{
    // No date filter applies because students are not dated, but the range's class filter still
    // narrows them.
    ServerStatement statement(QStringLiteral("SELECT \"班级\", \"学号\", \"姓名\" FROM ")
                              + RecordTable(*FindRecordKind(kStudents)));
    statement << Where(statement, semesterId, range, false);
    QList<StatisticShapes::Student> students;
    const Outcome read = Each(connection, statement, [&](const ServerRows& rows, int r) {
        students << StatisticShapes::Student {rows.Value(r, 0).toLongLong(), rows.Value(r, 1).toLongLong(),
                                              rows.Value(r, 2).toString()};
    });
    if (!read)
        return Failure {read.Error()};
    return students;
}

// The kind's records of the range counted per student and the value of key (an expression).
Result<QList<StatisticShapes::StudentCount>> CountsPerStudent(ServerConnection& connection, qint64 semesterId,
                                                              const RecordKind& kind, const StatisticRange& range,
                                                              const QString& key)
{
    // Groups by class, number and the key expression; the name is taken with max under byte
    // collation, so spellings differing only in case do not split a student into two groups.
    ServerStatement statement(
        QStringLiteral("SELECT \"班级\", \"学号\", max(\"姓名\" COLLATE \"C\"), %1, count(*) FROM %2")
            .arg(key, RecordTable(kind)));
    // GROUP BY works by column position: 1 is class, 2 is number and 4 is the key; column 3 is the
    // aggregated name.
    statement << Where(statement, semesterId, range) << QStringLiteral(" GROUP BY 1, 2, 4");
    QList<StatisticShapes::StudentCount> counts;
    const Outcome read = Each(connection, statement, [&](const ServerRows& rows, int r) {
        counts << StatisticShapes::StudentCount {
            {rows.Value(r, 0).toLongLong(), rows.Value(r, 1).toLongLong(), rows.Value(r, 2).toString()},
            rows.Value(r, 3).toString(),
            rows.Value(r, 4).toLongLong()};
    });
    if (!read)
        return Failure {read.Error()};
    return counts;
}

// The funds' sums in 分 per direction of the range, per month when byMonth.
Result<QList<StatisticShapes::FundSum>> FundSums(ServerConnection& connection, qint64 semesterId,
                                                 const StatisticRange& range, bool byMonth)
{
    // Without byMonth, the month column is NULL::date, so each direction sums into one group with
    // no date. The sum is scaled to 分 after summing.
    ServerStatement statement(
        QStringLiteral("SELECT %1, \"收支\" COLLATE \"C\", (sum(\"金额\") * 100)::bigint FROM %2")
            .arg(byMonth ? kMonthStart : QStringLiteral("NULL::date"), RecordTable(*FindRecordKind(kFunds))));
    statement << Where(statement, semesterId, range) << QStringLiteral(" GROUP BY 1, 2");
    QList<StatisticShapes::FundSum> sums;
    const Outcome read = Each(connection, statement, [&](const ServerRows& rows, int r) {
        sums << StatisticShapes::FundSum {rows.Value(r, 0).toDate(), rows.Value(r, 1).toString(),
                                          rows.Value(r, 2).toLongLong()};
    });
    if (!read)
        return Failure {read.Error()};
    return sums;
}

// The funds' balance in 分 up to and including the day (of every record for an invalid day).
Result<qint64> Balance(ServerConnection& connection, qint64 semesterId, std::optional<int> classNumber,
                       const QDate& day)
{
    // Only the class and end are set, so there is no lower bound and every earlier record counts.
    // Given a start of 2015-03-10 from FundLedger, day is 2015-03-09 and the balance covers
    // everything up to and including that day.
    StatisticRange range;
    range.classNumber = classNumber;
    range.to = day;
    const Result<QList<StatisticShapes::FundSum>> sums = FundSums(connection, semesterId, range, false);
    if (!sums)
        return Failure {sums.Error()};
    return StatisticShapes::Balance(*sums);
}

} // namespace

ServerStatisticsStore::ServerStatisticsStore(ServerLink& link, QString semester)
    : m_link(link)
    , m_semester(std::move(semester))
{
}

Result<StatisticTable> ServerStatisticsStore::StatusCountsByStudent(const QString& kindName,
                                                                    const StatisticRange& range)
{
    // An unknown kind, or one lacking any of these columns, is refused here before the link is
    // held.
    const Result<const RecordKind*> kind = StatisticShapes::KindWith(
        kindName, {QStringLiteral("班级"), QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("状态")});
    if (!kind)
        return Failure {kind.Error()};
    // InSemester yields the held connection and the semester's id; its failure is returned
    // unchanged.
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    // The registered students and the per-student counts are both read on the same held connection
    // and passed together to the shape.
    const Result<QList<StatisticShapes::Student>> registered = Registered(connection, semesterId, range);
    if (!registered)
        return Failure {registered.Error()};
    const Result<QList<StatisticShapes::StudentCount>> counts
        = CountsPerStudent(connection, semesterId, **kind, range, kStatus);
    if (!counts)
        return Failure {counts.Error()};
    return StatisticShapes::StatusCountsByStudent(**kind, *registered, *counts);
}

Result<StatisticTable> ServerStatisticsStore::StatusCountsByMonth(const QString& kindName, const StatisticRange& range)
{
    const Result<const RecordKind*> kind
        = StatisticShapes::KindWith(kindName, {QStringLiteral("班级"), QStringLiteral("日期"), QStringLiteral("状态")});
    if (!kind)
        return Failure {kind.Error()};
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    const Result<QList<QDate>> months = Months(connection, semesterId, **kind, range);
    if (!months)
        return Failure {months.Error()};
    // Counts per month start and per status, compared byte for byte.
    ServerStatement statement(
        QStringLiteral("SELECT %1, %2, count(*) FROM %3").arg(kMonthStart, kStatus, RecordTable(**kind)));
    statement << Where(statement, semesterId, range) << QStringLiteral(" GROUP BY 1, 2");
    QList<StatisticShapes::MonthCount> counts;
    const Outcome read = Each(connection, statement, [&](const ServerRows& rows, int r) {
        counts << StatisticShapes::MonthCount {rows.Value(r, 0).toDate(), rows.Value(r, 1).toString(),
                                               rows.Value(r, 2).toLongLong()};
    });
    if (!read)
        return Failure {read.Error()};
    return StatisticShapes::StatusCountsByMonth(**kind, *months, counts);
}

Result<StatisticTable> ServerStatisticsStore::RecordsByDay(const QString& kindName, const StatisticRange& range)
{
    const Result<const RecordKind*> kind
        = StatisticShapes::KindWith(kindName, {QStringLiteral("班级"), QStringLiteral("日期")});
    if (!kind)
        return Failure {kind.Error()};
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    ServerStatement statement(QStringLiteral("SELECT \"日期\", count(*) FROM ") + RecordTable(**kind));
    // Where has already opened the WHERE clause, so the extra condition joins with AND. Records
    // without a date are left out, and the days come back in ascending order.
    statement << Where(statement, semesterId, range)
              << QStringLiteral(" AND \"日期\" IS NOT NULL GROUP BY 1 ORDER BY 1");
    ServerRows rows;
    if (!connection.Execute(statement, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了统计：%1").arg(connection.LastErrorText())};
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("日期"), QStringLiteral("人次")};
    // The date is the only label column; the table is built here directly, with no shaping step.
    table.labelColumns = 1;
    for (int r = 0; r < rows.RowCount(); ++r)
        table.rows << QVariantList {rows.Value(r, 0).toDate(), rows.Value(r, 1).toLongLong()};
    return table;
}

Result<StatisticTable> ServerStatisticsStore::RecordsByStudentAndMonth(const QString& kindName,
                                                                       const StatisticRange& range)
{
    const Result<const RecordKind*> kind = StatisticShapes::KindWith(
        kindName, {QStringLiteral("班级"), QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("日期")});
    if (!kind)
        return Failure {kind.Error()};
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    // The months are read first so that the shape has every month of the range, and not only those
    // the counts name.
    const Result<QList<QDate>> months = Months(connection, semesterId, **kind, range);
    if (!months)
        return Failure {months.Error()};
    const Result<QList<StatisticShapes::Student>> registered = Registered(connection, semesterId, range);
    if (!registered)
        return Failure {registered.Error()};
    const Result<QList<StatisticShapes::StudentCount>> counts
        = CountsPerStudent(connection, semesterId, **kind, range, kMonthOf);
    if (!counts)
        return Failure {counts.Error()};
    return StatisticShapes::RecordsByStudentAndMonth(*months, *registered, *counts);
}

Result<StatisticTable> ServerStatisticsStore::FundLedger(const StatisticRange& range)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    // With an open start the ledger begins at the first record, so the opening balance is zero.
    qint64 opening = 0;
    if (range.from.isValid()) {
        const Result<qint64> balance = Balance(connection, semesterId, range.classNumber, range.from.addDays(-1));
        if (!balance)
            return Failure {balance.Error()};
        opening = *balance;
    }
    // Records of one day in the order entered; a record without a day first, as on the embedded engine.
    ServerStatement statement(QStringLiteral("SELECT \"日期\", \"班级\", \"收支\"::text, %1, \"原因\"::text FROM %2")
                                  .arg(kCentsOf, RecordTable(*FindRecordKind(kFunds))));
    // Undated records come first; id orders the records of the same day as they were entered.
    statement << Where(statement, semesterId, range) << QStringLiteral(" ORDER BY \"日期\" NULLS FIRST, id");
    QList<StatisticShapes::FundEntry> entries;
    const Outcome read = Each(connection, statement, [&](const ServerRows& rows, int r) {
        entries << StatisticShapes::FundEntry {rows.Value(r, 0).toDate(), rows.Value(r, 1).toLongLong(),
                                               rows.Value(r, 2).toString(), rows.Value(r, 3).toLongLong(),
                                               rows.Value(r, 4).toString()};
    });
    if (!read)
        return Failure {read.Error()};
    return StatisticShapes::FundLedger(range, opening, entries);
}

Result<StatisticTable> ServerStatisticsStore::DutyLogByWeekday(const StatisticRange& range)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    ServerStatement statement(QStringLiteral("SELECT \"日期\", \"姓名\"::text FROM ")
                              + RecordTable(*FindRecordKind(kDutyLog)));
    // Undated duty records are skipped, and the rest keep the order in which they were entered.
    statement << Where(statement, semesterId, range) << QStringLiteral(" AND \"日期\" IS NOT NULL ORDER BY id");
    QList<StatisticShapes::DutyEntry> entries;
    const Outcome read = Each(connection, statement, [&](const ServerRows& rows, int r) {
        entries << StatisticShapes::DutyEntry {rows.Value(r, 0).toDate(), rows.Value(r, 1).toString()};
    });
    if (!read)
        return Failure {read.Error()};
    return StatisticShapes::DutyLogByWeekday(entries);
}

Result<StatisticTable> ServerStatisticsStore::FundByMonth(const StatisticRange& range)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    const Result<QList<QDate>> months = Months(connection, semesterId, *FindRecordKind(kFunds), range);
    if (!months)
        return Failure {months.Error()};
    qint64 opening = 0;
    // With no months there is nothing to open from, so opening stays zero and no balance query
    // runs.
    if (!months->isEmpty()) {
        // The opening balance is taken through the day before the first month's date, so that
        // month's own records count only in the monthly sums.
        const Result<qint64> balance = Balance(connection, semesterId, range.classNumber, months->front().addDays(-1));
        if (!balance)
            return Failure {balance.Error()};
        opening = *balance;
    }
    // Sums per month start and direction over the same range, combined with the opening balance by
    // the shape.
    const Result<QList<StatisticShapes::FundSum>> sums = FundSums(connection, semesterId, range, true);
    if (!sums)
        return Failure {sums.Error()};
    return StatisticShapes::FundByMonth(*months, opening, *sums);
}

Result<qint64> ServerStatisticsStore::FundBalance(std::optional<int> classNumber, const QDate& day)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    return Balance(connection, semesterId, classNumber, day);
}

Result<StatisticTable> ServerStatisticsStore::DutyWeek(std::optional<int> classNumber)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    // Only the class filter is set; the roster is read without a date filter, since dated is false
    // below.
    StatisticRange range;
    range.classNumber = classNumber;
    // Joins each weekday's entries in id order as name（task） separated by 、; a missing task gives
    // empty parentheses, because coalesce keeps the concatenation from becoming null.
    ServerStatement statement(QStringLiteral("SELECT \"星期\" COLLATE \"C\", string_agg(\"姓名\" || '（' || "
                                             "coalesce(\"任务\", '') || '）', '、' ORDER BY id), count(*) FROM ")
                              + RecordTable(*FindRecordKind(kDuty)));
    statement << Where(statement, semesterId, range, false) << QStringLiteral(" GROUP BY 1");
    QList<StatisticShapes::DutyDay> days;
    const Outcome read = Each(connection, statement, [&](const ServerRows& rows, int r) {
        days << StatisticShapes::DutyDay {rows.Value(r, 0).toString(), rows.Value(r, 1).toString(),
                                          rows.Value(r, 2).toLongLong()};
    });
    if (!read)
        return Failure {read.Error()};
    return StatisticShapes::DutyWeek(days);
}

Result<StatisticTable> ServerStatisticsStore::RecordsOn(const QString& kindName, const QDate& day,
                                                        const QStringList& columns, std::optional<int> classNumber)
{
    // The requested columns must also exist in the kind. This limits the names that
    // QuoteIdentifier later splices into the statement to real columns of the kind.
    const Result<const RecordKind*> kind = StatisticShapes::KindWith(
        kindName, QStringList {QStringLiteral("班级"), QStringLiteral("姓名"), QStringLiteral("日期")} + columns);
    if (!kind)
        return Failure {kind.Error()};
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    StatisticRange range;
    range.classNumber = classNumber;
    // Setting the start and end to the same day limits the query to that one day.
    range.from = day;
    range.to = day;
    // Every column as the text the embedded engine answers (a date as yyyy-MM-dd).
    QStringList selected {QStringLiteral("\"班级\""), QStringLiteral("\"姓名\"::text")};
    for (const QString& column : columns)
        selected << QuoteIdentifier(column) + QStringLiteral("::text");
    ServerStatement statement(
        QStringLiteral("SELECT %1 FROM %2").arg(selected.join(QStringLiteral(", ")), RecordTable(**kind)));
    statement << Where(statement, semesterId, range) << QStringLiteral(" ORDER BY id");
    ServerRows rows;
    if (!connection.Execute(statement, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了统计：%1").arg(connection.LastErrorText())};
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("班级"), QStringLiteral("姓名")} + columns;
    // Every column counts as a label, so the table has no value columns.
    table.labelColumns = static_cast<int>(table.columns.size());
    for (int r = 0; r < rows.RowCount(); ++r) {
        // The class stays a number and every other field is text, matching the ::text casts in the
        // SELECT.
        QVariantList row {rows.Value(r, 0).toLongLong()};
        for (int field = 1; field < rows.ColumnCount(); ++field)
            row << rows.Value(r, field).toString();
        table.rows << row;
    }
    return table;
}

Result<StatisticTable> ServerStatisticsStore::RecordsPerKind(const StatisticRange& range)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("种类"), QStringLiteral("记录数")};
    table.labelColumns = 1;
    // Only kinds with both a date and a class column are counted, one query each. The first
    // refusal returns an error and no partial table.
    for (const RecordKind& kind : RecordKinds()) {
        if (!kind.FindColumn(QStringLiteral("日期")) || !kind.FindColumn(QStringLiteral("班级")))
            continue;
        ServerStatement statement(QStringLiteral("SELECT count(*) FROM ") + RecordTable(kind));
        statement << Where(statement, semesterId, range);
        ServerRows rows;
        if (!connection.Execute(statement, &rows))
            return Failure {QStringLiteral("学校服务器拒绝了统计：%1").arg(connection.LastErrorText())};
        // count(*) with no GROUP BY always yields exactly one row, even when no record matches.
        table.rows << QVariantList {kind.name, rows.Value(0, 0).toLongLong()};
    }
    return table;
}
