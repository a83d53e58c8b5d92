/*
 * Reads and writes a timetable grid and one-column parameter lists in a database file, in tables
 * named by the caller and checked through SqlName::Checked first. Every write goes through
 * RunChanges, which opens the file, builds its statements from the checked name and runs them in
 * one transaction. Every read goes through ReadRows, which hands each row to a callback. Failed
 * reads give an empty answer, while writes report the reason in error. Each call opens its own
 * session on the file, so nothing is kept between calls.
 */
#include "TimetableStore.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "DbSession.h"
#include "SqlName.h"

#include <QVariantList>

#include <functional>
#include <utility>

namespace TimetableStore {

namespace {

const QString kParameterColumn = QStringLiteral("参数");

// The checked name of a table, or why it cannot be used.
Result<SqlName> TableName(const QString& table)
{
    // A name SqlName does not accept is refused before any file is opened, and the message names
    // the table.
    Result<SqlName> name = SqlName::Checked(table);
    if (!name)
        return Failure {QStringLiteral("表名不能使用：") + table};
    return name;
}

// The condition that finds entries equal to value. Entries written without a value hold none,
// which "=" never matches: an empty value finds those as well.
QString EqualsCondition(const QString& value)
{
    // Example: an empty value binds "" and finds rows holding "" or null, while "数学" finds only
    // rows equal to it. Both forms have one placeholder, so callers bind value once.
    return value.isEmpty() ? QStringLiteral("([参数] = ? or [参数] is null)") : QStringLiteral("[参数] = ?");
}

Outcome Opened(const DbSession& session)
{
    if (session.IsOpen())
        return {};
    return Failure {QStringLiteral("无法打开课表数据库：") + session.Opened().Error()};
}

// Runs statements that give no rows, made for the checked table, in one transaction: all of them
// or none.
bool RunChanges(
    const QString& databasePath, const QString& table,
    const std::function<QList<std::pair<QString, QVariantList>>(const QString& tableInStatement)>& statements,
    QString& error)
{
    // statements is called only after the name passed the check, and receives the name in
    // statement form.
    const Result<SqlName> name = TableName(table);
    if (!name) {
        error = name.Error();
        return false;
    }
    DbSession session(databasePath);
    Outcome done = Opened(session);
    if (done) {
        done = session.InTransaction([&]() -> Outcome {
            for (const auto& [statement, values] : statements(name->InStatement())) {
                if (Outcome ran = session.Run(statement, values); !ran)
                    return ran;
            }
            return {};
        });
    }
    error = done.Error();
    return done.Ok();
}

// Reads the rows of the checked table: nothing when the name or the file or the table fails.
template <typename ReadRow>
bool ReadRows(const QString& databasePath, const QString& table, const QString& condition, const QVariantList& values,
              ReadRow readRow)
{
    const Result<SqlName> name = TableName(table);
    if (!name)
        return false;
    DbSession session(databasePath);
    DbRecordset records;
    // condition is appended as given, so it must begin with a space, as " where ..." does in
    // CountParameter.
    if (!session.Query(records, QStringLiteral("select * from ") + name->InStatement() + condition, values))
        return false;
    while (!records.AtEof()) {
        readRow(records);
        // A failed move answers false, but readRow has already been given the rows before it.
        if (!records.MoveNext())
            return false;
    }
    return true;
}

} // namespace

QStringList ColumnTitles()
{
    return {QStringLiteral("节次"),   QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
            QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日")};
}

QString ColumnDefinitions()
{
    // Gives "节次 TEXT,星期一 TEXT,…,星期日 TEXT", one TEXT column per title in the order of ColumnTitles.
    return ColumnTitles().join(QStringLiteral(" TEXT,")) + QStringLiteral(" TEXT");
}

QString CreateStatement(const QString& table)
{
    // table goes in unchecked, so it must already be in statement form.
    return QStringLiteral("create table %1 (%2)").arg(table, ColumnDefinitions());
}

QString CreateParameterStatement(const QString& table)
{
    return QStringLiteral("create table %1 (参数 TEXT)").arg(table);
}

QList<QStringList> EmptyTimetable()
{
    QList<QStringList> rows;
    int period = 1;
    for (int row = 0; row < kRowCount; ++row) {
        QString label;
        // The morning separator gets three spaces and the afternoon one an empty label. Only the
        // other rows take a period, so row 0 reads " 01 " and numbering runs on across both
        // separators.
        if (row == kMorningSeparatorRow)
            label = QStringLiteral("   ");
        else if (row != kAfternoonSeparatorRow)
            label = QStringLiteral(" %1 ").arg(period++, 2, 10, QLatin1Char('0'));
        // Each row has kColumnCount cells with only the first filled, the shape WriteTimetable
        // requires.
        QStringList cells(kColumnCount);
        cells[0] = label;
        rows << cells;
    }
    return rows;
}

QList<QStringList> ReadTimetable(const QString& databasePath, const QString& table)
{
    QList<QStringList> rows;
    // A table that cannot be read shows as the empty timetable; its window says why on writing.
    (void)ReadRows(databasePath, table, QString(), {}, [&](const DbRecordset& records) {
        QStringList cells;
        // A row gets as many cells as the table has fields, whatever kColumnCount is.
        for (int field = 0; field < records.FieldCount(); ++field)
            cells << records.GetText(field);
        rows << cells;
    });
    return rows;
}

bool WriteTimetable(const QString& databasePath, const QString& table, const QList<QStringList>& rows, QString& error)
{
    for (const QStringList& row : rows) {
        // Every row is checked before the file is opened, so one wrong row means nothing is
        // written.
        if (row.size() != kColumnCount) {
            error = QStringLiteral("“%1”表无法写入").arg(table);
            return false;
        }
    }
    return RunChanges(
        databasePath, table,
        [&](const QString& tableInStatement) {
            // The table is emptied and refilled in one transaction, so a failed insert leaves the
            // old timetable.
            QList<std::pair<QString, QVariantList>> statements
                = {{QStringLiteral("delete from ") + tableInStatement, {}}};
            // The insert names no columns, so cells bind by position in the order the table's
            // columns were made.
            const QString insert
                = QStringLiteral("insert into %1 values (%2)")
                      .arg(tableInStatement, QStringList(kColumnCount, QStringLiteral("?")).join(u','));
            for (const QStringList& row : rows)
                statements.append({insert, QVariantList(row.cbegin(), row.cend())});
            return statements;
        },
        error);
}

QStringList ReadParameters(const QString& databasePath, const QString& table)
{
    QStringList values;
    // An unreadable list shows empty; its window says why on writing.
    (void)ReadRows(databasePath, table, QString(), {},
                   [&](const DbRecordset& records) { values << records.GetText(kParameterColumn); });
    return values;
}

bool WriteParameters(const QString& databasePath, const QString& table, const QStringList& values, QString& error)
{
    return RunChanges(
        databasePath, table,
        [&](const QString& tableInStatement) {
            QList<std::pair<QString, QVariantList>> statements
                = {{QStringLiteral("delete from ") + tableInStatement, {}}};
            for (const QString& value : values)
                statements.append(
                    {QStringLiteral("insert into %1 ([参数]) values (?)").arg(tableInStatement), {value}});
            return statements;
        },
        error);
}

bool SeedParametersWhenEmpty(const QString& databasePath, const QString& table, const QStringList& seeds,
                             QString& error)
{
    int rows = 0;
    // Here, unlike ReadParameters, a table that cannot be read is an error, so seeds are never
    // written into a list that could not be counted.
    if (!ReadRows(databasePath, table, QString(), {}, [&](const DbRecordset&) { ++rows; })) {
        error = QStringLiteral("“%1”表无法读取").arg(table);
        return false;
    }
    // A list with any row is left as it is; seeds go in only when it is empty.
    if (rows > 0)
        return true;
    return RunChanges(
        databasePath, table,
        [&](const QString& tableInStatement) {
            QList<std::pair<QString, QVariantList>> statements;
            for (const QString& value : seeds)
                statements.append(
                    {QStringLiteral("insert into %1 ([参数]) values (?)").arg(tableInStatement), {value}});
            return statements;
        },
        error);
}

int CountParameter(const QString& databasePath, const QString& table, const QString& value)
{
    int count = 0;
    // The answer is -1 when the table cannot be read, so a failed read is not taken for no match.
    if (!ReadRows(databasePath, table, QStringLiteral(" where ") + EqualsCondition(value), {value},
                  [&](const DbRecordset&) { ++count; }))
        return -1;
    return count;
}

bool AddParameter(const QString& databasePath, const QString& table, const QString& value, QString& error)
{
    return RunChanges(
        databasePath, table,
        [&](const QString& tableInStatement) {
            // The value is added even when an equal one is there; CountParameter tells how many
            // there are.
            return QList<std::pair<QString, QVariantList>> {
                {QStringLiteral("insert into %1 ([参数]) values (?)").arg(tableInStatement), {value}}};
        },
        error);
}

bool RenameParameter(const QString& databasePath, const QString& table, const QString& oldValue,
                     const QString& newValue, QString& error)
{
    return RunChanges(
        databasePath, table,
        [&](const QString& tableInStatement) {
            // newValue binds to set and oldValue to the condition, in that order. With an empty
            // oldValue, rows holding null are renamed too.
            return QList<std::pair<QString, QVariantList>> {
                {QStringLiteral("update %1 set [参数] = ? where %2").arg(tableInStatement, EqualsCondition(oldValue)),
                 {newValue, oldValue}}};
        },
        error);
}

bool DeleteParameter(const QString& databasePath, const QString& table, const QString& value, QString& error)
{
    return RunChanges(
        databasePath, table,
        [&](const QString& tableInStatement) {
            // An empty value also deletes the rows holding null.
            return QList<std::pair<QString, QVariantList>> {
                {QStringLiteral("delete from %1 where %2").arg(tableInStatement, EqualsCondition(value)), {value}}};
        },
        error);
}

bool ClearParameters(const QString& databasePath, const QString& table, QString& error)
{
    return RunChanges(
        databasePath, table,
        [&](const QString& tableInStatement) {
            // Removes every row but keeps the table.
            return QList<std::pair<QString, QVariantList>> {{QStringLiteral("delete from ") + tableInStatement, {}}};
        },
        error);
}

} // namespace TimetableStore
