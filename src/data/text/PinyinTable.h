#pragma once

#include <cstdint>

// The pinyin of every Chinese character that ICU's Han-Latin transliteration can read, taken from
// ICU when the program is built (MakePinyinTable.cpp writes the definitions). ICU needs about half
// a second to build that transliterator and some 25 µs for each character it reads; a search over
// a million names can wait for neither, while looking a character up here costs two array reads.
namespace PinyinTable {

inline constexpr int kBlockSize = 256;
// Han characters end in plane 3; everything after that has no reading.
inline constexpr char32_t kLastCodePoint = 0x3FFFF;
inline constexpr int kBlockCount = (kLastCodePoint + 1) / kBlockSize;

// Syllable s (0-based) is kLetters[kLetterStart[s], kLetterStart[s + 1]): ASCII letters with ü
// written as v ("zhang", "lv"). kToneMark[s] is the tone (1 to 4, 0 for the neutral tone) plus 8
// times the index of the letter that carries the tone mark.
extern const int kSyllableCount;
extern const char kLetters[];
extern const uint16_t kLetterStart[];
extern const uint8_t kToneMark[];

// The reading of character c: b = kBlockOf[c / kBlockSize]; none when b is 0, else
// r = kReadings[(b - 1) * kBlockSize + c % kBlockSize]; none when r is 0, else syllable r - 1.
extern const uint16_t kBlockOf[kBlockCount];
extern const uint16_t kReadings[];

// Characters read otherwise as the first character of a personal name (曾 zēng, 单 shàn ...),
// sorted by code point, with 1 + their syllable.
extern const int kSurnameCount;
extern const char32_t kSurnameCharacters[];
extern const uint16_t kSurnameSyllables[];

} // namespace PinyinTable
