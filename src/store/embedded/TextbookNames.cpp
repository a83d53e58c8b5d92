/*
 * Checks the names a teacher gives against character and reserved-name rules. Each stricter test
 * calls the one before it, so a name that passes IsSystemTableName passes every other test.
 */
#include "TextbookNames.h"

namespace TextbookNames {

bool IsReservedSystemName(const QString& name)
{
    return name == u"教材体系" || name == u"配套说明" || name == u"树型框同步" || name == u"教材目录";
}

bool IsUsableItemName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        // Any one of these characters anywhere in the name refuses it.
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

bool IsUsableSystemName(const QString& name)
{
    // The prefix is matched regardless of case, so "SQLite_x" is refused too.
    if (!IsUsableItemName(name) || name.startsWith(u"sqlite_", Qt::CaseInsensitive))
        return false;
    for (const QChar c : name) {
        if (QStringView(u".!`[]").contains(c))
            return false;
    }
    return true;
}

bool IsSystemTableName(const QString& name)
{
    return IsUsableSystemName(name) && !IsReservedSystemName(name);
}

} // namespace TextbookNames
