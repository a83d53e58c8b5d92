/*
 * Answers statistic queries over the semester's record database. Each public method makes one
 * Reader on the stored path and runs its statements through it. Where builds the condition text
 * and the values list together. The raw rows are handed to StatisticShapes, which shapes the
 * StatisticTable, except in RecordsByDay, RecordsOn and RecordsPerKind, which fill the table
 * themselves. Methods that take a kind name first pass it, with the columns their SQL uses, to
 * StatisticShapes::KindWith. Money is summed in whole 分 inside the statements, and any failed step
 * returns its Failure at once.
 */
#include "EmbeddedStatisticsStore.h"

#include "DbRecordset.h"
#include "DbSession.h"
#include "RecordKinds.h"
#include "SqlName.h"
#include "StatisticShapes.h"

#include <cmath>

namespace {

// Fixed tables that are queried directly rather than through a kind name passed by the caller.
const QString kStudents = QStringLiteral("学生信息");
const QString kFunds = QStringLiteral("收支明细");
const QString kDuty = QStringLiteral("值日卫生");
const QString kDutyLog = QStringLiteral("值班记录");

// "where [班级] = ? and [日期] >= ? and [日期] < ?" for the range, with its values appended.
QString Where(const StatisticRange& range, QVariantList& values, bool dated = true, const QStringList& more = {})
{
    // Extra conditions come first and take no values. Only the class and date conditions append
    // values, in the same order as their placeholders, so each statement needs a values list that
    // starts empty.
    QStringList conditions = more;
    if (range.classNumber) {
        conditions << QStringLiteral("[班级] = ?");
        values << *range.classNumber;
    }
    // Pass dated as false for tables without a 日期 column, such as the students and duty tables.
    if (dated && range.from.isValid()) {
        conditions << QStringLiteral("[日期] >= ?");
        values << range.from;
    }
    if (dated && range.to.isValid()) {
        // The day after: a stored date with a time of day on the last day is still inside.
        conditions << QStringLiteral("[日期] < ?");
        // Example: a range ending 2015-03-31 gives "[日期] < 2015-04-01", so "2015-03-31 18:00" is
        // counted.
        values << range.to.addDays(1);
    }
    // No conditions give an empty string, so the statement reads the whole table.
    if (conditions.isEmpty())
        return {};
    return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

// The month of a stored date ("2015-03-07 ..." -> "2015-03"), as the engine groups by it.
const QString kMonthOf = QStringLiteral("substr([日期], 1, 7)");
// An amount in whole 分, so that sums are exact.
const QString kCentsOf = QStringLiteral("cast(round([金额] * 100) as integer)");

// "2015-03" gives 2015-03-01. An empty or malformed text gives an invalid QDate.
QDate MonthStart(const QString& month)
{
    return QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
}

// Takes the first ten characters as yyyy-MM-dd. A shorter or differently formed text gives an
// invalid date.
QDate DayOf(const QString& stored)
{
    return QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
}

qint64 Whole(const DbRecordset& records, int field)
{
    // Rounds the field, read as a double, to the nearest integer, so a value such as 3.9999999
    // becomes 4. It is used for counts, class numbers, student numbers and sums in 分.
    return static_cast<qint64>(std::llround(records.GetDouble(field)));
}

// Holds one DbSession for all the statements of a single public call.
class Reader
{
public:
    explicit Reader(const QString& path)
        : m_session(path)
    {
    }

    // Calls row for each row of the statement; answers why when the file or statement fails.
    Outcome Each(const QString& statement, const QVariantList& values,
                 const std::function<void(const DbRecordset&)>& row)
    {
        // The open state is checked on every statement, so each helper reports an unopened file as
        // its own failure.
        if (!m_session.IsOpen())
            return Failure {QStringLiteral("记录数据库无法打开：%1").arg(m_session.Opened().Error())};
        DbRecordset records;
        if (const Outcome queried = m_session.Query(records, statement, values); !queried)
            return Failure {QStringLiteral("记录数据库拒绝了统计：%1").arg(queried.Error())};
        // Rows are delivered before each step. A failed step still returns a Failure after some
        // rows were handed over, and callers then drop what they gathered.
        while (!records.AtEof()) {
            row(records);
            if (!records.MoveNext())
                return Failure {QStringLiteral("记录数据库无法读取：%1").arg(records.Connection().LastErrorText())};
        }
        return {};
    }

private:
    DbSession m_session;
};

// The months of the range; an open end is the month of the first or last record.
Result<QList<QDate>> Months(Reader& reader, const RecordKind& kind, const StatisticRange& range)
{
    // first and last stay invalid unless an end of the range is open. Then they are the months of
    // the earliest and latest filtered records. With no records, min and max are null, and both
    // dates stay invalid.
    QDate first, last;
    if (!range.from.isValid() || !range.to.isValid()) {
        QVariantList values;
        const Outcome read
            = reader.Each(QStringLiteral("select min(%1), max(%1) from %2%3")
                              .arg(kMonthOf, SqlName::Known(kind.name).InStatement(), Where(range, values)),
                          values, [&](const DbRecordset& records) {
                              first = MonthStart(records.GetText(0));
                              last = MonthStart(records.GetText(1));
                          });
        if (!read)
            return Failure {read.Error()};
    }
    return StatisticShapes::Months(range, first, last);
}

// Every registered student of the class filter.
Result<QList<StatisticShapes::Student>> Registered(Reader& reader, const StatisticRange& range)
{
    // The students table is filtered by class only, because dated is false.
    QList<StatisticShapes::Student> students;
    QVariantList values;
    const Outcome read = reader.Each(
        QStringLiteral("select [班级], [学号], [姓名] from %1%2")
            .arg(SqlName::Known(kStudents).InStatement(), Where(range, values, false)),
        values, [&](const DbRecordset& records) {
            // Class and student number are read through Whole and become integers.
            students << StatisticShapes::Student {Whole(records, 0), Whole(records, 1), records.GetText(2)};
        });
    if (!read)
        return Failure {read.Error()};
    return students;
}

// The kind's records of the range counted per student and the value of key (an expression).
Result<QList<StatisticShapes::StudentCount>> CountsPerStudent(Reader& reader, const RecordKind& kind,
                                                              const StatisticRange& range, const QString& key)
{
    // Groups by class, student number and the fourth selected column, which is key. max picks one
    // name when a student's records carry different names, and a null key becomes an empty string.
    QList<StatisticShapes::StudentCount> counts;
    QVariantList values;
    const Outcome read = reader.Each(
        QStringLiteral("select [班级], [学号], max([姓名]), %1, count(*) from %2%3 group by [班级], [学号], 4")
            .arg(key, SqlName::Known(kind.name).InStatement(), Where(range, values)),
        values, [&](const DbRecordset& records) {
            counts << StatisticShapes::StudentCount {{Whole(records, 0), Whole(records, 1), records.GetText(2)},
                                                     records.IsNull(3) ? QString() : records.GetText(3),
                                                     Whole(records, 4)};
        });
    if (!read)
        return Failure {read.Error()};
    return counts;
}

// The funds' sums in 分 per direction of the range, per month when byMonth.
Result<QList<StatisticShapes::FundSum>> FundSums(Reader& reader, const StatisticRange& range, bool byMonth)
{
    // Without byMonth the first column is the constant '', so grouping is by direction alone and
    // MonthStart('') gives an invalid date. Amounts become 分 before summing, so 0.1 and 0.2 add up
    // to exactly 30.
    QList<StatisticShapes::FundSum> sums;
    QVariantList values;
    const Outcome read = reader.Each(
        QStringLiteral("select %1, [收支], sum(%2) from %3%4 group by 1, 2")
            .arg(byMonth ? kMonthOf : QStringLiteral("''"), kCentsOf, SqlName::Known(kFunds).InStatement(),
                 Where(range, values)),
        values, [&](const DbRecordset& records) {
            sums << StatisticShapes::FundSum {MonthStart(records.GetText(0)), records.GetText(1), Whole(records, 2)};
        });
    if (!read)
        return Failure {read.Error()};
    return sums;
}

// The funds' balance in 分 up to and including the day (of every record for an invalid day).
Result<qint64> Balance(Reader& reader, std::optional<int> classNumber, const QDate& day)
{
    // The range has no start, so the sum covers every record up to and including day. An invalid
    // day leaves the end open as well.
    StatisticRange range;
    range.classNumber = classNumber;
    range.to = day;
    const Result<QList<StatisticShapes::FundSum>> sums = FundSums(reader, range, false);
    if (!sums)
        return Failure {sums.Error()};
    return StatisticShapes::Balance(*sums);
}

} // namespace

EmbeddedStatisticsStore::EmbeddedStatisticsStore(QString databasePath)
    : m_databasePath(std::move(databasePath))
{
}

// The kind must have class, student number, name and status columns. The registered students and
// the per-student status counts are read on one Reader and combined by StatisticShapes.
Result<StatisticTable> EmbeddedStatisticsStore::StatusCountsByStudent(const QString& kindName,
                                                                      const StatisticRange& range)
{
    const Result<const RecordKind*> kind = StatisticShapes::KindWith(
        kindName, {QStringLiteral("班级"), QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("状态")});
    if (!kind)
        return Failure {kind.Error()};
    Reader reader(m_databasePath);
    const Result<QList<StatisticShapes::Student>> registered = Registered(reader, range);
    if (!registered)
        return Failure {registered.Error()};
    const Result<QList<StatisticShapes::StudentCount>> counts
        = CountsPerStudent(reader, **kind, range, QStringLiteral("[状态]"));
    if (!counts)
        return Failure {counts.Error()};
    return StatisticShapes::StatusCountsByStudent(**kind, *registered, *counts);
}

Result<StatisticTable> EmbeddedStatisticsStore::StatusCountsByMonth(const QString& kindName,
                                                                    const StatisticRange& range)
{
    const Result<const RecordKind*> kind
        = StatisticShapes::KindWith(kindName, {QStringLiteral("班级"), QStringLiteral("日期"), QStringLiteral("状态")});
    if (!kind)
        return Failure {kind.Error()};
    Reader reader(m_databasePath);
    // Months come first and can be needed to fill open ends of the range. The counts per month and
    // status follow, with a null status read as an empty string.
    const Result<QList<QDate>> months = Months(reader, **kind, range);
    if (!months)
        return Failure {months.Error()};
    QList<StatisticShapes::MonthCount> counts;
    QVariantList values;
    const Outcome read
        = reader.Each(QStringLiteral("select %1, [状态], count(*) from %2%3 group by 1, 2")
                          .arg(kMonthOf, SqlName::Known((*kind)->name).InStatement(), Where(range, values)),
                      values, [&](const DbRecordset& records) {
                          counts << StatisticShapes::MonthCount {MonthStart(records.GetText(0)),
                                                                 records.IsNull(1) ? QString() : records.GetText(1),
                                                                 Whole(records, 2)};
                      });
    if (!read)
        return Failure {read.Error()};
    return StatisticShapes::StatusCountsByMonth(**kind, *months, counts);
}

Result<StatisticTable> EmbeddedStatisticsStore::RecordsByDay(const QString& kindName, const StatisticRange& range)
{
    const Result<const RecordKind*> kind
        = StatisticShapes::KindWith(kindName, {QStringLiteral("班级"), QStringLiteral("日期")});
    if (!kind)
        return Failure {kind.Error()};
    Reader reader(m_databasePath);
    // Undated records are excluded rather than forming a null group. The yyyy-MM-dd text sorts in
    // calendar order, so the rows come out by day.
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("日期"), QStringLiteral("人次")};
    table.labelColumns = 1;
    QVariantList values;
    const Outcome read
        = reader.Each(QStringLiteral("select substr([日期], 1, 10), count(*) from %1%2 group by 1 order by 1")
                          .arg(SqlName::Known((*kind)->name).InStatement(),
                               Where(range, values, true, {QStringLiteral("[日期] is not null")})),
                      values, [&](const DbRecordset& records) {
                          table.rows << QVariantList {DayOf(records.GetText(0)), Whole(records, 1)};
                      });
    if (!read)
        return Failure {read.Error()};
    return table;
}

