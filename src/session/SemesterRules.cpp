/*
 * Calendar rules for semesters: counting weeks between two days, naming the school term a day
 * falls in, and checking a semester's directory name.
 */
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
    // Each whole week holds one Sunday. The leftover days cross one more Sunday when the end's
    // weekday wraps before the start's. Example: Saturday to the next Monday gives days 2 and
    // weeks 0; endDay 2 < startDay 7 then makes it 1.
    if (days > 0 && endDay < startDay)
        ++weeks;
    else if (days < 0 && startDay < endDay)
        --weeks;
    return weeks;
}

SchoolTerm TermOf(const QDate& day)
{
    const int year = day.year();
    const int month = day.month();
    if (month >= 9 || month == 1) {
        // January belongs to the term that began the September before.
        const int first = month >= 9 ? year : year - 1;
        return {QStringLiteral("%1-%2学年第一学期").arg(first).arg(first + 1), QDate(first, 9, 1),
                QDate(first + 1, 1, 31)};
    }
    return {QStringLiteral("%1-%2学年第二学期").arg(year - 1).arg(year), QDate(year, 2, 1), QDate(year, 7, 31)};
}

bool IsUsableName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == u"." || trimmed == u"..")
        return false;
    // Checks the untrimmed name, so a tab or newline at either end is refused even though trimming
    // hid it above.
    for (const QChar c : name) {
        if (QStringLiteral("\\/:*?\"<>|[]").contains(c) || c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace SemesterRules
