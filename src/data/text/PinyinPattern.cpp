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

// Whether the typed items from item on run through the name's units from unit on. Each pair is
// answered once per name (the memo), so a name is matched in time proportional to typed length
// times name length.
class PinyinPattern::Matcher
{
public:
    Matcher(const std::vector<Item>& items, const Unit* units, int unitCount, uint8_t* memo)
        : m_items(items)
        , m_itemCount(static_cast<int>(items.size()))
        , m_units(units)
        , m_unitCount(unitCount)
        , m_memo(memo)
    {
    }

    bool From(int item, int unit)
    {
        if (item == m_itemCount)
            return true;
        if (unit == m_unitCount)
            return false;
        uint8_t& known = m_memo[item * (m_unitCount + 1) + unit];
        if (known == 0)
            known = Passes(item, unit) ? 2 : 1;
        return known == 2;
    }

private:
    bool LetterPasses(const Item& typed, const PinyinSyllable& syllable, int k) const
    {
        const char letter = syllable.letters[static_cast<size_t>(k)];
        const bool same = typed.letter == letter || (typed.letter == 'u' && letter == 'v');
        return same && (typed.tone == 0 || (k == syllable.markedLetter && typed.tone == syllable.tone));
    }

    bool Passes(int item, int unit)
    {
        const Item& typed = m_items[static_cast<size_t>(item)];
        const Unit& character = m_units[unit];
        if (typed.character == character.character && From(item + 1, unit + 1))
            return true;
        if (typed.letter == 0)
            return false;
        for (const int s : character.syllables) {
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
            if (k == length && From(item + k, unit + 1))
                return true;
            // Only the first letter, or the first two of zh, ch and sh.
            if (k < length && From(item + 1, unit + 1))
                return true;
            const bool twoLetterInitial = length > 2 && syllable.letters[1] == 'h'
                && (syllable.letters[0] == 'z' || syllable.letters[0] == 'c' || syllable.letters[0] == 's');
            if (twoLetterInitial && k >= 2 && From(item + 2, unit + 1))
                return true;
        }
        return false;
    }

    const std::vector<Item>& m_items;
    int m_itemCount;
    const Unit* m_units;
    int m_unitCount;
    uint8_t* m_memo;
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

// Turns a name's characters into units as they come, skipping what is read past and giving the
// first one its surname reading beside its own.
class PinyinPattern::UnitList
{
public:
    explicit UnitList(Unit* units)
        : m_units(units)
    {
    }

    void Add(char32_t c)
    {
        if (IsIgnorable(c))
            return;
        Unit& unit = m_units[m_count];
        unit.character = Fold(c);
        unit.syllables[0] = PinyinReadings::SyllableOf(c);
        unit.syllables[1] = -1;
        if (m_count == 0 && unit.syllables[0] >= 0) {
            const int surname = PinyinReadings::SurnameSyllableOf(c);
            if (surname >= 0) {
                unit.syllables[1] = unit.syllables[0];
                unit.syllables[0] = surname;
            }
        }
        ++m_count;
    }

    int Count() const { return m_count; }

private:
    Unit* m_units;
    int m_count = 0;
};

namespace {

// Small names (nearly all) are matched without touching the heap.
constexpr size_t kInlineUnits = 48;
constexpr size_t kInlineMemo = 1024;

} // namespace

bool PinyinPattern::Matches(QStringView name) const
{
    if (m_items.empty())
        return true;
    Unit inlineUnits[kInlineUnits];
    std::vector<Unit> heapUnits;
    Unit* units = inlineUnits;
    if (static_cast<size_t>(name.size()) > kInlineUnits) {
        heapUnits.resize(static_cast<size_t>(name.size()));
        units = heapUnits.data();
    }
    UnitList list(units);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            list.Add(QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
            ++i;
        } else {
            list.Add(unit);
        }
    }
    return MatchesUnits(units, list.Count());
}

bool PinyinPattern::MatchesUtf8(std::string_view name) const
{
    if (m_items.empty())
        return true;
    Unit inlineUnits[kInlineUnits];
    std::vector<Unit> heapUnits;
    Unit* units = inlineUnits;
    if (name.size() > kInlineUnits) {
        heapUnits.resize(name.size());
        units = heapUnits.data();
    }
    UnitList list(units);
    for (size_t i = 0; i < name.size();)
        list.Add(DecodeUtf8(name, i));
    return MatchesUnits(units, list.Count());
}

bool PinyinPattern::MatchesUnits(const Unit* units, int count) const
{
    if (count == 0)
        return false;
    const size_t memoSize = (m_items.size() + 1) * static_cast<size_t>(count + 1);
    uint8_t inlineMemo[kInlineMemo];
    std::vector<uint8_t> heapMemo;
    uint8_t* memo = inlineMemo;
    if (memoSize > kInlineMemo) {
        heapMemo.resize(memoSize);
        memo = heapMemo.data();
    }
    std::fill(memo, memo + memoSize, uint8_t(0));
    Matcher matcher(m_items, units, count, memo);
    for (int start = 0; start < count; ++start) {
        if (matcher.From(0, start))
            return true;
    }
    return false;
}
