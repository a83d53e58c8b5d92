#include "PinyinPattern.h"

#include "PinyinReadings.h"

#include <QList>

#include <algorithm>
#include <cstdint>

namespace {

// Names and typed text alike are read past these: "买买提·艾力" is found by "maimaitiaili", "O'Brien"
// by "obrien", and the apostrophe of pinyin ("xi'an") separates syllables.
bool IsIgnorable(char32_t c)
{
    return QChar::isSpace(c) || c == u'-' || c == u'.' || c == u'\'' || c == 0x2019 || c == 0x00B7 || c == 0x2022
        || c == 0x2027 || c == 0x30FB || c == 0xFF65;
}

// Full-width forms as their ASCII ones, and without regard to case.
char32_t Fold(char32_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        c -= 0xFEE0;
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
    return QChar::toLower(c);
}

// A letter of pinyin as typed: a to z, or one carrying a tone mark or the diaeresis of ü.
void ReadPinyinLetter(char32_t c, char& letter, int& tone)
{
    letter = 0;
    tone = 0;
    if (c >= u'a' && c <= u'z') {
        letter = static_cast<char>(c);
        return;
    }
    if (c < 0xC0 || c > 0x1EFF)
        return;
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    if (decomposed.isEmpty() || decomposed[0] < u'a' || decomposed[0] > u'z')
        return;
    char base = static_cast<char>(decomposed[0].unicode());
    int mark = 0;
    for (qsizetype i = 1; i < decomposed.size(); ++i) {
        const char16_t m = decomposed[i].unicode();
        if (m == 0x0308 && (base == 'u' || base == 'v')) {
            base = 'v';
            continue;
        }
        const int t = m == 0x0304 ? 1 : m == 0x0301 ? 2 : m == 0x030C ? 3 : m == 0x0300 ? 4 : 0;
        if (t == 0 || mark != 0)
            return;
        mark = t;
    }
    letter = base;
    tone = mark;
}

// One code point of UTF-8 at position i, which moves past it; a byte that starts no valid sequence
// reads as U+FFFD, so a damaged stored text still matches where it can.
char32_t DecodeUtf8(std::string_view text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<size_t>(length) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<size_t>(k));
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    i += static_cast<size_t>(length);
    return c;
}

} // namespace

// Reads a name one character at a time and answers as soon as the typed text has run through
// consecutive characters of it. It keeps only which typed positions can be reached before the
// next character (a match may begin at any character), so a name of any length is matched in one
// pass with memory for the typed text only.
class PinyinPattern::Matcher
{
public:
    explicit Matcher(const std::vector<Item>& items)
        : m_items(items)
        , m_itemCount(static_cast<int>(items.size()))
    {
        const size_t size = items.size() + 1;
        if (size <= kInlineReach) {
            m_reach = m_inlineReach;
            m_next = m_inlineReach + kInlineReach;
        } else {
            m_heapReach.resize(2 * size);
            m_reach = m_heapReach.data();
            m_next = m_heapReach.data() + size;
        }
        std::fill(m_reach, m_reach + size, uint8_t(0));
    }

    bool Feed(char32_t c)
    {
        if (IsIgnorable(c))
            return false;
        const char32_t character = Fold(c);
        int syllables[2] = {PinyinReadings::SyllableOf(c), -1};
        if (m_first && syllables[0] >= 0) {
            const int surname = PinyinReadings::SurnameSyllableOf(c);
            if (surname >= 0) {
                syllables[1] = syllables[0];
                syllables[0] = surname;
            }
        }
        m_first = false;

        m_reach[0] = 1;
        std::fill(m_next, m_next + m_itemCount + 1, uint8_t(0));
        for (int item = 0; item < m_itemCount; ++item) {
            if (m_reach[item] && Pass(item, character, syllables))
                return true;
        }
        std::swap(m_reach, m_next);
        return false;
    }

private:
    static constexpr size_t kInlineReach = 64;

    bool LetterPasses(const Item& typed, const PinyinSyllable& syllable, int k) const
    {
        const char letter = syllable.letters[static_cast<size_t>(k)];
        const bool same = typed.letter == letter || (typed.letter == 'u' && letter == 'v');
        return same && (typed.tone == 0 || (k == syllable.markedLetter && typed.tone == syllable.tone));
    }

    // Marks where the typed text can stand after this character passes items from item on;
    // answers true when it reaches the end.
    bool Reach(int item)
    {
        if (item == m_itemCount)
            return true;
        m_next[item] = 1;
        return false;
    }

    bool Pass(int item, char32_t character, const int (&syllables)[2])
    {
        const Item& typed = m_items[static_cast<size_t>(item)];
        if (typed.character == character && Reach(item + 1))
            return true;
        if (typed.letter == 0)
            return false;
        for (const int s : syllables) {
            if (s < 0)
                continue;
            const PinyinSyllable syllable = PinyinReadings::Syllable(s);
            const int length = static_cast<int>(syllable.letters.size());
            int k = 0;
            while (k < length && item + k < m_itemCount
                   && LetterPasses(m_items[static_cast<size_t>(item + k)], syllable, k))
                ++k;
            if (k == 0)
                continue;
            // The typed text ends within this syllable, or right after it.
            if (item + k == m_itemCount)
                return true;
            if (k == length)
                Reach(item + k);
            // Only the first letter, or the first two of zh, ch and sh.
            if (k < length)
                Reach(item + 1);
            const bool twoLetterInitial = length > 2 && syllable.letters[1] == 'h'
                && (syllable.letters[0] == 'z' || syllable.letters[0] == 'c' || syllable.letters[0] == 's');
            if (twoLetterInitial && k >= 2)
                Reach(item + 2);
        }
        return false;
    }

    const std::vector<Item>& m_items;
    int m_itemCount;
    bool m_first = true;
    uint8_t* m_reach = nullptr;
    uint8_t* m_next = nullptr;
    uint8_t m_inlineReach[2 * kInlineReach];
    std::vector<uint8_t> m_heapReach;
};

PinyinPattern::PinyinPattern(QStringView typed)
{
    const QString composed = typed.toString().normalized(QString::NormalizationForm_C);
    for (const char32_t c : composed.toUcs4()) {
        if (IsIgnorable(c))
            continue;
        Item item;
        item.character = Fold(c);
        ReadPinyinLetter(item.character, item.letter, item.tone);
        m_items.push_back(item);
    }
}

bool PinyinPattern::Matches(QStringView name) const
{
    if (m_items.empty())
        return true;
    Matcher matcher(m_items);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        char32_t c = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(unit, name[++i].unicode());
        if (matcher.Feed(c))
            return true;
    }
    return false;
}

bool PinyinPattern::MatchesUtf8(std::string_view name) const
{
    if (m_items.empty())
        return true;
    Matcher matcher(m_items);
    for (size_t i = 0; i < name.size();) {
        if (matcher.Feed(DecodeUtf8(name, i)))
            return true;
    }
    return false;
}
