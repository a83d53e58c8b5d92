#include "EmbeddedStatisticsStore.h"

#include "DbRecordset.h"
#include "DbSession.h"
#include "RecordKinds.h"
#include "SqlName.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

const QString kStudents = QStringLiteral("学生信息");
const QString kFunds = QStringLiteral("收支明细");
const QString kDuty = QStringLiteral("值日卫生");
const QString kDutyLog = QStringLiteral("值班记录");
const QString kTotal = QStringLiteral("合计");
const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");
// A record whose 状态 was left empty.
const QString kNoStatus = QStringLiteral("未填");

// The kind, which must have every one of the columns.
Result<const RecordKind*> KindWith(const QString& name, const QStringList& columns)
{
    const RecordKind* kind = FindRecordKind(name);
    if (!kind)
        return Failure {QStringLiteral("没有“%1”这种记录").arg(name)};
    for (const QString& column : columns) {
        if (!kind->FindColumn(column))
            return Failure {QStringLiteral("“%1”没有“%2”这一列，不能这样统计").arg(name, column)};
    }
    return kind;
}

// "where [班级] = ? and [日期] >= ? and [日期] < ?" for the range, with its values appended.
QString Where(const StatisticRange& range, QVariantList& values, bool dated = true, const QStringList& more = {})
{
    QStringList conditions = more;
    if (range.classNumber) {
        conditions << QStringLiteral("[班级] = ?");
        values << *range.classNumber;
    }
    if (dated && range.from.isValid()) {
        conditions << QStringLiteral("[日期] >= ?");
        values << range.from;
    }
    if (dated && range.to.isValid()) {
        // The day after: a stored date with a time of day on the last day is still inside.
        conditions << QStringLiteral("[日期] < ?");
        values << range.to.addDays(1);
    }
    if (conditions.isEmpty())
        return {};
    return QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

// The month of a stored date ("2015-03-07 ..." -> "2015-03"), as the engine groups by it.
const QString kMonthOf = QStringLiteral("substr([日期], 1, 7)");
// An amount in whole 分, so that sums are exact.
const QString kCentsOf = QStringLiteral("cast(round([金额] * 100) as integer)");

QDate MonthStart(const QString& month)
{
    return QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
}

QString MonthKey(const QDate& month)
{
    return month.toString(QStringLiteral("yyyy-MM"));
}

QString MonthLabel(const QDate& month)
{
    return QStringLiteral("%1年%2月").arg(month.year()).arg(month.month());
}

qint64 Whole(const DbRecordset& records, int field)
{
    return static_cast<qint64>(std::llround(records.GetDouble(field)));
}

// 星期一 to 星期日: Monday first, as a school week runs.
QStringList WeekdayNames()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QStringList names;
    for (int day = 1; day <= 7; ++day)
        names << chinese.dayName(day, QLocale::LongFormat);
    return names;
}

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
        if (!m_session.IsOpen())
            return Failure {QStringLiteral("记录数据库无法打开：%1").arg(m_session.Opened().Error())};
        DbRecordset records;
        if (const Outcome queried = m_session.Query(records, statement, values); !queried)
            return Failure {QStringLiteral("记录数据库拒绝了统计：%1").arg(queried.Error())};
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

// The months from the range's first to its last; an open end is the month of the first or last
// record.
Result<QList<QDate>> Months(Reader& reader, const RecordKind& kind, const StatisticRange& range)
{
    QDate first = range.from.isValid() ? QDate(range.from.year(), range.from.month(), 1) : QDate();
    QDate last = range.to.isValid() ? QDate(range.to.year(), range.to.month(), 1) : QDate();
    if (!first.isValid() || !last.isValid()) {
        QVariantList values;
        const Outcome read
            = reader.Each(QStringLiteral("select min(%1), max(%1) from %2%3")
                              .arg(kMonthOf, SqlName::Known(kind.name).InStatement(), Where(range, values)),
                          values, [&](const DbRecordset& records) {
                              if (!first.isValid())
                                  first = MonthStart(records.GetText(0));
                              if (!last.isValid())
                                  last = MonthStart(records.GetText(1));
                          });
        if (!read)
            return Failure {read.Error()};
    }
    QList<QDate> months;
    for (QDate month = first; month.isValid() && last.isValid() && month <= last; month = month.addMonths(1))
        months << month;
    return months;
}