Result<StatisticTable> EmbeddedStatisticsStore::RecordsByStudentAndMonth(const QString& kindName,
                                                                         const StatisticRange& range)
{
    const Result<const RecordKind*> kind = StatisticShapes::KindWith(
        kindName, {QStringLiteral("班级"), QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("日期")});
    if (!kind)
        return Failure {kind.Error()};
    Reader reader(m_databasePath);
    const Result<QList<QDate>> months = Months(reader, **kind, range);
    if (!months)
        return Failure {months.Error()};
    const Result<QList<StatisticShapes::Student>> registered = Registered(reader, range);
    if (!registered)
        return Failure {registered.Error()};
    // Using the month expression as key gives each student one count per month.
    const Result<QList<StatisticShapes::StudentCount>> counts = CountsPerStudent(reader, **kind, range, kMonthOf);
    if (!counts)
        return Failure {counts.Error()};
    return StatisticShapes::RecordsByStudentAndMonth(*months, *registered, *counts);
}

Result<StatisticTable> EmbeddedStatisticsStore::FundLedger(const StatisticRange& range)
{
    Reader reader(m_databasePath);
    qint64 opening = 0;
    // The opening balance covers everything through the day before from. Example: from 2015-03-01
    // sums records up to 2015-02-28. Without from, the ledger starts at 0.
    if (range.from.isValid()) {
        const Result<qint64> balance = Balance(reader, range.classNumber, range.from.addDays(-1));
        if (!balance)
            return Failure {balance.Error()};
        opening = *balance;
    }
    QList<StatisticShapes::FundEntry> entries;
    QVariantList values;
    // Entries are ordered by date, and records on the same date keep row id order.
    const Outcome read = reader.Each(
        QStringLiteral("select [日期], [班级], [收支], %1, [原因] from %2%3 order by [日期], _rowid_")
            .arg(kCentsOf, SqlName::Known(kFunds).InStatement(), Where(range, values)),
        values, [&](const DbRecordset& records) {
            entries << StatisticShapes::FundEntry {records.GetDate(0).date(), Whole(records, 1), records.GetText(2),
                                                   Whole(records, 3), records.GetText(4)};
        });
    if (!read)
        return Failure {read.Error()};
    return StatisticShapes::FundLedger(range, opening, entries);
}

