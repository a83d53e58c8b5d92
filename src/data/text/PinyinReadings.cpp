/*
 * Looks characters up in the tables written at build time and turns syllables into text.
 * SyllableOf reads a two-level block table, SurnameSyllableOf binary-searches the sorted surname
 * characters, and Syllable unpacks a syllable id into letters and tone. Spelled and NameSpelling
 * build on these three, the latter trying the surname reading only for the name's first non-blank
 * character.
 */
#include "PinyinReadings.h"

#include "PinyinTable.h"

#include <QList>

#include <algorithm>

namespace PinyinReadings {

int SyllableOf(char32_t c)
{
    // Keeps the block index within the kBlockCount entries of kBlockOf.
    if (c > PinyinTable::kLastCodePoint)
        return -1;
    const int block = PinyinTable::kBlockOf[c / PinyinTable::kBlockSize];
    if (block == 0)
        return -1;
    // Stored values are 1 + syllable, so an empty slot (0) comes out as -1.
    return PinyinTable::kReadings[(block - 1) * PinyinTable::kBlockSize + c % PinyinTable::kBlockSize] - 1;
}

int SurnameSyllableOf(char32_t c)
{
    const char32_t* end = PinyinTable::kSurnameCharacters + PinyinTable::kSurnameCount;
    // kSurnameCharacters is sorted by code point, which lower_bound needs.
    const char32_t* found = std::lower_bound(PinyinTable::kSurnameCharacters, end, c);
    if (found == end || *found != c)
        return -1;
    return PinyinTable::kSurnameSyllables[found - PinyinTable::kSurnameCharacters] - 1;
}

PinyinSyllable Syllable(int syllable)
{
    const int start = PinyinTable::kLetterStart[syllable];
    const int length = PinyinTable::kLetterStart[syllable + 1] - start;
    const int toneMark = PinyinTable::kToneMark[syllable];
    // kToneMark packs tone + 8 × marked letter: "zhang" marked on its 'a' (index 2) with tone 1 is
    // stored as 17, read back as 17 % 8 = 1 and 17 / 8 = 2.
    return {std::string_view(PinyinTable::kLetters + start, static_cast<size_t>(length)), toneMark % 8, toneMark / 8};
}

QString Spelled(const PinyinSyllable& syllable)
{
    // Combining macron, acute, caron and grave, composed with their letters below.
    static const char16_t kToneMarks[] = {0, 0x0304, 0x0301, 0x030C, 0x0300};
    QString text;
    for (size_t i = 0; i < syllable.letters.size(); ++i) {
        const char letter = syllable.letters[i];
        text += letter == 'v' ? QChar(0x00FC) : QChar(QLatin1Char(letter));
        if (syllable.tone != 0 && static_cast<int>(i) == syllable.markedLetter)
            text += QChar(kToneMarks[syllable.tone]);
    }
    // NFC joins each letter with its mark, so ü with a caron becomes the single character of "lǚ".
    return text.normalized(QString::NormalizationForm_C);
}

QString NameSpelling(QStringView name)
{
    QString text;
    bool first = true;
    bool lastWasSyllable = false;
    for (const char32_t c : name.toUcs4()) {
        // Leading blanks are skipped, so the surname reading still falls to the first real
        // character.
        if (first && QChar::isSpace(c))
            continue;
        int syllable = first ? SurnameSyllableOf(c) : -1;
        if (syllable < 0)
            syllable = SyllableOf(c);
        first = false;
        if (syllable < 0) {
            // Sets a syllable apart from the text after it, as in "lǐ Lei".
            if (lastWasSyllable)
                text += u' ';
            text += QString::fromUcs4(&c, 1);
            lastWasSyllable = false;
            continue;
        }
        if (!text.isEmpty() && !text.endsWith(u' '))
            text += u' ';
        text += Spelled(Syllable(syllable));
        lastWasSyllable = true;
    }
    return text;
}

} // namespace PinyinReadings
