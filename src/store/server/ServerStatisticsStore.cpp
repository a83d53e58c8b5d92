#include "ServerStatisticsStore.h"

#include "RecordKinds.h"
#include "ServerConnection.h"
#include "ServerLink.h"
#include "ServerStatement.h"

#include <QHash>
#include <QLocale>

namespace {

const QString kFunds = QStringLiteral("收支明细");
const QString kDuty = QStringLiteral("值日卫生");

Failure NotYet()
{
    return Failure {QStringLiteral("学校服务器暂不支持这项统计")};
}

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

// " WHERE semester_id = $1 AND \"班级\" = $2 AND \"日期\" >= ... " for the range.
QString Where(ServerStatement& statement, qint64 semesterId, const StatisticRange& range, bool dated = true)
{
    QStringList conditions {QStringLiteral("semester_id = ") + statement.Bind(semesterId)};
    if (range.classNumber)
        conditions << QStringLiteral("\"班级\" = ") + statement.Bind(*range.classNumber);
    if (dated && range.from.isValid())
        conditions << QStringLiteral("\"日期\" >= ") + statement.Bind(range.from);
    if (dated && range.to.isValid())
        conditions << QStringLiteral("\"日期\" <= ") + statement.Bind(range.to);
    return QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

} // namespace

ServerStatisticsStore::ServerStatisticsStore(ServerLink& link, QString semester)
    : m_link(link)
    , m_semester(std::move(semester))
{
}

Result<StatisticTable> ServerStatisticsStore::StatusCountsByStudent(const QString&, const StatisticRange&)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::StatusCountsByMonth(const QString&, const StatisticRange&)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::RecordsByDay(const QString& kindName, const StatisticRange& range)
{
    const Result<const RecordKind*> kind = KindWith(kindName, {QStringLiteral("班级"), QStringLiteral("日期")});
    if (!kind)
        return Failure {kind.Error()};
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    ServerStatement statement(QStringLiteral("SELECT \"日期\", count(*) FROM ") + RecordTable(**kind));
    statement << Where(statement, semesterId, range)
              << QStringLiteral(" AND \"日期\" IS NOT NULL GROUP BY 1 ORDER BY 1");
    ServerRows rows;
    if (!connection.Execute(statement, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了统计：%1").arg(connection.LastErrorText())};
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("日期"), QStringLiteral("人次")};
    table.labelColumns = 1;
    for (int r = 0; r < rows.RowCount(); ++r)
        table.rows << QVariantList {rows.Value(r, 0).toDate(), rows.Value(r, 1).toLongLong()};
    return table;
}

Result<StatisticTable> ServerStatisticsStore::RecordsByStudentAndMonth(const QString&, const StatisticRange&)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::FundLedger(const StatisticRange&)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::DutyLogByWeekday(const StatisticRange&)
{
    return NotYet();
}

Result<StatisticTable> ServerStatisticsStore::FundByMonth(const StatisticRange&)
{
    return NotYet();
}

Result<qint64> ServerStatisticsStore::FundBalance(std::optional<int> classNumber, const QDate& day)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    StatisticRange range;
    range.classNumber = classNumber;
    range.to = day;
    // Exact decimals: the sum in 分 is a whole number.
    ServerStatement statement(QStringLiteral("SELECT coalesce(sum(CASE \"收支\" WHEN '收入' THEN \"金额\" "
                                             "WHEN '支出' THEN -\"金额\" ELSE 0 END) * 100, 0)::bigint FROM ")
                              + RecordTable(*FindRecordKind(kFunds)));
    statement << Where(statement, semesterId, range);
    ServerRows rows;
    if (!connection.Execute(statement, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了统计：%1").arg(connection.LastErrorText())};
    return rows.Value(0, 0).toLongLong();
}

Result<StatisticTable> ServerStatisticsStore::DutyWeek(std::optional<int> classNumber)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    StatisticRange range;
    range.classNumber = classNumber;
    ServerStatement statement(QStringLiteral("SELECT \"星期\" COLLATE \"C\", string_agg(\"姓名\" || '（' || "
                                             "coalesce(\"任务\", '') || '）', '、' ORDER BY id), count(*) FROM ")
                              + RecordTable(*FindRecordKind(kDuty)));
    statement << Where(statement, semesterId, range, false) << QStringLiteral(" GROUP BY 1");
    ServerRows rows;
    if (!connection.Execute(statement, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了统计：%1").arg(connection.LastErrorText())};
    QHash<QString, std::pair<QString, qint64>> days; // 星期: who, how many
    for (int r = 0; r < rows.RowCount(); ++r)
        days[rows.Value(r, 0).toString()] = {rows.Value(r, 1).toString(), rows.Value(r, 2).toLongLong()};
    // Monday first, as a school week runs; days written otherwise follow.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QStringList order;
    for (int day = 1; day <= 7; ++day)
        order << chinese.dayName(day, QLocale::LongFormat);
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

Result<StatisticTable> ServerStatisticsStore::RecordsOn(const QString& kindName, const QDate& day,
                                                        const QStringList& columns, std::optional<int> classNumber)
{
    const Result<const RecordKind*> kind = KindWith(
        kindName, QStringList {QStringLiteral("班级"), QStringLiteral("姓名"), QStringLiteral("日期")} + columns);
    if (!kind)
        return Failure {kind.Error()};
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    StatisticRange range;
    range.classNumber = classNumber;
    range.from = day;
    range.to = day;
    // Every column as the text the embedded engine answers (a date as yyyy-MM-dd).
    QStringList selected {QStringLiteral("\"班级\""), QStringLiteral("\"姓名\"::text")};
    for (const QString& column : columns)
        selected << QuoteIdentifier(column) + QStringLiteral("::text");
    ServerStatement statement(
        QStringLiteral("SELECT %1 FROM %2").arg(selected.join(QStringLiteral(", ")), RecordTable(**kind)));
    statement << Where(statement, semesterId, range) << QStringLiteral(" ORDER BY id");
    ServerRows rows;
    if (!connection.Execute(statement, &rows))
        return Failure {QStringLiteral("学校服务器拒绝了统计：%1").arg(connection.LastErrorText())};
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("班级"), QStringLiteral("姓名")} + columns;
    table.labelColumns = static_cast<int>(table.columns.size());
    for (int r = 0; r < rows.RowCount(); ++r) {
        QVariantList row {rows.Value(r, 0).toLongLong()};
        for (int field = 1; field < rows.ColumnCount(); ++field)
            row << rows.Value(r, field).toString();
        table.rows << row;
    }
    return table;
}

Result<StatisticTable> ServerStatisticsStore::RecordsPerKind(const StatisticRange& range)
{
    const Result<HeldLink> held = m_link.InSemester(m_semester);
    if (!held)
        return Failure {held.Error()};
    ServerConnection& connection = held->Connection();
    const qint64 semesterId = held->SemesterId();
    StatisticTable table;
    table.columns = QStringList {QStringLiteral("种类"), QStringLiteral("记录数")};
    table.labelColumns = 1;
    for (const RecordKind& kind : RecordKinds()) {
        if (!kind.FindColumn(QStringLiteral("日期")) || !kind.FindColumn(QStringLiteral("班级")))
            continue;
        ServerStatement statement(QStringLiteral("SELECT count(*) FROM ") + RecordTable(kind));
        statement << Where(statement, semesterId, range);
        ServerRows rows;
        if (!connection.Execute(statement, &rows))
            return Failure {QStringLiteral("学校服务器拒绝了统计：%1").arg(connection.LastErrorText())};
        table.rows << QVariantList {kind.name, rows.Value(0, 0).toLongLong()};
    }
    return table;
}
