#pragma once

#include <QHash>
#include <QIODevice>

// Stands between Qt's PDF writer and the file it writes, and corrects the character maps
// (ToUnicode) of the fonts it embeds, which tell a PDF reader what text each glyph stands for.
//
// The writer gives a glyph the lowest character that the font draws with it. Noto Sans CJK draws
// the Kangxi radicals with the glyphs of the ideographs they look like, and they come first, so
// "人", "一", "日" and "页" would be read back, searched and copied as "⼈", "⼀", "⽇" and "⻚";
// the space would read as a tab. Here each of those characters becomes the one the text holds.
// Every correction keeps the bytes' length, so the file's table of offsets stays right.
//
// Everything else passes through unchanged, as it comes: nothing is held but the last few bytes.
class PdfCharacterMapFilter : public QIODevice
{
public:
    // Writes into target, which must be open for writing and outlive the filter. corrections maps
    // a character the writer gives to the one it stands for.
    PdfCharacterMapFilter(QIODevice& target, QHash<char16_t, char16_t> corrections);
    ~PdfCharacterMapFilter() override;

    bool isSequential() const override { return true; }
    // Writes what is still held; false when the target refused it.
    bool Flush();

    // The corrections for the fonts the print job uses: each radical and the tab to the ideograph
    // or the space drawn with the same glyph.
    static QHash<char16_t, char16_t> PrintFontCorrections();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool Pass(qsizetype size);
    void CorrectLine(QByteArray& line) const;

    QIODevice& m_target;
    QHash<char16_t, char16_t> m_corrections;
    QByteArray m_pending;
    bool m_inMap = false;
    bool m_failed = false;
};
