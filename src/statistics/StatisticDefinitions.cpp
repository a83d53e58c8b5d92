/*
 * Lists the statistics the page offers and chooses which table columns a chart draws. Each
 * definition holds a read function that calls the StatisticsStore query for its kind with the
 * chosen range. The helper builders capture the kind by value, so the function stays valid after
 * they return. The list is built once, on first use, and kept for the program's life, so pointers
 * into it stay valid.
 */
#include "StatisticDefinitions.h"

#include "StatisticsStore.h"

namespace {

StatisticDefinition ByStudent(const QString& title, const QString& kind)
{
    return {title, kind, StatisticChart::BarPerRow, [kind](StatisticsStore& store, const StatisticRange& range) {
                return store.StatusCountsByStudent(kind, range);
            }};
}

StatisticDefinition ByMonth(const QString& title, const QString& kind)
{
    return {title, kind, StatisticChart::LineOverRows, [kind](StatisticsStore& store, const StatisticRange& range) {
                return store.StatusCountsByMonth(kind, range);
            }};
}

StatisticDefinition StudentsAndMonths(const QString& title, const QString& kind)
{
    return {title, kind, StatisticChart::BarPerRow, [kind](StatisticsStore& store, const StatisticRange& range) {
                return store.RecordsByStudentAndMonth(kind, range);
            }};
}

std::vector<StatisticDefinition> MakeDefinitions()
{
    const QString attendance = QStringLiteral("考勤管理");
    const QString rewards = QStringLiteral("奖惩记录");
    const QString funds = QStringLiteral("收支明细");
    // The braced entries rely on the struct's member order: title, kind, chart, read, then
    // drawnColumns and undated.
    std::vector<StatisticDefinition> definitions = {
        ByStudent(QStringLiteral("考勤：每位学生"), attendance),
        ByMonth(QStringLiteral("考勤：逐月"), attendance),
        {QStringLiteral("考勤：每天缺勤人次"), attendance, StatisticChart::LineOverRows,
         [attendance](StatisticsStore& store, const StatisticRange& range) {
             return store.RecordsByDay(attendance, range);
         }},
        ByStudent(QStringLiteral("奖惩：每位学生"), rewards),
        ByMonth(QStringLiteral("奖惩：全班逐月"), rewards),
        {QStringLiteral("班费：收支明细"),
         funds,
         StatisticChart::LineOverRows,
         [](StatisticsStore& store, const StatisticRange& range) { return store.FundLedger(range); },
         {QStringLiteral("余额")}},
        {QStringLiteral("班费：逐月收支"), funds, StatisticChart::LineOverRows,
         [](StatisticsStore& store, const StatisticRange& range) { return store.FundByMonth(range); }},
        StudentsAndMonths(QStringLiteral("作业记录：每位学生逐月"), QStringLiteral("作业记录")),
        StudentsAndMonths(QStringLiteral("批改记录：每位学生逐月"), QStringLiteral("批改记录")),
        {QStringLiteral("值日：一周安排"),
         QStringLiteral("值日卫生"),
         StatisticChart::BarPerRow,
         [](StatisticsStore& store, const StatisticRange& range) { return store.DutyWeek(range.classNumber); },
         {},
         true},
        {QStringLiteral("值班：按星期"), QStringLiteral("值班记录"), StatisticChart::BarPerRow,
         [](StatisticsStore& store, const StatisticRange& range) { return store.DutyLogByWeekday(range); }},
    };
    return definitions;
}

} // namespace

const std::vector<StatisticDefinition>& StatisticDefinitions()
{
    // Built on the first call; C++ makes this initialisation thread-safe.
    static const std::vector<StatisticDefinition> definitions = MakeDefinitions();
    return definitions;
}

QList<int> DrawnColumns(const StatisticDefinition& definition, const StatisticTable& table)
{
    QList<int> columns;
    // Named columns the table lacks are skipped, so the result may be empty; columns come in the
    // order the definition names them.
    if (!definition.drawnColumns.isEmpty()) {
        for (const QString& name : definition.drawnColumns) {
            if (const qsizetype column = table.columns.indexOf(name); column >= 0)
                columns << static_cast<int>(column);
        }
        return columns;
    }
    // indexOf answers -1 when there is no 合计 column; -1 never equals a column index, so every
    // figure column is kept.
    const qsizetype total = table.columns.indexOf(QStringLiteral("合计"));
    for (int column = table.labelColumns; column < table.columns.size(); ++column) {
        if (column != total)
            columns << column;
    }
    // Example: a table whose only column past the label columns is 合计 draws 合计 alone.
    if (columns.isEmpty() && total >= 0)
        columns << static_cast<int>(total);
    return columns;
}
