#include "TabSeparatedText.h"

namespace TabSeparatedText {

namespace {

bool EndsCell(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r';
}

// The quoted cell that opens at start, and where it ends (just past its closing quote); false when
// the cell is not closed as a quoted one.
bool ReadQuoted(const QString& text, qsizetype start, QString& cell, qsizetype& end)
{
    cell.clear();
    for (qsizetype at = start + 1; at < text.size(); ++at) {
        if (text[at] != u'"') {
            cell += text[at];
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == u'"') {
            cell += u'"';
            ++at;
            continue;
        }
        end = at + 1;
        return end == text.size() || EndsCell(text[end]);
    }
    return false;
}

} // namespace

QList<QStringList> Rows(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    qsizetype at = 0;
    while (at < text.size()) {
        QString cell;
        qsizetype end = at;
        if (text[at] != u'"' || !ReadQuoted(text, at, cell, end)) {
            end = at;
            while (end < text.size() && !EndsCell(text[end]))
                ++end;
            cell = text.mid(at, end - at);
        }
        row << cell;
        if (end == text.size()) {
            at = end;
            break;
        }
        at = end + 1;
        if (text[end] == u'\t') {
            // A tab closing the text leaves one empty cell after it.
            if (at == text.size())
                row << QString();
            continue;
        }
        if (text[end] == u'\r' && at < text.size() && text[at] == u'\n')
            ++at;
        rows << row;
        row.clear();
    }
    if (!row.isEmpty())
        rows << row;
    return rows;
}

} // namespace TabSeparatedText
