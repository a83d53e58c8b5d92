/*
 * Converts between amount text, whole cents as qint64, and yuan as double. Parsing is strict:
 * digits with an optional sign and at most two decimals. Formatting always writes two decimals.
 * Refusal words the message for text that does not parse.
 */
#include "AmountText.h"

#include <cmath>

namespace AmountText {

namespace {

// Far beyond any class fund, and well inside the range a double holds exactly in 分.
constexpr qint64 kLargestCents = 100'000'000'000'000LL;

} // namespace

std::optional<qint64> CentsOf(QStringView text)
{
    QStringView rest = text.trimmed();
    bool negative = false;
    if (rest.startsWith(u'-') || rest.startsWith(u'+')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    const qsizetype point = rest.indexOf(u'.');
    const QStringView whole = point < 0 ? rest : rest.left(point);
    const QStringView fraction = point < 0 ? QStringView() : rest.mid(point + 1);
    // Refuses "", ".5", "12." and "1.234".
    if (whole.isEmpty() || fraction.size() > 2 || (point >= 0 && fraction.isEmpty()))
        return std::nullopt;
    qint64 cents = 0;
    for (const QChar c : whole) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        cents = cents * 10 + (c.unicode() - u'0');
        // Checked at each digit, so the value stops before it could overflow when multiplied by
        // 100.
        if (cents > kLargestCents / 100)
            return std::nullopt;
    }
    cents *= 100;
    qint64 scale = 10;
    for (const QChar c : fraction) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // The scale is 10 and then 1, so "12.5" gives 1200 + 50 = 1250, and "12.05" gives 1200 + 0
        // + 5 = 1205.
        cents += (c.unicode() - u'0') * scale;
        scale /= 10;
    }
    return negative ? -cents : cents;
}

qint64 CentsOfValue(double yuan)
{
    // Rounding to the nearest cent absorbs the binary error in the product, which is seldom a
    // whole number.
    return static_cast<qint64>(std::llround(yuan * 100.0));
}

double Yuan(qint64 cents)
{
    return static_cast<double>(cents) / 100.0;
}

QString Text(qint64 cents)
{
    // Sign and magnitude are written apart, so -5 gives "-0.05" and 1250 gives "12.50".
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QChar(u'0'));
}

QString TextOfValue(double yuan)
{
    return Text(CentsOfValue(yuan));
}

QString Refusal(const QString& column, const QString& text)
{
    return QStringLiteral("%1必须是金额，最多两位小数，例如12.50：%2").arg(column, text);
}

} // namespace AmountText
