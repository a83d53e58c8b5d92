#pragma once

#include "StatisticsStore.h"

// The statistics of a semester on the school server: not there yet. Every figure is refused with
// the reason, never answered from part of the records.
class ServerStatisticsStore : public StatisticsStore
{
public:
    Result<StatisticTable> StatusCountsByStudent(const QString& kind, const StatisticRange& range) override;
    Result<StatisticTable> StatusCountsByMonth(const QString& kind, const StatisticRange& range) override;
    Result<StatisticTable> RecordsByDay(const QString& kind, const StatisticRange& range) override;
    Result<StatisticTable> RecordsByStudentAndMonth(const QString& kind, const StatisticRange& range) override;
    Result<StatisticTable> FundLedger(const StatisticRange& range) override;
    Result<StatisticTable> FundByMonth(const StatisticRange& range) override;
    Result<qint64> FundBalance(std::optional<int> classNumber, const QDate& day) override;
    Result<StatisticTable> DutyWeek(std::optional<int> classNumber) override;
    Result<StatisticTable> RecordsOn(const QString& kind, const QDate& day, const QStringList& columns,
                                     std::optional<int> classNumber) override;
    Result<StatisticTable> RecordsPerKind(const StatisticRange& range) override;
};
