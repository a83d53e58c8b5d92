/*
 * Turns the plain, already grouped rows an engine answers into the StatisticTable of each
 * statistic: it orders rows, labels months and weekdays, fills in students and months without
 * records, and appends 合计 columns and rows. Months gives the list of months that the by-month
 * builders walk, so a month without records still gets a row, and its result should be passed to
 * them. Statuses fixes the column order of status counts. StudentTable is shared by both
 * per-student statistics and keys its rows by 班级 and 学号.
 */
#include "StatisticShapes.h"

#include "RecordKinds.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <map>

namespace StatisticShapes {

namespace {

// Used both as a column header and as the first cell of a total row; direction texts are compared
// to kIncome and kExpense exactly, so any other direction counts as neither.
const QString kTotal = QStringLiteral("合计");
const QString kIncome = QStringLiteral("收入");
const QString kExpense = QStringLiteral("支出");

QString MonthLabel(const QDate& month)
{
    // The label shown for a month, e.g. 2015-03-01 gives "2015年3月" with the month unpadded, unlike
    // MonthKey's "2015-03".
    return QStringLiteral("%1年%2月").arg(month.year()).arg(month.month());
}

// 星期一 to 星期日: Monday first, as a school week runs.
QStringList WeekdayNames()
{
    // dayName takes 1 for Monday through 7 for Sunday, the same numbering as QDate::dayOfWeek,
    // which is why DutyLogByWeekday can index this list with weekday - 1.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QStringList names;
    for (int day = 1; day <= 7; ++day)
        names << chinese.dayName(day, QLocale::LongFormat);
    return names;
}

// The values of the kind's 状态 its entry form offers, in its order, then the others found, sorted.
QStringList Statuses(const RecordKind& kind, QStringList found)
{
    // With several 状态 inputs the last one's items win; with none the list starts empty and only
    // found values appear, sorted.
    QStringList statuses;
    for (const FormInput& input : kind.entryForm.inputs) {
        if (input.column == u"状态")
            statuses = input.items;
    }
    // found is taken by value, so removing duplicates and sorting leave the caller's list alone.
    // Example: the form offers 出勤, 迟到 and found holds 早退, 迟到, 早退, giving 出勤, 迟到, 早退.
    found.removeDuplicates();
    found.sort();
    for (const QString& status : found) {
        if (!statuses.contains(status))
            statuses << status;
    }
    return statuses;
}

// A table's figures summed into a 合计 row below them, from column first on.
void AddTotalRow(StatisticTable& table, int first)
{
    QVariantList total;
    // The first cell says 合计 and each remaining label column gets an empty text; with first 3 the
    // row begins 合计, "", "".
    total << kTotal;
    for (int column = 1; column < first; ++column)
        total << QString();
    // Sums every row already present, so it must run once, before any other total row is added; a
    // cell that is not a number adds 0.
    for (int column = first; column < table.columns.size(); ++column) {
        qint64 sum = 0;
        for (const QVariantList& row : table.rows)
            sum += row.value(column).toLongLong();
        total << sum;
    }
    table.rows << total;
    table.hasTotalRow = true;
}

// Per key, its count and a 合计 of them at the end.
QVariantList CountsWithTotal(const QStringList& keys, const QHash<QString, qint64>& counts)
{
    QVariantList figures;
    qint64 total = 0;
    // A key without a count adds 0, since QHash::value falls back to 0; the sum appended last
    // fills the 合计 column.
    for (const QString& key : keys) {
        const qint64 count = counts.value(key);
        figures << count;
        total += count;
    }
    figures << total;
    return figures;
}

// Every registered student and every student with counts, by 班级 and 学号, with a column per
// key and a 合计 column and row.
StatisticTable StudentTable(const QList<Student>& registered, const QList<StudentCount>& counts,
                            const QStringList& keys, const QStringList& labels)
{
    struct Entry
    {
        QString name;
        QHash<QString, qint64> counts;
    };
    // The std::map keeps rows sorted by 班级 and then 学号. Registered students go in first so that
    // every one has a row even without counts.
    std::map<std::pair<qint64, qint64>, Entry> students;
    for (const Student& student : registered)
        students[{student.classNumber, student.number}].name = student.name;
    for (const StudentCount& count : counts) {
        Entry& entry = students[{count.student.classNumber, count.student.number}];
        // A name from the register is kept; a student with counts who is not registered, or is
        // registered with an empty name, takes the name from their first count.
        if (entry.name.isEmpty())
            entry.name = count.student.name;
        // Adds rather than assigns, so several counts of one student and key are summed.
        entry.counts[count.key] += count.count;
    }
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("班级"), QStringLiteral("学号"), QStringLiteral("姓名")} + labels
        + QStringList {kTotal};
    table.labelColumns = 3;
    for (const auto& [student, entry] : students)
        table.rows << QVariantList {student.first, student.second, entry.name} + CountsWithTotal(keys, entry.counts);
    // Totals from column 3 on: every key column and the 合计 column.
    AddTotalRow(table, 3);
    return table;
}

QDate FirstOfMonth(const QDate& day)
{
    // An invalid day stays invalid, which makes Months return no months.
    return day.isValid() ? QDate(day.year(), day.month(), 1) : QDate();
}

} // namespace