// The values of the kind's 状态 its entry form offers, in its order.
QStringList OfferedStatuses(const RecordKind& kind)
{
    for (const FormInput& input : kind.entryForm.inputs) {
        if (input.column == u"状态")
            return input.items;
    }
    return {};
}

QStringList WithOthers(QStringList offered, QStringList found)
{
    found.sort();
    for (const QString& status : found) {
        if (!offered.contains(status))
            offered << status;
    }
    return offered;
}

// A table's figures summed into a 合计 row below them, from column first on.
void AddTotalRow(StatisticTable& table, int first)
{
    QVariantList total;
    total << kTotal;
    for (int column = 1; column < first; ++column)
        total << QString();
    for (int column = first; column < table.columns.size(); ++column) {
        qint64 sum = 0;
        for (const QVariantList& row : table.rows)
            sum += row.value(column).toLongLong();
        total << sum;
    }
    table.rows << total;
    table.hasTotalRow = true;
}

// Students by 班级 and 学号, with their name and counts per key (a status or a month).
struct StudentCounts
{
    QString name;
    QHash<QString, qint64> counts;
};
using Students = std::map<std::pair<qint64, qint64>, StudentCounts>;

// Every registered student of the class filter, with no counts yet.
Outcome AddRegistered(Reader& reader, const StatisticRange& range, Students& students)
{
    QVariantList values;
    return reader.Each(QStringLiteral("select [班级], [学号], [姓名] from %1%2")
                           .arg(SqlName::Known(kStudents).InStatement(), Where(range, values, false)),
                       values, [&](const DbRecordset& records) {
                           students[{Whole(records, 0), Whole(records, 1)}].name = records.GetText(2);
                       });
}

StatisticTable StudentTable(const Students& students, const QStringList& keys, const QStringList& labels)
{
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("班级"), QStringLiteral("学号"), QStringLiteral("姓名")} + labels
        + QStringList {kTotal};
    table.labelColumns = 3;
    for (const auto& [student, entry] : students) {
        QVariantList row {student.first, student.second, entry.name};
        qint64 total = 0;
        for (const QString& key : keys) {
            const qint64 count = entry.counts.value(key);
            row << count;
            total += count;
        }
        row << total;
        table.rows << row;
    }
    AddTotalRow(table, 3);
    return table;
}

// The funds' balance in 分 up to and including the day (of every record for an invalid day).
Result<qint64> Balance(Reader& reader, std::optional<int> classNumber, const QDate& day)
{
    StatisticRange range;
    range.classNumber = classNumber;
    range.to = day;
    qint64 balance = 0;
    QVariantList values;
    const Outcome read = reader.Each(QStringLiteral("select [收支], sum(%1) from %2%3 group by 1")
                                         .arg(kCentsOf, SqlName::Known(kFunds).InStatement(), Where(range, values)),
                                     values, [&](const DbRecordset& records) {
                                         if (records.GetText(0) == kIncome)
                                             balance += Whole(records, 1);
                                         else if (records.GetText(0) == kExpense)
                                             balance -= Whole(records, 1);
                                     });
    if (!read)
        return Failure {read.Error()};
    return balance;
}

} // namespace

EmbeddedStatisticsStore::EmbeddedStatisticsStore(QString databasePath)
    : m_databasePath(std::move(databasePath))
{
}

