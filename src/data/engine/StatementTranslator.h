#pragma once

#include <QString>
#include <QStringList>

// Turns the statements the programs write (in the Access dialect) into statements of the
// engine. It knows exactly the shapes the programs use and refuses what it does not know; it is
// not a general translator.
//
// What it keeps of the Access dialect:
// - "delete * from T";
// - "[bracketed]" names, and "[path of this file].[table]" for a table of the open file;
// - "create table T (name TYPE, ...)" with the Access type words. TEXT columns compare without
//   regard to the case of Latin letters and sort Chinese by pinyin; INTEGER, DATE and the other
//   typed columns refuse a value of another type, so nothing of such a statement is written;
//   DATE values are kept in a form that sorts as dates;
// - "alter database password [new] [old]".
namespace StatementTranslator {

// The collation of TEXT columns and the functions of the column checks, registered on every
// connection by the engine.
inline constexpr const char* kTextCollation = "ZH_NOCASE";
inline constexpr const char* kDateFunction = "lumora_date";
// The checks of INTEGER and number columns. Column checks run before a value takes the column's
// type, so a text such as "12" must be judged by what it would become.
inline constexpr const char* kIntegerFunction = "lumora_integer";
inline constexpr const char* kNumberFunction = "lumora_number";

enum class Kind
{
    Query, // gives rows
    Change, // insert, update, delete, drop: one engine statement
    CreateTable, // several engine statements, to run together
    AlterPassword, // re-keys the file: newPassword, oldPassword
};

struct Translation
{
    Kind kind = Kind::Change;
    QStringList statements;
    // For "select * from T [where ...] [order by ...]": T, and the first column of the
    // statement is then the row's identity, hidden from the fields.
    QString baseTable;
    QString newPassword;
    QString oldPassword;
    QString error; // non-empty: refused, and why
};

// thisFilePath: the open file, so that "[its path].[table]" names a table of it.
Translation Translate(const QString& statement, const QString& thisFilePath);

// The triggers that keep a DATE column in its stored form (a renamed table needs them anew).
QStringList DateColumnTriggers(const QString& table, const QString& column);

// An identifier written for the engine: in double quotes, inner ones doubled.
QString Quote(const QString& identifier);

// The hidden identity column of a base-table query.
inline constexpr const char* kRowIdColumn = "$rowid";

} // namespace StatementTranslator
