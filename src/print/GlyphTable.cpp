/*
 * Measures, breaks and places printed text using one font's own glyphs, and caches the result for
 * each character. Find is the one place where characters are looked up. It reads a glyph index and
 * a design advance from a raw font at 1000 pixels and keeps the advance in ems; a character with
 * no glyph is measured with Qt's font metrics instead. Covers, WidthEm, Lines and Run all go
 * through Find. Lines splits the text at line separators and passes each paragraph to
 * BreakParagraph. Run scales the em advances to a requested size, using a raw font kept for the
 * last size asked for.
 */
#include "GlyphTable.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <cmath>

namespace {

// Widths are read at a large size, where they come out exact.
constexpr qreal kReferencePixels = 1000;

// Calls visit(character, position, size) for each character of text, a surrogate pair as one.
template <typename Visit> void EachCharacter(QStringView text, Visit visit)
{
    // A high surrogate with no low one after it, or a lone low surrogate, is visited as its own
    // 16-bit value with size 1.
    for (qsizetype at = 0; at < text.size();) {
        const QChar c = text[at];
        if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text[at + 1]), at, 2);
            at += 2;
        } else {
            visit(static_cast<char32_t>(c.unicode()), at, 1);
            at += 1;
        }
    }
}

qsizetype WithoutTrailingSpaces(QStringView text, qsizetype start, qsizetype end)
{
    // Stops at start, so a span of only spaces gives end == start, an empty line.
    while (end > start && text[end - 1].isSpace())
        --end;
    return end;
}

} // namespace

GlyphTable::GlyphTable(const QFont& font)
    : m_font(font)
{
    // At 1000 pixels, an advance of 12.5 pixels is stored as 0.0125 em and multiplied back by
    // whatever size is printed.
    m_font.setPixelSize(static_cast<int>(kReferencePixels));
    m_reference = QRawFont::fromFont(m_font);
}

const GlyphTable::Glyph& GlyphTable::Find(char32_t character)
{
    const auto found = m_glyphs.constFind(character);
    if (found != m_glyphs.constEnd())
        return *found;
    const QString text = QString::fromUcs4(&character, 1);
    Glyph glyph;
    const QList<quint32> indexes = m_reference.glyphIndexesForString(text);
    // Index 0 is the font's missing glyph, and a result of other than one index also counts as
    // missing; either way index stays 0, so Covers reports the character as not covered.
    if (indexes.size() == 1 && indexes.first() != 0) {
        glyph.index = indexes.first();
        // Design metrics give the unhinted advance, so the advances of a text add up to its width
        // at any size.
        const QList<QPointF> advances = m_reference.advancesForGlyphIndexes(indexes, QRawFont::UseDesignMetrics);
        glyph.advanceEm = advances.value(0).x() / kReferencePixels;
    } else {
        // Qt's metrics may pick a fallback font, so the width is still measured even though this
        // table cannot draw the character.
        glyph.advanceEm = QFontMetricsF(m_font).horizontalAdvance(text) / kReferencePixels;
    }
    // Entries are never removed, so each character is looked up in the font at most once.
    return *m_glyphs.insert(character, glyph);
}

bool GlyphTable::Covers(QStringView text)
{
    bool covered = true;
    // Once a miss is found, Find is no longer called; an empty text counts as covered.
    EachCharacter(text, [&](char32_t c, qsizetype, qsizetype) {
        if (covered && Find(c).index == 0)
            covered = false;
    });
    return covered;
}

qreal GlyphTable::WidthEm(QStringView text)
{
    qreal width = 0;
    // A plain sum of advances, with no kerning or shaping, which matches how Run places glyphs.
    EachCharacter(text, [&](char32_t c, qsizetype, qsizetype) { width += Find(c).advanceEm; });
    return width;
}

