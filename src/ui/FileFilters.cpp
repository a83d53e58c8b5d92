/*
 * Turns file-type names whose pattern list sits in full-width parentheses into Qt name filters,
 * and finds a save dialog's default extension. The helpers take the trailing pattern list, ASCII
 * parentheses first and full-width second.
 */
#include "FileFilters.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The pattern list between the last pair of the given parentheses, when the filter ends with it.
QStringList PatternsBetween(const QString& filter, QChar open, QChar close)
{
    const QString trimmed = filter.trimmed();
    if (!trimmed.endsWith(close))
        return {};
    const qsizetype start = trimmed.lastIndexOf(open);
    if (start < 0)
        return {};
    // mid drops both brackets: for "a（*.x；*.y）" start is 1 and size 10, giving mid(2, 7) =
    // "*.x；*.y", then split on either semicolon or whitespace.
    const QString inside = trimmed.mid(start + 1, trimmed.size() - start - 2);
    static const QRegularExpression separators(QStringLiteral("[;；\\s]+"));
    return inside.split(separators, Qt::SkipEmptyParts);
}

QStringList Patterns(const QString& filter)
{
    const QStringList ascii = PatternsBetween(filter, u'(', u')');
    return ascii.isEmpty() ? PatternsBetween(filter, u'（', u'）') : ascii;
}

} // namespace

namespace FileFilters {

QString ToQtFilter(const QString& filter)
{
    if (!PatternsBetween(filter, u'(', u')').isEmpty())
        return filter;
    const QStringList patterns = PatternsBetween(filter, u'（', u'）');
    if (patterns.isEmpty())
        return filter;
    return filter.trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QStringList ToQtFilters(const QStringList& filters)
{
    QStringList converted;
    converted.reserve(filters.size());
    for (const QString& filter : filters)
        converted << ToQtFilter(filter);
    return converted;
}

QString DefaultSuffix(const QString& filter)
{
    const QStringList patterns = Patterns(filter);
    // Only a first pattern of the form "*.ext" counts; for "*.*" the rest is "*", which the
    // wildcard test rejects.
    if (patterns.isEmpty() || !patterns.first().startsWith(QStringLiteral("*.")))
        return {};
    const QString suffix = patterns.first().mid(2);
    static const QRegularExpression wildcard(QStringLiteral("[*?\\[\\]]"));
    if (suffix.isEmpty() || suffix.contains(wildcard))
        return {};
    return suffix;
}

QString WithDefaultSuffix(const QString& path, const QString& filter)
{
    const QString suffix = DefaultSuffix(filter);
    // A file name that already has any extension is kept, even one unlike the filter's.
    if (path.isEmpty() || suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    // A name ending in a dot gets the bare suffix, so "report." becomes "report.xls", not
    // "report..xls".
    return path.endsWith(u'.') ? path + suffix : path + u'.' + suffix;
}

} // namespace FileFilters
