/*
 * Checks SemesterRules' date and name rules, each from a table of cases run in a loop.
 * WeeksBetween counts the Sundays after the start up to and including the end, and the count turns
 * negative when the dates are reversed. TermOf places September 1 to January 31 in the first term
 * and February 1 to August 31 in the second. The second term's stated end stays July 31, so August
 * falls in it as holidays. IsUsableName accepts names that can stand as one directory.
 */
#include "SemesterRules.h"

#include <gtest/gtest.h>

namespace {

TEST(SemesterRules, WeeksCountTheSundaysAfterTheStartUpToTheEnd)
{
    struct Case
    {
        QDate start, end;
        int weeks;
    };
    // Worked case: Monday 2014-09-01 to Sunday 2015-01-18 spans Sundays 2014-09-07 through
    // 2015-01-18, which is 133 days or 19 weeks apart, so 20 Sundays. A start on a Sunday is not
    // counted, so Sunday to the next Saturday gives 0.
    const Case cases[] = {
        {QDate(2015, 3, 7), QDate(2015, 3, 7), 0}, // the same day
        {QDate(2015, 3, 7), QDate(2015, 3, 8), 1}, // Saturday to the next Sunday
        {QDate(2015, 3, 8), QDate(2015, 3, 14), 0}, // Sunday to the following Saturday
        {QDate(2014, 9, 1), QDate(2015, 1, 18), 20}, // Monday to a Sunday, 139 days
        {QDate(2015, 3, 8), QDate(2015, 3, 15), 1}, // Sunday to Sunday
        {QDate(2015, 1, 18), QDate(2014, 9, 1), -20}, // the end before the start
        {QDate(2015, 3, 14), QDate(2015, 3, 8), 0},
    };
    // The two dates are streamed into the failure message so a failing row of the table can be
    // identified.
    for (const Case& c : cases)
        EXPECT_EQ(SemesterRules::WeeksBetween(c.start, c.end), c.weeks)
            << c.start.toString().toStdString() << " " << c.end.toString().toStdString();
}

TEST(SemesterRules, TheTermOfADayNamesItsSchoolYear)
{
    struct Case
    {
        QDate day;
        const char* name;
        QDate start, end;
    };
    // A January day belongs to the school year that began the previous September, so 2000-01-01
    // falls in 1999-2000's first term.
    const Case cases[] = {
        {QDate(2026, 9, 1), "2026-2027学年第一学期", QDate(2026, 9, 1), QDate(2027, 1, 31)}, // its first day
        {QDate(2026, 12, 31), "2026-2027学年第一学期", QDate(2026, 9, 1), QDate(2027, 1, 31)},
        {QDate(2027, 1, 31), "2026-2027学年第一学期", QDate(2026, 9, 1), QDate(2027, 1, 31)}, // its last day
        {QDate(2027, 2, 1), "2026-2027学年第二学期", QDate(2027, 2, 1), QDate(2027, 7, 31)},
        {QDate(2027, 3, 15), "2026-2027学年第二学期", QDate(2027, 2, 1), QDate(2027, 7, 31)},
        {QDate(2027, 8, 31), "2026-2027学年第二学期", QDate(2027, 2, 1), QDate(2027, 7, 31)}, // the holidays
        {QDate(2000, 1, 1), "1999-2000学年第一学期", QDate(1999, 9, 1), QDate(2000, 1, 31)},
    };
    for (const Case& c : cases) {
        const SemesterRules::SchoolTerm term = SemesterRules::TermOf(c.day);
        EXPECT_EQ(term.name, QString::fromUtf8(c.name)) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(term.start, c.start) << c.day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(term.end, c.end) << c.day.toString(Qt::ISODate).toStdString();
    }
}

TEST(SemesterRules, NamesMustBeUsableAsOneDirectory)
{
    // Spaces, parentheses, apostrophes and Chinese text are allowed. Empty or blank names, dot
    // names, path separators and the characters : * ? " < > | [ ] and newline are refused.
    for (const char* name : {"2014-2015第一学期", "初三(2)班 下学期", "O'Neil's term"})
        EXPECT_TRUE(SemesterRules::IsUsableName(QString::fromUtf8(name))) << name;
    for (const char* name :
         {"", "  ", ".", "..", "a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a[b", "a]b", "a\nb"})
        EXPECT_FALSE(SemesterRules::IsUsableName(QString::fromUtf8(name))) << name;
}

} // namespace
