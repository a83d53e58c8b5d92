#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QStringView>

// The glyphs and widths of one printing font, looked up once per character and kept, and the lines
// a text breaks into. Qt measures a text by shaping it and asks the font for every glyph's width
// again each time; a 10,000-row list asks hundreds of thousands of times. Printed text here is
// set glyph by glyph from the font's character map, without shaping, so that widths simply add up
// and the PDF's character map can name each glyph's character.
//
// Widths are in ems: multiplied by a pixel size they are pixels at that size. A character the font
// has no glyph for is measured with Qt's fallback fonts and is not Covered: such a text is left to
// Qt to lay out and draw.
class GlyphTable
{
public:
    // One line of a text broken into lines: where it starts, how long it is without the spaces at
    // its end, and its width.
    struct Line
    {
        qsizetype start = 0;
        qsizetype length = 0;
        qreal widthEm = 0;
    };

    // font names the family and the weight; its size does not matter.
    explicit GlyphTable(const QFont& font);

    bool Covers(QStringView text);
    qreal WidthEm(QStringView text);
    // The lines of text no wider than widthEm: each line separator (U+2028) ends a line; a line
    // breaks where the rules of line breaking allow (between words, between Chinese characters),
    // and a word wider than a line breaks between its characters. At least one line.
    QList<Line> Lines(const QString& text, qreal widthEm);
    // The glyphs of text at that pixel size, placed from the origin along the baseline. Only for a
    // text the table covers.
    QGlyphRun Run(QStringView text, qreal pixelSize);

private:
    struct Glyph
    {
        quint32 index = 0; // 0: the font has none
        qreal advanceEm = 0;
    };

    const Glyph& Find(char32_t character);
    const QRawFont& FontAt(qreal pixelSize);
    // Adds [start, end) of a paragraph to lines, breaking it where it must.
    void BreakParagraph(const QString& text, qsizetype start, qsizetype end, qreal widthEm, QList<Line>& lines);

    QFont m_font;
    QRawFont m_reference;
    QHash<char32_t, Glyph> m_glyphs;
    QRawFont m_sized; // the last size asked for
};
