#pragma once

#include "Result.h"
#include "StatisticRange.h"
#include "StatisticTable.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

struct RecordKind;

// The statistics' tables built from the plain rows an engine answers, the same for every engine:
// the engines group and sum, these order, label, fill in and total. No statements here.
namespace StatisticShapes {

// A student of the register: 班级, 学号, 姓名.
struct Student
{
    qint64 classNumber = 0;
    qint64 number = 0;
    QString name;
};

// How many records of a student hold one value (a 状态, or the first day of a month).
struct StudentCount
{
    Student student;
    QString key;
    qint64 count = 0;
};

// How many records of a month (its first day) hold one value.
struct MonthCount
{
    QDate month;
    QString key;
    qint64 count = 0;
};

// A record of the class funds, its amount in 分.
struct FundEntry
{
    QDate day;
    qint64 classNumber = 0;
    QString direction;
    qint64 cents = 0;
    QString reason;
};

// The sum in 分 of one direction (收入, 支出) of the records of a month (its first day; invalid
// when the sum is not by month).
struct FundSum
{
    QDate month;
    QString direction;
    qint64 cents = 0;
};

// The students on duty on one 星期 of the rota, as one text, and how many.
struct DutyDay
{
    QString weekday;
    QString students;
    qint64 count = 0;
};

// One entry of the duty log: its day and the student on duty.
struct DutyEntry
{
    QDate day;
    QString student;
};

// The kind of that name, which must have every one of the columns; the reason when it is no kind
// or lacks one.
Result<const RecordKind*> KindWith(const QString& name, const QStringList& columns);
// The key a month's counts are kept under, from its first day.
QString MonthKey(const QDate& month);
// The 状态 a record is counted under: its own, or 未填 when it was left empty.
QString StatusKey(const QString& status);
// The months of the range; an open end is the month of the first or last record (firstRecord,
// lastRecord: any day of them; invalid when there are no records).
QList<QDate> Months(const StatisticRange& range, const QDate& firstRecord, const QDate& lastRecord);

StatisticTable StatusCountsByStudent(const RecordKind& kind, const QList<Student>& registered,
                                     const QList<StudentCount>& counts);
StatisticTable StatusCountsByMonth(const RecordKind& kind, const QList<QDate>& months, const QList<MonthCount>& counts);
StatisticTable RecordsByStudentAndMonth(const QList<QDate>& months, const QList<Student>& registered,
                                        const QList<StudentCount>& counts);
// The balance in 分 of the sums.
qint64 Balance(const QList<FundSum>& sums);
// entries in date order, those of one day in the order entered; opening: the balance before the
// range's first day.
StatisticTable FundLedger(const StatisticRange& range, qint64 opening, const QList<FundEntry>& entries);
// opening: the balance before the first month.
StatisticTable FundByMonth(const QList<QDate>& months, qint64 opening, const QList<FundSum>& sums);
StatisticTable DutyWeek(const QList<DutyDay>& days);
// entries in the order entered.
StatisticTable DutyLogByWeekday(const QList<DutyEntry>& entries);

} // namespace StatisticShapes