// Fails with a reason text on an unknown kind, or on the first listed column the kind lacks,
// checked in list order.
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

QString MonthKey(const QDate& month)
{
    // Only the year and month are written, so any day of a month gives the same key, e.g.
    // "2015-03".
    return month.toString(QStringLiteral("yyyy-MM"));
}

QString StatusKey(const QString& status)
{
    return status.isEmpty() ? QStringLiteral("未填") : status;
}

QList<QDate> Months(const StatisticRange& range, const QDate& firstRecord, const QDate& lastRecord)
{
    // An open end falls back to the first or last record. Example: from 2015-03-15, to invalid,
    // lastRecord 2015-05-02 gives 03-01, 04-01 and 05-01. An open end with no records, or from
    // after to, gives no months.
    const QDate first = FirstOfMonth(range.from.isValid() ? range.from : firstRecord);
    const QDate last = FirstOfMonth(range.to.isValid() ? range.to : lastRecord);
    QList<QDate> months;
    for (QDate month = first; month.isValid() && last.isValid() && month <= last; month = month.addMonths(1))
        months << month;
    return months;
}

StatisticTable StatusCountsByStudent(const RecordKind& kind, const QList<Student>& registered,
                                     const QList<StudentCount>& counts)
{
    // A copy, so empty keys can become 未填 without touching the caller's list; found collects the
    // normalized keys for the column order.
    QList<StudentCount> keyed = counts;
    QStringList found;
    for (StudentCount& count : keyed) {
        count.key = StatusKey(count.key);
        found << count.key;
    }
    const QStringList statuses = Statuses(kind, found);
    // The statuses serve both as lookup keys and as column labels.
    return StudentTable(registered, keyed, statuses, statuses);
}

StatisticTable StatusCountsByMonth(const RecordKind& kind, const QList<QDate>& months, const QList<MonthCount>& counts)
{
    // Empty statuses are normalized before summing, so they and any stored 未填 fall into one
    // column.
    QHash<QString, QHash<QString, qint64>> byMonth; // month, status
    QStringList found;
    for (const MonthCount& count : counts) {
        const QString status = StatusKey(count.key);
        byMonth[MonthKey(count.month)][status] += count.count;
        found << status;
    }
    const QStringList statuses = Statuses(kind, found);
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("月份")} + statuses + QStringList {kTotal};
    table.labelColumns = 1;
    // Rows come only from the months list. Counts of a month outside it appear in no row, yet
    // their statuses still become columns.
    for (const QDate& month : months)
        table.rows << QVariantList {MonthLabel(month)} + CountsWithTotal(statuses, byMonth.value(MonthKey(month)));
    AddTotalRow(table, 1);
    return table;
}

StatisticTable RecordsByStudentAndMonth(const QList<QDate>& months, const QList<Student>& registered,
                                        const QList<StudentCount>& counts)
{
    QStringList keys, labels;
    for (const QDate& month : months) {
        keys << MonthKey(month);
        labels << MonthLabel(month);
    }
    // Counts are matched by key text, so a StudentCount's key must be in MonthKey form to land in
    // a column and in the row's 合计.
    return StudentTable(registered, counts, keys, labels);
}

qint64 Balance(const QList<FundSum>& sums)
{
    // The month of each sum is ignored, so sums over any span can be added; directions other than
    // 收入 and 支出 change nothing.
    qint64 balance = 0;
    for (const FundSum& sum : sums) {
        if (sum.direction == kIncome)
            balance += sum.cents;
        else if (sum.direction == kExpense)
            balance -= sum.cents;
    }
    return balance;
}

