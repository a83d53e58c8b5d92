/*
 * Reads and writes the timetable and parameter tables of one database file. Each read opens a
 * fresh connection and closes it before returning, giving back an empty list, or -1 from
 * CountParameter, when the name, the file or the table fails. Changes to parameter tables go
 * through RunChanges, which runs their statements in one transaction and fills error with the
 * reason on failure. Table names go into the statement text, entry values are bound as parameters,
 * and an empty value also matches entries left unset.
 */
#include "TimetableStore.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "Statements.h"

#include <QVariantList>

namespace TimetableStore {

namespace {

const QString kParameterColumn = QStringLiteral("参数");

// The name goes into the statement text rather than as a bound value, so an empty name is refused,
// and so is one holding ']', which would end a bracketed name early.
bool IsUsableTableName(const QString& table)
{
    return !table.isEmpty() && !table.contains(u']');
}

// The condition that finds entries equal to value. Entries written without a value hold none,
// which "=" never matches: an empty value finds those as well.
QString EqualsCondition(const QString& value)
{
    // Either form has exactly one placeholder, so callers bind the value once in both cases.
    return value.isEmpty() ? QStringLiteral("([参数] = ? or [参数] is null)") : QStringLiteral("[参数] = ?");
}

bool OpenDatabase(DbConnection& connection, const QString& databasePath, QString& error)
{
    if (connection.OpenDatabaseFile(databasePath, QString(), false))
        return true;
    error = QStringLiteral("无法打开课表数据库：") + connection.LastErrorText();
    return false;
}

// Runs statements that give no rows, in one transaction: all of them or none.
bool RunChanges(const QString& databasePath, const QString& table,
                const QList<std::pair<QString, QVariantList>>& statements, QString& error)
{
    if (!IsUsableTableName(table)) {
        error = QStringLiteral("表名不能使用：") + table;
        return false;
    }
    DbConnection connection;
    if (!OpenDatabase(connection, databasePath, error))
        return false;
    if (connection.BeginTransaction() < 1) {
        error = connection.LastErrorText();
        connection.Close();
        return false;
    }
    bool done = true;
    // Each statement runs on its own recordset; a non-empty error text after it stops the loop and
    // leads to a rollback.
    for (const auto& [statement, values] : statements) {
        DbRecordset records;
        records.Bind(connection);
        records.Open(statement, values);
        // The statement's outcome, read before anything else runs on the connection.
        error = connection.LastErrorText();
        if (!error.isEmpty()) {
            done = false;
            break;
        }
    }
    // A failed commit is rolled back too, and its error replaces the empty one left by the last
    // statement.
    if (done && !connection.CommitTransaction()) {
        error = connection.LastErrorText();
        done = false;
    }
    if (!done)
        connection.RollbackTransaction();
    connection.Close();
    return done;
}

} // namespace

QStringList ColumnTitles()
{
    return {QStringLiteral("节次"),   QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
            QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日")};
}

QString ColumnDefinitions()
{
    // e.g. 节次 TEXT,星期一 TEXT, … ,星期日 TEXT.
    return ColumnTitles().join(QStringLiteral(" TEXT,")) + QStringLiteral(" TEXT");
}

QList<QStringList> EmptyTimetable()
{
    QList<QStringList> rows;
    int period = 1;
    // The period counter only advances on ordinary rows, so numbering runs on past the separators.
    // Labels read " 01 ", " 02 " and so on; the morning separator holds three spaces and the
    // afternoon one nothing, and all other cells are empty.
    for (int row = 0; row < kRowCount; ++row) {
        QString label;
        if (row == kMorningSeparatorRow)
            label = QStringLiteral("   ");
        else if (row != kAfternoonSeparatorRow)
            label = QStringLiteral(" %1 ").arg(period++, 2, 10, QLatin1Char('0'));
        QStringList cells(kColumnCount);
        cells[0] = label;
        rows << cells;
    }
    return rows;
}

QList<QStringList> ReadTimetable(const QString& databasePath, const QString& table)
{
    QList<QStringList> rows;
    if (!IsUsableTableName(table))
        return rows;
    DbConnection connection;
    DbRecordset records;
    if (connection.OpenDatabaseFile(databasePath, QString(), false)) {
        records.Bind(connection);
        // A table with no records, or one that fails to open, gives an empty list; each record
        // becomes one row holding every field in order.
        if (records.Open(Bracketed(table), 2) && records.RecordCount() > 0) {
            while (!records.AtEof()) {
                QStringList cells;
                for (int field = 0; field < records.FieldCount(); ++field)
                    cells << records.GetText(field);
                rows << cells;
                records.MoveNext();
            }
        }
    }
    records.Close();
    connection.Close();
    return rows;
}

bool WriteTimetable(const QString& databasePath, const QString& table, const QList<QStringList>& rows, QString& error)
{
    if (!IsUsableTableName(table)) {
        error = QStringLiteral("表名不能使用：") + table;
        return false;
    }
    // The whole table is replaced by rows; the check above keeps an unusable name from reaching
    // it.
    return RewriteTable(databasePath, QString(), table, rows, error);
}

QStringList ReadParameters(const QString& databasePath, const QString& table)
{
    QStringList values;
    if (!IsUsableTableName(table))
        return values;
    DbConnection connection;
    DbRecordset records;
    if (connection.OpenDatabaseFile(databasePath, QString(), false)) {
        records.Bind(connection);
        if (records.Open(Bracketed(table), 2)) {
            while (!records.AtEof()) {
                // Only the 参数 column is read, one entry per record, in the order the recordset
                // gives.
                values << records.GetText(kParameterColumn);
                records.MoveNext();
            }
        }
    }
    records.Close();
    connection.Close();
    return values;
}

bool WriteParameters(const QString& databasePath, const QString& table, const QStringList& values, QString& error)
{
    // The delete and all inserts share one transaction, so the table ends with exactly these
    // values or unchanged.
    QList<std::pair<QString, QVariantList>> statements = {{QStringLiteral("delete from ") + Bracketed(table), {}}};
    for (const QString& value : values)
        statements.append({QStringLiteral("insert into %1 ([参数]) values (?)").arg(Bracketed(table)), {value}});
    return RunChanges(databasePath, table, statements, error);
}

bool SeedParametersWhenEmpty(const QString& databasePath, const QString& table, const QStringList& seedStatements,
                             QString& error)
{
    const int rows = [&] {
        if (!IsUsableTableName(table))
            return -1;
        DbConnection connection;
        DbRecordset records;
        int count = -1;
        if (connection.OpenDatabaseFile(databasePath, QString(), false)) {
            records.Bind(connection);
            if (records.Open(Bracketed(table), 2))
                count = records.RecordCount();
        }
        records.Close();
        connection.Close();
        return count;
    }();
    // -1 means the name, the file or the table failed; an unreadable table is reported rather than
    // seeded.
    if (rows < 0) {
        error = QStringLiteral("“%1”表无法读取").arg(table);
        return false;
    }
    // Any row at all leaves the table as it is, so entries the user has edited are never
    // overwritten.
    if (rows > 0)
        return true;
    QList<std::pair<QString, QVariantList>> statements;
    for (const QString& statement : seedStatements)
        statements.append({statement, {}});
    return RunChanges(databasePath, table, statements, error);
}

int CountParameter(const QString& databasePath, const QString& table, const QString& value)
{
    if (!IsUsableTableName(table))
        return -1;
    DbConnection connection;
    DbRecordset records;
    // Starts at -1, so a failed open is told apart from a count of 0, which AskFreeName reads as a
    // free name.
    int count = -1;
    if (connection.OpenDatabaseFile(databasePath, QString(), false)) {
        records.Bind(connection);
        if (records.Open(QStringLiteral("select * from %1 where %2").arg(Bracketed(table), EqualsCondition(value)),
                         QVariantList {value}))
            count = records.RecordCount();
    }
    records.Close();
    connection.Close();
    return count;
}

bool AddParameter(const QString& databasePath, const QString& table, const QString& value, QString& error)
{
    return RunChanges(databasePath, table,
                      {{QStringLiteral("insert into %1 ([参数]) values (?)").arg(Bracketed(table)), {value}}}, error);
}

bool RenameParameter(const QString& databasePath, const QString& table, const QString& oldValue,
                     const QString& newValue, QString& error)
{
    // The placeholders are bound in order: the new value for set, the old one for the condition,
    // e.g. {英语, 外语} renames every 外语 entry to 英语.
    return RunChanges(
        databasePath, table,
        {{QStringLiteral("update %1 set [参数] = ? where %2").arg(Bracketed(table), EqualsCondition(oldValue)),
          {newValue, oldValue}}},
        error);
}

bool DeleteParameter(const QString& databasePath, const QString& table, const QString& value, QString& error)
{
    return RunChanges(
        databasePath, table,
        {{QStringLiteral("delete from %1 where %2").arg(Bracketed(table), EqualsCondition(value)), {value}}}, error);
}

bool ClearParameters(const QString& databasePath, const QString& table, QString& error)
{
    return RunChanges(databasePath, table, {{QStringLiteral("delete from ") + Bracketed(table), {}}}, error);
}

} // namespace TimetableStore