Result<StatisticTable> EmbeddedStatisticsStore::FundByMonth(const StatisticRange& range)
{
    Reader reader(m_databasePath);
    // The months give the first month of the table, whose previous day bounds the opening balance.
    // Example: a first month of 2015-03-01 takes the balance through 2015-02-28. No months leave
    // the opening at 0.
    const Result<QList<QDate>> months = Months(reader, *FindRecordKind(kFunds), range);
    if (!months)
        return Failure {months.Error()};
    qint64 opening = 0;
    if (!months->isEmpty()) {
        const Result<qint64> balance = Balance(reader, range.classNumber, months->front().addDays(-1));
        if (!balance)
            return Failure {balance.Error()};
        opening = *balance;
    }
    const Result<QList<StatisticShapes::FundSum>> sums = FundSums(reader, range, true);
    if (!sums)
        return Failure {sums.Error()};
    return StatisticShapes::FundByMonth(*months, opening, *sums);
}

Result<qint64> EmbeddedStatisticsStore::FundBalance(std::optional<int> classNumber, const QDate& day)
{
    Reader reader(m_databasePath);
    return Balance(reader, classNumber, day);
}

Result<StatisticTable> EmbeddedStatisticsStore::DutyWeek(std::optional<int> classNumber)
{
    Reader reader(m_databasePath);
    // Only the class filter applies, since the duty table is read undated. Each weekday's entries
    // are joined by "、" as name with the task in parentheses; a null task gives empty parentheses.
    // The subquery feeds rows in row id order.
    StatisticRange range;
    range.classNumber = classNumber;
    QVariantList values;
    QList<StatisticShapes::DutyDay> days;
    const Outcome read = reader.Each(
        QStringLiteral("select [星期], group_concat([姓名] || '（' || coalesce([任务], '') || '）', '、'), count(*) "
                       "from (select * from %1%2 order by _rowid_) group by 1")
            .arg(SqlName::Known(kDuty).InStatement(), Where(range, values, false)),
        values, [&](const DbRecordset& records) {
            days << StatisticShapes::DutyDay {records.GetText(0), records.GetText(1), Whole(records, 2)};
        });
    if (!read)
        return Failure {read.Error()};
    return StatisticShapes::DutyWeek(days);
}

