#pragma once

#include "StatisticsStore.h"

class ServerLink;

// The sums of a semester's records on the school server, grouped by the server, over the records
// the teacher reaches (row-level security leaves out the classes not taught). The server answers
// plain rows; StatisticShapes makes the tables, as for the embedded engine, so that both show the
// same table for the same records.
class ServerStatisticsStore : public StatisticsStore
{
public:
    ServerStatisticsStore(ServerLink& link, QString semester);

    Result<StatisticTable> StatusCountsByStudent(const QString& kind, const StatisticRange& range) override;
    Result<StatisticTable> StatusCountsByMonth(const QString& kind, const StatisticRange& range) override;
    Result<StatisticTable> RecordsByDay(const QString& kind, const StatisticRange& range) override;
    Result<StatisticTable> RecordsByStudentAndMonth(const QString& kind, const StatisticRange& range) override;
    Result<StatisticTable> FundLedger(const StatisticRange& range) override;
    Result<StatisticTable> FundByMonth(const StatisticRange& range) override;
    Result<qint64> FundBalance(std::optional<int> classNumber, const QDate& day) override;
    Result<StatisticTable> DutyWeek(std::optional<int> classNumber) override;
    Result<StatisticTable> DutyLogByWeekday(const StatisticRange& range) override;
    Result<StatisticTable> RecordsOn(const QString& kind, const QDate& day, const QStringList& columns,
                                     std::optional<int> classNumber) override;
    Result<StatisticTable> RecordsPerKind(const StatisticRange& range) override;

private:
    ServerLink& m_link;
    QString m_semester;
};
