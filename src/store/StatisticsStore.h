#pragma once

#include "Result.h"
#include "StatisticRange.h"
#include "StatisticTable.h"

#include <QDate>
#include <QString>

// The sums of the semester's records: what the statistics and the today page show. Every figure
// is grouped by the engine; a store answers with the reason when the records cannot be read.
// Kinds are names of the table of record kinds; a kind without the columns a statistic needs is
// refused.
class StatisticsStore
{
public:
    virtual ~StatisticsStore() = default;

    // Per student (班级, 学号, 姓名): how many records of the kind hold each value of its 状态
    // column, the values its entry form offers first, then any other stored value; a 合计
    // column and a 合计 row. Every registered student of the class filter has a row, also
    // without records; a student with records who is not registered has one as well.
    virtual Result<StatisticTable> StatusCountsByStudent(const QString& kind, const StatisticRange& range) = 0;
    // The same counts per month (月份 "2015年3月"), every month of the range included, also one
    // without records; a 合计 row.
    virtual Result<StatisticTable> StatusCountsByMonth(const QString& kind, const StatisticRange& range) = 0;
    // The days (日期) on which the kind has records, with how many (人次), in date order.
    virtual Result<StatisticTable> RecordsByDay(const QString& kind, const StatisticRange& range) = 0;
    // Per student, how many records of the kind fall in each month of the range; a 合计 column.
    virtual Result<StatisticTable> RecordsByStudentAndMonth(const QString& kind, const StatisticRange& range) = 0;

    // The class funds' ledger: 日期, 班级, 收支, 金额, 原因 and the 余额 after each, in date order
    // (records of one day in the order entered). A range that starts after the first record opens
    // with the balance brought forward (收支 "承前").
    virtual Result<StatisticTable> FundLedger(const StatisticRange& range) = 0;
    // Per month of the range: 收入, 支出 and the 余额 at the month's end.
    virtual Result<StatisticTable> FundByMonth(const StatisticRange& range) = 0;
    // The balance in 分 of every record up to and including the day (all of them for an
    // invalid day).
    virtual Result<qint64> FundBalance(std::optional<int> classNumber, const QDate& day) = 0;

    // The duty rota as a week: per 星期 (in weekday order) the students on duty and their tasks.
    virtual Result<StatisticTable> DutyWeek(std::optional<int> classNumber) = 0;
    // The duty log (值班记录) of the range by weekday: per 星期 of its 日期, in weekday order, the
    // students on duty (with how often when more than once) and how many times in all (人次).
    virtual Result<StatisticTable> DutyLogByWeekday(const StatisticRange& range) = 0;
    // The kind's records of one day as 班级, 姓名 and the given columns, in the order entered.
    virtual Result<StatisticTable> RecordsOn(const QString& kind, const QDate& day, const QStringList& columns,
                                             std::optional<int> classNumber)
        = 0;
    // Per kind with a 日期 column, in the order of the table of record kinds: its records whose
    // 日期 lies in the range (种类, 记录数).
    virtual Result<StatisticTable> RecordsPerKind(const StatisticRange& range) = 0;
};
