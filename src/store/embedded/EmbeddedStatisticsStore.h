#pragma once

#include "StatisticsStore.h"

class DbSession;

// The statistics of the semester's record database file (the embedded engine). Every call opens
// the file and closes it again before it returns, because the file is held exclusively.
class EmbeddedStatisticsStore : public StatisticsStore
{
public:
    explicit EmbeddedStatisticsStore(QString databasePath);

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
    QString m_databasePath;
};
