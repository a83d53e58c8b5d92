#include "SemesterRules.h"

namespace SemesterRules {

int WeeksBetween(const QDate& start, const QDate& end)
{
    if (!start.isValid() || !end.isValid() || start == end)
        return 0;
    const qint64 days = start.daysTo(end);
    int weeks = static_cast<int>(days / 7);
    // Weekdays numbered 1 for Sunday to 7 for Saturday.
    const int startDay = start.dayOfWeek() % 7 + 1;
    const int endDay = end.dayOfWeek() % 7 + 1;
    if (days > 0 && endDay < startDay)
        ++weeks;
    else if (days < 0 && startDay < endDay)
        --weeks;
    return weeks;
}

bool IsUsableName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == u"." || trimmed == u"..")
        return false;
    for (const QChar c : name) {
        if (QStringLiteral("\\/:*?\"<>|[]").contains(c) || c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace SemesterRules