StatisticTable FundLedger(const StatisticRange& range, qint64 opening, const QList<FundEntry>& entries)
{
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("日期"), QStringLiteral("班级"), QStringLiteral("收支"),
                                 QStringLiteral("金额"), QStringLiteral("原因"), QStringLiteral("余额")};
    table.labelColumns = 1;
    // 金额 and 余额 are amounts in 分, which Figure divides by 100.
    table.amountColumns = {3, 5};
    qint64 balance = opening;
    // The carried-forward row appears only when the range has a start and the opening balance is
    // not zero. Its 金额 and 余额 are both the opening, and its 班级 is empty when all classes are
    // counted.
    if (range.from.isValid() && balance != 0) {
        table.rows << QVariantList {range.from,
                                    range.classNumber ? QVariant(*range.classNumber) : QVariant(),
                                    QStringLiteral("承前"),
                                    balance,
                                    QStringLiteral("上期结余"),
                                    balance};
    }
    for (const FundEntry& entry : entries) {
        // A one-element Balance yields +cents for 收入, -cents for 支出 and 0 otherwise. The running
        // 余额 follows list order, so entries must already be in date order.
        balance += Balance({{QDate(), entry.direction, entry.cents}});
        table.rows << QVariantList {entry.day, entry.classNumber, entry.direction, entry.cents, entry.reason, balance};
    }
    return table;
}

StatisticTable FundByMonth(const QList<QDate>& months, qint64 opening, const QList<FundSum>& sums)
{
    // A month without sums reads as a pair of zeros through value().
    QHash<QString, std::pair<qint64, qint64>> byMonth; // month: income, expense
    for (const FundSum& sum : sums) {
        auto& [income, expense] = byMonth[MonthKey(sum.month)];
        if (sum.direction == kIncome)
            income += sum.cents;
        else if (sum.direction == kExpense)
            expense += sum.cents;
    }
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("月份"), kIncome, kExpense, QStringLiteral("余额")};
    table.labelColumns = 1;
    table.amountColumns = {1, 2, 3};
    qint64 balance = opening;
    for (const QDate& month : months) {
        // Running balance, e.g. opening 1000 with March income 500 and expense 200 gives 1300; a
        // month without sums keeps the previous balance. Sums of months outside the list never
        // reach the balance.
        const auto [income, expense] = byMonth.value(MonthKey(month));
        balance += income - expense;
        table.rows << QVariantList {MonthLabel(month), income, expense, balance};
    }
    return table;
}

StatisticTable DutyWeek(const QList<DutyDay>& days)
{
    // The week's days first, then days written otherwise, sorted.
    QStringList order = WeekdayNames();
    QStringList others;
    for (const DutyDay& day : days) {
        if (!order.contains(day.weekday))
            others << day.weekday;
    }
    others.sort();
    order << others;
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("星期"), QStringLiteral("值日学生（任务）"), QStringLiteral("人数")};
    table.labelColumns = 2;
    // Each weekday gets a row from only the first DutyDay of that name; a weekday without an entry
    // gets no row.
    for (const QString& weekday : order) {
        const auto day
            = std::find_if(days.cbegin(), days.cend(), [&](const DutyDay& each) { return each.weekday == weekday; });
        if (day != days.cend())
            table.rows << QVariantList {day->weekday, day->students, day->count};
    }
    return table;
}

StatisticTable DutyLogByWeekday(const QList<DutyEntry>& entries)
{
    // Per weekday (1 = Monday): each student in the order first on duty, with how often.
    std::map<int, QList<std::pair<QString, qint64>>> days;
    for (const DutyEntry& entry : entries) {
        if (!entry.day.isValid())
            continue; // a log entry without a day belongs to no weekday
        QList<std::pair<QString, qint64>>& students = days[entry.day.dayOfWeek()];
        // Linear search, so students stay in the order of their first duty and repeats only raise
        // the count.
        const auto same = std::find_if(students.begin(), students.end(),
                                       [&](const auto& student) { return student.first == entry.student; });
        if (same == students.end())
            students.append({entry.student, 1});
        else
            ++same->second;
    }
    const QStringList weekdays = WeekdayNames();
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("星期"), QStringLiteral("值班学生"), QStringLiteral("人次")};
    table.labelColumns = 2;
    for (const auto& [weekday, students] : days) {
        QStringList names;
        qint64 times = 0;
        for (const auto& [name, count] : students) {
            // A student on duty twice shows as the name followed by （2次）; once, as the name alone.
            names << (count > 1 ? QStringLiteral("%1（%2次）").arg(name).arg(count) : name);
            times += count;
        }
        // The row gives the weekday's Chinese name, the students joined with 、, and the sum of
        // their duties as 人次.
        table.rows << QVariantList {weekdays.at(weekday - 1), names.join(QStringLiteral("、")), times};
    }
    return table;
}

} // namespace StatisticShapes