Result<StatisticTable> EmbeddedStatisticsStore::StatusCountsByStudent(const QString& kindName,
                                                                      const StatisticRange& range)
{
    const Result<const RecordKind*> kind = KindWith(
        kindName, {QStringLiteral("班级"), QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("状态")});
    if (!kind)
        return Failure {kind.Error()};
    Reader reader(m_databasePath);
    Students students;
    if (const Outcome read = AddRegistered(reader, range, students); !read)
        return Failure {read.Error()};
    QStringList found;
    QVariantList values;
    const Outcome read = reader.Each(
        QStringLiteral("select [班级], [学号], max([姓名]), [状态], count(*) from %1%2 group by [班级], [学号], [状态]")
            .arg(SqlName::Known((*kind)->name).InStatement(), Where(range, values)),
        values, [&](const DbRecordset& records) {
            StudentCounts& student = students[{Whole(records, 0), Whole(records, 1)}];
            if (student.name.isEmpty())
                student.name = records.GetText(2);
            const QString status = records.IsNull(3) || records.GetText(3).isEmpty() ? kNoStatus : records.GetText(3);
            student.counts[status] += Whole(records, 4);
            if (!found.contains(status))
                found << status;
        });
    if (!read)
        return Failure {read.Error()};
    const QStringList statuses = WithOthers(OfferedStatuses(**kind), found);
    return StudentTable(students, statuses, statuses);
}

Result<StatisticTable> EmbeddedStatisticsStore::StatusCountsByMonth(const QString& kindName,
                                                                    const StatisticRange& range)
{
    const Result<const RecordKind*> kind
        = KindWith(kindName, {QStringLiteral("班级"), QStringLiteral("日期"), QStringLiteral("状态")});
    if (!kind)
        return Failure {kind.Error()};
    Reader reader(m_databasePath);
    const Result<QList<QDate>> months = Months(reader, **kind, range);
    if (!months)
        return Failure {months.Error()};
    QHash<QString, QHash<QString, qint64>> counts; // month, status
    QStringList found;
    QVariantList values;
    const Outcome read
        = reader.Each(QStringLiteral("select %1, [状态], count(*) from %2%3 group by 1, 2")
                          .arg(kMonthOf, SqlName::Known((*kind)->name).InStatement(), Where(range, values)),
                      values, [&](const DbRecordset& records) {
                          const QString status
                              = records.IsNull(1) || records.GetText(1).isEmpty() ? kNoStatus : records.GetText(1);
                          counts[records.GetText(0)][status] += Whole(records, 2);
                          if (!found.contains(status))
                              found << status;
                      });
    if (!read)
        return Failure {read.Error()};
    const QStringList statuses = WithOthers(OfferedStatuses(**kind), found);
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("月份")} + statuses + QStringList {kTotal};
    table.labelColumns = 1;
    for (const QDate& month : *months) {
        QVariantList row {MonthLabel(month)};
        qint64 total = 0;
        for (const QString& status : statuses) {
            const qint64 count = counts.value(MonthKey(month)).value(status);
            row << count;
            total += count;
        }
        row << total;
        table.rows << row;
    }
    AddTotalRow(table, 1);
    return table;
}

Result<StatisticTable> EmbeddedStatisticsStore::RecordsByDay(const QString& kindName, const StatisticRange& range)
{
    const Result<const RecordKind*> kind = KindWith(kindName, {QStringLiteral("班级"), QStringLiteral("日期")});
    if (!kind)
        return Failure {kind.Error()};
    Reader reader(m_databasePath);
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("日期"), QStringLiteral("人次")};
    table.labelColumns = 1;
    QVariantList values;
    const Outcome read
        = reader.Each(QStringLiteral("select substr([日期], 1, 10), count(*) from %1%2 group by 1 order by 1")
                          .arg(SqlName::Known((*kind)->name).InStatement(),
                               Where(range, values, true, {QStringLiteral("[日期] is not null")})),
                      values, [&](const DbRecordset& records) {
                          table.rows << QVariantList {
                              QDate::fromString(records.GetText(0), QStringLiteral("yyyy-MM-dd")), Whole(records, 1)};
                      });
    if (!read)
        return Failure {read.Error()};
    return table;
}

