#include "ServerStatisticsStore.h"

namespace {

Failure NotYet()
{
    return Failure {QStringLiteral("学校服务器暂不支持统计分析")};
}

} // namespace

Result<StatisticTable> ServerStatisticsStore::StatusCountsByStudent(const QString&, const StatisticRange&)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::StatusCountsByMonth(const QString&, const StatisticRange&)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::RecordsByDay(const QString&, const StatisticRange&)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::RecordsByStudentAndMonth(const QString&, const StatisticRange&)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::FundLedger(const StatisticRange&)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::FundByMonth(const StatisticRange&)
{
    return NotYet();
}

Result<qint64> ServerStatisticsStore::FundBalance(std::optional<int>, const QDate&)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::DutyWeek(std::optional<int>)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::RecordsOn(const QString&, const QDate&, const QStringList&,
                                                        std::optional<int>)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::RecordsPerKind(const StatisticRange&)
{
    return NotYet();
}
