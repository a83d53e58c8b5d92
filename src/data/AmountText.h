#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Sums of money in 元, with 角 and 分: typed, imported and shown with at most two decimals.
// The engine keeps them as numbers; arithmetic on them goes through whole 分 so that no sum
// drifts by a binary fraction.
namespace AmountText {

// Reads "12", "12.5", "12.50", "-3.05" (blanks around allowed) as whole 分; a text with more
// than two decimals, a grouping comma or anything else is no amount.
std::optional<qint64> CentsOf(QStringView text);
// A stored value (a whole number of 元 in files of earlier versions) as whole 分.
qint64 CentsOfValue(double yuan);
// The value the engine stores for that many 分.
double Yuan(qint64 cents);
// "12.50", "-3.05", "888.00".
QString Text(qint64 cents);
QString TextOfValue(double yuan);
// What a person is told when a text typed or imported for that column is no amount.
QString Refusal(const QString& column, const QString& text);

} // namespace AmountText
