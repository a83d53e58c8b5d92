#pragma once

#include <QString>
#include <QVariant>

#include <vector>

// The criteria of a record set's Find and Filter: "column op value", conditions joined by
// "and" or "or". op is one of = <> < > <= >= like; value is a number, 'text' (a quote inside
// doubled) or #date#. Column names may be [bracketed].
namespace Criteria {

struct Condition
{
    QString column;
    QString op; // "=", "<>", "<", ">", "<=", ">=", "like"
    QVariant value; // qint64, double, QString or QDateTime
    QString joiner; // "and" or "or" before this condition; empty for the first
};

// Answers false, with the reason, for text not of that form.
bool Parse(const QString& text, std::vector<Condition>& out, QString& error);

// Does a text match a like-pattern? "%" and "*" stand for any run, "_" and "?" for one
// character; Latin letters match without regard to case.
bool Like(const QString& text, const QString& pattern);

} // namespace Criteria
