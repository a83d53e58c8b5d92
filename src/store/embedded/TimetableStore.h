#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The weekly timetables and their parameter lists as they are kept in a timetable database (the
// semester's timetable.mdb in Lumora, tavlo.mdb in Tavlo). Widget-free: the windows show and edit
// what these read and write.
//
// A timetable table holds one row per grid row, in grid order; column k of the grid is field k of
// the row, by position. A parameter table has the one column 参数, one row per entry in entry order.
//
// Table names are the programs' fixed names, never typed text; they are bracketed in statements
// and a name holding "]" is refused. Values go in as bound parameters. Every operation opens the
// database and closes it again before it returns. Writes answer false with the reason in error and
// leave the table as it was.
namespace TimetableStore {

inline constexpr int kRowCount = 14;
inline constexpr int kColumnCount = 8;
// The separator rows after the morning and the afternoon periods.
inline constexpr int kMorningSeparatorRow = 4;
inline constexpr int kAfternoonSeparatorRow = 9;

// "节次", "星期一" … "星期日".
QStringList ColumnTitles();
// The columns of a timetable table as its create statement gives them: "节次 TEXT,星期一 TEXT,...".
QString ColumnDefinitions();
// The create statements of a timetable table and of a parameter table, for the programs' fixed
// table names.
QString CreateStatement(const QString& table);
QString CreateParameterStatement(const QString& table);
// The 14 rows shown for a table without rows: the period labels " 01 " … " 12 " in column 0 (one
// space on each side), three spaces in row 4, empty text in row 9, every other cell empty.
QList<QStringList> EmptyTimetable();

// Every row of the table, every field as text by position. Empty when the table has no rows or
// cannot be read.
QList<QStringList> ReadTimetable(const QString& databasePath, const QString& table);
// Replaces the table's rows by these, all or nothing.
bool WriteTimetable(const QString& databasePath, const QString& table, const QList<QStringList>& rows, QString& error);

// The entries of a parameter table in record order; empty when it has none or cannot be read.
QStringList ReadParameters(const QString& databasePath, const QString& table);
// Replaces the entries of a parameter table, all or nothing.
bool WriteParameters(const QString& databasePath, const QString& table, const QStringList& values, QString& error);
// Adds the seed entries, in order, when the parameter table holds no row. Answers true when the
// table already had rows or the entries were added.
bool SeedParametersWhenEmpty(const QString& databasePath, const QString& table, const QStringList& seeds,
                             QString& error);

// The rows whose entry is value (an empty value also finds entries stored without a value); -1
// when the table cannot be read.
int CountParameter(const QString& databasePath, const QString& table, const QString& value);
bool AddParameter(const QString& databasePath, const QString& table, const QString& value, QString& error);
// Every entry equal to oldValue becomes newValue.
bool RenameParameter(const QString& databasePath, const QString& table, const QString& oldValue,
                     const QString& newValue, QString& error);
// Every entry equal to value goes.
bool DeleteParameter(const QString& databasePath, const QString& table, const QString& value, QString& error);
bool ClearParameters(const QString& databasePath, const QString& table, QString& error);

} // namespace TimetableStore
