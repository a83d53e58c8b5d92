#pragma once

#include <QDate>
#include <QString>

namespace SemesterRules {

// The number of Sundays d with start < d <= end; negative, by the same rule, when end comes
// before start.
int WeeksBetween(const QDate& start, const QDate& end);

// Can the name be a semester's directory name? Not when empty after trimming, "." or "..",
// holding any of \ / : * ? " < > |, or a square bracket (the semester's database path is written
// inside brackets in statements).
bool IsUsableName(const QString& name);

} // namespace SemesterRules
