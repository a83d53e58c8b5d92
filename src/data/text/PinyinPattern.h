#pragma once

#include <QString>
#include <QStringView>

#include <string_view>
#include <vector>

// The engine function that matches a name against typed text, for a statement's condition:
// "select * from 学生信息 where pinyin_match(姓名, ?)" with the typed text bound. NULL names do
// not match. The typed text is prepared once per statement, and no row calls ICU.
inline constexpr const char* kPinyinMatchFunction = "pinyin_match";

// Text typed to find a person by name, prepared once and matched against many names.
//
// A name matches when the typed text, read without regard to case, blanks, middle dots, hyphens
// and apostrophes, runs through consecutive characters of the name, starting at any of them. Each Chinese
// character is passed by itself typed as it is, by its full pinyin, or by the first letter of its
// pinyin (zh, ch and sh also count as first letters); the typed text may end inside a syllable.
// So "zzx", "zhangzixuan", "zhang", "zhangzx", "zixuan" and "张zx" all find 张梓轩. A typed tone
// mark must be the syllable's ("zhāng" finds 张, "zhǎng" does not); letters typed without marks
// match any tone. "v", "u" and "ü" all pass the ü of 吕 (lǚ). The first character of a name is also
// passed by its surname reading (曾小明: "zxm", as well as ICU's "cxm"; see PinyinReadings). Other
// characters (Latin letters, digits) are passed by themselves, full-width ones as their ASCII forms.
//
// An empty text (nothing but blanks) matches every name.
class PinyinPattern
{
public:
    explicit PinyinPattern(QStringView typed);

    bool IsEmpty() const { return m_items.empty(); }
    bool Matches(QStringView name) const;
    // The same on UTF-8 bytes, as the engine hands a stored name over.
    bool MatchesUtf8(std::string_view name) const;

private:
    // A typed character: its folded code point and, for a letter of pinyin, that letter (ü as v)
    // and the tone its mark gives (0 for none).
    struct Item
    {
        char32_t character = 0;
        char letter = 0;
        int tone = 0;
    };
    class Matcher;

    std::vector<Item> m_items;
};
