#pragma once

#include <QDate>
#include <QString>

namespace SemesterRules {

// A school term as the semester window offers it for a new semester.
struct SchoolTerm
{
    QString name; // "2026-2027学年第一学期"
    QDate start;
    QDate end;
};

// The term a day falls in. The first term runs from 1 September to 31 January, the second from
// 1 February to 31 July; a day in August belongs to the second term that has just ended, since
// the summer holidays are when the coming year is not yet begun.
SchoolTerm TermOf(const QDate& day);

// The number of Sundays d with start < d <= end; negative, by the same rule, when end comes
// before start.
int WeeksBetween(const QDate& start, const QDate& end);

// Can the name be a semester's directory name? Not when empty after trimming, "." or "..",
// holding any of \ / : * ? " < > |, or a square bracket (the semester's database path is written
// inside brackets in statements).
bool IsUsableName(const QString& name);

} // namespace SemesterRules