QList<GlyphTable::Line> GlyphTable::Lines(const QString& text, qreal widthEm)
{
    QList<Line> lines;
    qsizetype start = 0;
    for (;;) {
        // Each U+2028 ends a paragraph and belongs to no line. A text without one is a single
        // paragraph, and an empty text still gives one empty line.
        qsizetype end = text.indexOf(QChar::LineSeparator, start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        BreakParagraph(text, start, end, widthEm, lines);
        if (last)
            break;
        start = end + 1;
    }
    return lines;
}

void GlyphTable::BreakParagraph(const QString& text, qsizetype start, qsizetype end, qreal widthEm, QList<Line>& lines)
{
    const QStringView view(text);
    const qsizetype visibleEnd = WithoutTrailingSpaces(view, start, end);
    const qreal whole = WidthEm(view.sliced(start, visibleEnd - start));
    // A paragraph that fits whole becomes one line without using the break finder.
    if (whole <= widthEm) {
        lines.append({start, visibleEnd - start, whole});
        return;
    }
    Line line {start, 0, 0};
    qreal lineWidth = 0; // up to the end of the last word taken, spaces included
    // Ends the current line at lineEnd. It drops the trailing spaces from the length and measures
    // the width again from the characters themselves, not from lineWidth.
    auto close = [&](qsizetype lineEnd) {
        const qsizetype visible = WithoutTrailingSpaces(view, line.start, lineEnd);
        line.length = visible - line.start;
        line.widthEm = WidthEm(view.sliced(line.start, line.length));
        lines.append(line);
    };
    // The break finder works on a copy of the paragraph, so its positions count from start and are
    // shifted back into text.
    const QString paragraph = text.mid(start, end - start);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, paragraph);
    qsizetype wordStart = start;
    while (breaks.toNextBoundary() >= 0) {
        const qsizetype wordEnd = start + breaks.position();
        // Skips the boundary at the paragraph's start, position 0, which closes no word.
        if (wordEnd <= wordStart)
            continue;
        const qreal word = WidthEm(view.sliced(wordStart, wordEnd - wordStart));
        const qreal wordVisible
            = WidthEm(view.sliced(wordStart, WithoutTrailingSpaces(view, wordStart, wordEnd) - wordStart));
        // A word fits if its visible part fits, while its trailing spaces still go into lineWidth.
        // Example: with a limit of 10 em and a line at 7, a word of 3 em visible and 3.3 with its
        // space joins the line, and lineWidth becomes 10.3.
        if (lineWidth + wordVisible <= widthEm) {
            lineWidth += word;
        } else {
            // Only a line that already holds something is closed; at the start of a line, an
            // oversized word goes straight to the character breaking below.
            if (wordStart > line.start) {
                close(wordStart);
                line = {wordStart, 0, 0};
                lineWidth = 0;
            }
            if (wordVisible <= widthEm) {
                lineWidth = word;
            } else {
                // A word wider than a line: as many characters as fit, line after line.
                EachCharacter(view.sliced(wordStart, wordEnd - wordStart), [&](char32_t c, qsizetype at, qsizetype) {
                    const qreal advance = Find(c).advanceEm;
                    const qsizetype position = wordStart + at;
                    // Breaks before a character that would overflow, but never at a line's first
                    // character, so every line takes at least one, and never before a space, which
                    // may hang past the limit; lineWidth carries the tail's width on to the next
                    // word.
                    if (lineWidth + advance > widthEm && position > line.start && !QChar::isSpace(c)) {
                        close(position);
                        line = {position, 0, 0};
                        lineWidth = 0;
                    }
                    lineWidth += advance;
                });
            }
        }
        wordStart = wordEnd;
    }
    // The last line ends at the paragraph's end; close drops its trailing spaces.
    close(end);
}

const QRawFont& GlyphTable::FontAt(qreal pixelSize)
{
    // The raw font is rebuilt only when the size changes by more than 1e-6 pixels, so runs at one
    // size share one raw font.
    if (!m_sized.isValid() || std::abs(m_sized.pixelSize() - pixelSize) > 1e-6) {
        m_sized = m_reference;
        m_sized.setPixelSize(pixelSize);
    }
    return m_sized;
}

QGlyphRun GlyphTable::Run(QStringView text, qreal pixelSize)
{
    QList<quint32> indexes;
    QList<QPointF> positions;
    qreal x = 0;
    EachCharacter(text, [&](char32_t c, qsizetype, qsizetype) {
        const Glyph& glyph = Find(c);
        indexes << glyph.index;
        positions << QPointF(x, 0);
        // Positions come from the cached em advances, so the run is WidthEm(text) times pixelSize
        // long.
        x += glyph.advanceEm * pixelSize;
    });
    QGlyphRun run;
    run.setRawFont(FontAt(pixelSize));
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    return run;
}
