#pragma once

#include <QString>

// The rules for the names a teacher gives: an item's name becomes a directory name, a textbook
// system's name a directory name and the name of its tree table in books.mdb.
namespace TextbookNames {

// The names that can never be a system: the fixed tables of books.mdb and the placeholder title
// shown after the tree was cleared.
bool IsReservedSystemName(const QString& name);

// Not empty, not "." or "..", and none of \ / : * ? " < > |.
bool IsUsableItemName(const QString& name);

// An item name that is also free of . ! ` [ ] and does not begin with the engine's own prefix
// "sqlite_", so that it can stand bracketed as a table name. Reserved names pass this test; they
// are refused as taken.
bool IsUsableSystemName(const QString& name);

// A usable system name that is not reserved: the only names whose tree tables are read or
// written.
bool IsSystemTableName(const QString& name);

} // namespace TextbookNames