Result<StatisticTable> EmbeddedStatisticsStore::RecordsByStudentAndMonth(const QString& kindName,
                                                                         const StatisticRange& range)
{
    const Result<const RecordKind*> kind = KindWith(
        kindName, {QStringLiteral("班级"), QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("日期")});
    if (!kind)
        return Failure {kind.Error()};
    Reader reader(m_databasePath);
    const Result<QList<QDate>> months = Months(reader, **kind, range);
    if (!months)
        return Failure {months.Error()};
    Students students;
    if (const Outcome read = AddRegistered(reader, range, students); !read)
        return Failure {read.Error()};
    QVariantList values;
    const Outcome read = reader.Each(
        QStringLiteral("select [班级], [学号], max([姓名]), %1, count(*) from %2%3 group by [班级], [学号], 4")
            .arg(kMonthOf, SqlName::Known((*kind)->name).InStatement(), Where(range, values)),
        values, [&](const DbRecordset& records) {
            StudentCounts& student = students[{Whole(records, 0), Whole(records, 1)}];
            if (student.name.isEmpty())
                student.name = records.GetText(2);
            student.counts[records.GetText(3)] += Whole(records, 4);
        });
    if (!read)
        return Failure {read.Error()};
    QStringList keys, labels;
    for (const QDate& month : *months) {
        keys << MonthKey(month);
        labels << MonthLabel(month);
    }
    return StudentTable(students, keys, labels);
}

Result<StatisticTable> EmbeddedStatisticsStore::FundLedger(const StatisticRange& range)
{
    Reader reader(m_databasePath);
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("日期"), QStringLiteral("班级"), QStringLiteral("收支"),
                                 QStringLiteral("金额"), QStringLiteral("原因"), QStringLiteral("余额")};
    table.labelColumns = 1;
    table.amountColumns = {3, 5};
    qint64 balance = 0;
    if (range.from.isValid()) {
        const Result<qint64> opening = Balance(reader, range.classNumber, range.from.addDays(-1));
        if (!opening)
            return Failure {opening.Error()};
        balance = *opening;
        if (balance != 0) {
            table.rows << QVariantList {range.from,
                                        range.classNumber ? QVariant(*range.classNumber) : QVariant(),
                                        QStringLiteral("承前"),
                                        balance,
                                        QStringLiteral("上期结余"),
                                        balance};
        }
    }
    QVariantList values;
    const Outcome read = reader.Each(
        QStringLiteral("select [日期], [班级], [收支], %1, [原因] from %2%3 order by [日期], _rowid_")
            .arg(kCentsOf, SqlName::Known(kFunds).InStatement(), Where(range, values)),
        values, [&](const DbRecordset& records) {
            const QString direction = records.GetText(2);
            const qint64 cents = Whole(records, 3);
            if (direction == kIncome)
                balance += cents;
            else if (direction == kExpense)
                balance -= cents;
            table.rows << QVariantList {
                records.GetDate(0).date(), Whole(records, 1), direction, cents, records.GetText(4), balance};
        });
    if (!read)
        return Failure {read.Error()};
    return table;
}

Result<StatisticTable> EmbeddedStatisticsStore::FundByMonth(const StatisticRange& range)
{
    Reader reader(m_databasePath);
    const Result<QList<QDate>> months = Months(reader, *FindRecordKind(kFunds), range);
    if (!months)
        return Failure {months.Error()};
    qint64 balance = 0;
    if (!months->isEmpty()) {
        const Result<qint64> opening = Balance(reader, range.classNumber, months->front().addDays(-1));
        if (!opening)
            return Failure {opening.Error()};
        balance = *opening;
    }
    QHash<QString, std::pair<qint64, qint64>> sums; // month: income, expense
    QVariantList values;
    const Outcome read
        = reader.Each(QStringLiteral("select %1, [收支], sum(%2) from %3%4 group by 1, 2")
                          .arg(kMonthOf, kCentsOf, SqlName::Known(kFunds).InStatement(), Where(range, values)),
                      values, [&](const DbRecordset& records) {
                          auto& [income, expense] = sums[records.GetText(0)];
                          if (records.GetText(1) == kIncome)
                              income += Whole(records, 2);
                          else if (records.GetText(1) == kExpense)
                              expense += Whole(records, 2);
                      });
    if (!read)
        return Failure {read.Error()};
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("月份"), kIncome, kExpense, QStringLiteral("余额")};
    table.labelColumns = 1;
    table.amountColumns = {1, 2, 3};
    for (const QDate& month : *months) {
        const auto [income, expense] = sums.value(MonthKey(month));
        balance += income - expense;
        table.rows << QVariantList {MonthLabel(month), income, expense, balance};
    }
    return table;
}