Result<StatisticTable> EmbeddedStatisticsStore::DutyLogByWeekday(const StatisticRange& range)
{
    Reader reader(m_databasePath);
    // Undated entries are left out. The day text is parsed by DayOf, and entries keep row id order
    // for StatisticShapes.
    QList<StatisticShapes::DutyEntry> entries;
    QVariantList values;
    const Outcome read
        = reader.Each(QStringLiteral("select substr([日期], 1, 10), [姓名] from %1%2 order by _rowid_")
                          .arg(SqlName::Known(kDutyLog).InStatement(),
                               Where(range, values, true, {QStringLiteral("[日期] is not null")})),
                      values, [&](const DbRecordset& records) {
                          entries << StatisticShapes::DutyEntry {DayOf(records.GetText(0)), records.GetText(1)};
                      });
    if (!read)
        return Failure {read.Error()};
    return StatisticShapes::DutyLogByWeekday(entries);
}

Result<StatisticTable> EmbeddedStatisticsStore::RecordsOn(const QString& kindName, const QDate& day,
                                                          const QStringList& columns, std::optional<int> classNumber)
{
    const Result<const RecordKind*> kind = StatisticShapes::KindWith(
        kindName, QStringList {QStringLiteral("班级"), QStringLiteral("姓名"), QStringLiteral("日期")} + columns);
    if (!kind)
        return Failure {kind.Error()};
    // Setting from and to to the same day makes Where keep day <= 日期 < day + 1, which is the whole
    // day. The requested columns pass KindWith before they are named in the statement.
    StatisticRange range;
    range.classNumber = classNumber;
    range.from = day;
    range.to = day;
    QStringList selected {QStringLiteral("[班级]"), QStringLiteral("[姓名]")};
    for (const QString& column : columns)
        selected << SqlName::Known(column).InStatement();
    Reader reader(m_databasePath);
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("班级"), QStringLiteral("姓名")} + columns;
    // Every column is a label column, because the table lists records rather than counts.
    table.labelColumns = static_cast<int>(table.columns.size());
    QVariantList values;
    const Outcome read = reader.Each(QStringLiteral("select %1 from %2%3 order by _rowid_")
                                         .arg(selected.join(QStringLiteral(", ")),
                                              SqlName::Known((*kind)->name).InStatement(), Where(range, values)),
                                     values, [&](const DbRecordset& records) {
                                         // The class comes back as an integer; the name and the
                                         // requested columns are read as text.
                                         QVariantList row {Whole(records, 0)};
                                         for (int field = 1; field < records.FieldCount(); ++field)
                                             row << records.GetText(field);
                                         table.rows << row;
                                     });
    if (!read)
        return Failure {read.Error()};
    return table;
}

Result<StatisticTable> EmbeddedStatisticsStore::RecordsPerKind(const StatisticRange& range)
{
    Reader reader(m_databasePath);
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("种类"), QStringLiteral("记录数")};
    table.labelColumns = 1;
    // Kinds without both a 日期 and a 班级 column are skipped, because Where may add conditions on
    // both. Each kind gets a fresh values list, and its count comes from the single row of
    // count(*).
    for (const RecordKind& kind : RecordKinds()) {
        if (!kind.FindColumn(QStringLiteral("日期")) || !kind.FindColumn(QStringLiteral("班级")))
            continue;
        QVariantList values;
        qint64 count = 0;
        const Outcome read = reader.Each(QStringLiteral("select count(*) from %1%2")
                                             .arg(SqlName::Known(kind.name).InStatement(), Where(range, values)),
                                         values, [&](const DbRecordset& records) { count = Whole(records, 0); });
        if (!read)
            return Failure {read.Error()};
        table.rows << QVariantList {kind.name, count};
    }
    return table;
}
