// Ctrl+V reads whatever text another program left on the clipboard. No text may crash or hang the
// reader; text without quotes reads as plain tabs and line breaks; and the rows read, copied out
// again (every cell quoted, or only the cells that need it, as the grid copies them), read back the
// same.

#include "TabSeparatedText.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

QString Written(const QList<QStringList>& rows, bool quoteEveryCell, const QString& lineBreak)
{
    QString text;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (QString cell : row) {
            const bool needsQuotes
                = cell.contains(u'\t') || cell.contains(u'\n') || cell.contains(u'\r') || cell.contains(u'"');
            cells << (quoteEveryCell || needsQuotes ? u'"' + cell.replace(u'"', QStringLiteral("\"\"")) + u'"' : cell);
        }
        text += cells.join(u'\t') + lineBreak;
    }
    return text;
}

QList<QStringList> SplitPlainly(const QString& text)
{
    QStringList lines
        = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').split(u'\n');
    // A line break closing the text starts no row of its own.
    if (lines.last().isEmpty())
        lines.removeLast();
    QList<QStringList> rows;
    for (const QString& line : lines)
        rows << line.split(u'\t');
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QStringList> rows = TabSeparatedText::Rows(text);
    if (!text.contains(u'"') && rows != SplitPlainly(text))
        __builtin_trap();
    if (TabSeparatedText::Rows(Written(rows, true, QStringLiteral("\r\n"))) != rows)
        __builtin_trap();
    if (TabSeparatedText::Rows(Written(rows, false, QStringLiteral("\n"))) != rows)
        __builtin_trap();
    return 0;
}
