#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

// One syllable of pinyin: its letters in ASCII with ü written as v ("zhang", "lv"), its tone (1 to
// 4, 0 for the neutral tone) and which letter carries the tone mark.
struct PinyinSyllable
{
    std::string_view letters;
    int tone = 0;
    int markedLetter = 0;
};

// How Chinese characters are read in pinyin: as ICU's Han-Latin transliteration reads each
// character on its own (its few phrase rules, such as 重庆, are not applied), and, as the first
// character of a personal name, as its surname reading where that differs (曾 zēng, 单 shàn, 解 xiè,
// 仇 qiú, 朴 piáo, 区 ōu, 查 zhā and the others of ICU's Han-Latin/Names). The readings are taken
// from ICU when the program is built; looking one up never calls ICU.
namespace PinyinReadings {

// The syllable of character c, or -1 when it has no reading (not a Chinese character, or one that
// ICU does not read).
int SyllableOf(char32_t c);
// The surname reading of c, or -1 when c has none of its own.
int SurnameSyllableOf(char32_t c);
PinyinSyllable Syllable(int syllable);

// The syllable with its tone mark: "zhāng", "lǚ".
QString Spelled(const PinyinSyllable& syllable);

// A name as it reads: the toned syllables of its Chinese characters, set apart by blanks, and
// its other characters as they are ("曾小明" reads "zēng xiǎo míng", "李Lei" reads "lǐ Lei").
QString NameSpelling(QStringView name);

} // namespace PinyinReadings