Result<qint64> EmbeddedStatisticsStore::FundBalance(std::optional<int> classNumber, const QDate& day)
{
    Reader reader(m_databasePath);
    return Balance(reader, classNumber, day);
}

Result<StatisticTable> EmbeddedStatisticsStore::DutyWeek(std::optional<int> classNumber)
{
    Reader reader(m_databasePath);
    StatisticRange range;
    range.classNumber = classNumber;
    QVariantList values;
    QHash<QString, std::pair<QString, qint64>> days; // 星期: who, how many
    const Outcome read = reader.Each(
        QStringLiteral("select [星期], group_concat([姓名] || '（' || coalesce([任务], '') || '）', '、'), count(*) "
                       "from (select * from %1%2 order by _rowid_) group by 1")
            .arg(SqlName::Known(kDuty).InStatement(), Where(range, values, false)),
        values, [&](const DbRecordset& records) {
            days[records.GetText(0)] = {records.GetText(1), Whole(records, 2)};
        });
    if (!read)
        return Failure {read.Error()};
    QStringList order = WeekdayNames();
    QStringList others = days.keys();
    others.sort();
    for (const QString& day : others) {
        if (!order.contains(day))
            order << day;
    }
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("星期"), QStringLiteral("值日学生（任务）"), QStringLiteral("人数")};
    table.labelColumns = 2;
    for (const QString& day : order) {
        if (days.contains(day))
            table.rows << QVariantList {day, days[day].first, days[day].second};
    }
    return table;
}

Result<StatisticTable> EmbeddedStatisticsStore::DutyLogByWeekday(const StatisticRange& range)
{
    Reader reader(m_databasePath);
    // Per weekday (1 = Monday): each student in the order first on duty, with how often.
    std::map<int, QList<std::pair<QString, qint64>>> days;
    QVariantList values;
    const Outcome read
        = reader.Each(QStringLiteral("select substr([日期], 1, 10), [姓名] from %1%2 order by _rowid_")
                          .arg(SqlName::Known(kDutyLog).InStatement(),
                               Where(range, values, true, {QStringLiteral("[日期] is not null")})),
                      values, [&](const DbRecordset& records) {
                          const QDate day = QDate::fromString(records.GetText(0), QStringLiteral("yyyy-MM-dd"));
                          if (!day.isValid())
                              return; // the engine keeps only dates in a DATE column: nothing else can be counted
                          QList<std::pair<QString, qint64>>& students = days[day.dayOfWeek()];
                          const QString name = records.GetText(1);
                          const auto same = std::find_if(students.begin(), students.end(),
                                                         [&](const auto& student) { return student.first == name; });
                          if (same == students.end())
                              students.append({name, 1});
                          else
                              ++same->second;
                      });
    if (!read)
        return Failure {read.Error()};
    const QStringList weekdays = WeekdayNames();
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("星期"), QStringLiteral("值班学生"), QStringLiteral("人次")};
    table.labelColumns = 2;
    for (const auto& [weekday, students] : days) {
        QStringList names;
        qint64 times = 0;
        for (const auto& [name, count] : students) {
            names << (count > 1 ? QStringLiteral("%1（%2次）").arg(name).arg(count) : name);
            times += count;
        }
        table.rows << QVariantList {weekdays.at(weekday - 1), names.join(QStringLiteral("、")), times};
    }
    return table;
}

Result<StatisticTable> EmbeddedStatisticsStore::RecordsOn(const QString& kindName, const QDate& day,
                                                          const QStringList& columns, std::optional<int> classNumber)
{
    const Result<const RecordKind*> kind = KindWith(
        kindName, QStringList {QStringLiteral("班级"), QStringLiteral("姓名"), QStringLiteral("日期")} + columns);
    if (!kind)
        return Failure {kind.Error()};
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
    table.labelColumns = static_cast<int>(table.columns.size());
    QVariantList values;
    const Outcome read = reader.Each(QStringLiteral("select %1 from %2%3 order by _rowid_")
                                         .arg(selected.join(QStringLiteral(", ")),
                                              SqlName::Known((*kind)->name).InStatement(), Where(range, values)),
                                     values, [&](const DbRecordset& records) {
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
