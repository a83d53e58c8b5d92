// Writes PinyinTable's definitions: the reading of every Chinese character as ICU's Han-Latin
// transliteration gives it, and the surname readings of Han-Latin/Names. Run once at build time,
// so that the programs never wait for ICU when they match a name.
//
//   lumora_make_pinyin_table OUTPUT.cpp

#include "PinyinTable.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uclean.h>
#include <unicode/uscript.h>
#include <unicode/uversion.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Syllable
{
    std::string letters; // ASCII, ü as v
    int tone = 0;
    int markedLetter = 0;

    auto Key() const { return std::tie(letters, tone, markedLetter); }
    bool operator<(const Syllable& other) const { return Key() < other.Key(); }
};

// Surname readings that ICU's Han-Latin/Names does not know.
const std::pair<char32_t, const char*> kOwnSurnames[] = {
    {U'朴', "piáo"}, // the Korean surname, as 朴槿惠
};

// One transliterated syllable ("zhāng", "lǚ") as letters and tone. Answers false for anything else
// (a character ICU left as it was, several syllables, letters outside pinyin).
bool ParseSyllable(const icu::UnicodeString& text, const icu::Normalizer2& nfd, Syllable& syllable)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = nfd.normalize(text, status);
    if (U_FAILURE(status) || decomposed.isEmpty())
        return false;
    syllable = Syllable();
    for (int32_t i = 0; i < decomposed.length(); ++i) {
        const char16_t c = decomposed.charAt(i);
        if (c >= u'a' && c <= u'z') {
            syllable.letters += static_cast<char>(c);
            continue;
        }
        if (syllable.letters.empty())
            return false;
        int tone = 0;
        switch (c) {
        case 0x0304: // macron
            tone = 1;
            break;
        case 0x0301: // acute
            tone = 2;
            break;
        case 0x030C: // caron
            tone = 3;
            break;
        case 0x0300: // grave
            tone = 4;
            break;
        case 0x0308: // diaeresis: ü
            if (syllable.letters.back() != 'u')
                return false;
            syllable.letters.back() = 'v';
            continue;
        case 0x0302: // circumflex: ê, read as e
            if (syllable.letters.back() != 'e')
                return false;
            continue;
        default:
            return false;
        }
        if (syllable.tone != 0)
            return false;
        syllable.tone = tone;
        syllable.markedLetter = static_cast<int>(syllable.letters.size()) - 1;
    }
    return !syllable.letters.empty() && syllable.letters.size() < 8;
}

std::unique_ptr<icu::Transliterator> Open(const char* id)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> transliterator(
        icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "ICU has no transliterator %s: %s\n", id, u_errorName(status));
        return nullptr;
    }
    return transliterator;
}

bool IsHan(char32_t c)
{
    UErrorCode status = U_ZERO_ERROR;
    return u_isdefined(static_cast<UChar32>(c)) && uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_HAN
        && U_SUCCESS(status);
}

class TableWriter
{
public:
    void Add(const Syllable& syllable) { m_ids.emplace(syllable, 0); }

    // Syllable ids follow the letters' order, so the output does not depend on the reading order.
    void NumberSyllables()
    {
        int next = 0;
        for (auto& [syllable, id] : m_ids)
            id = next++;
    }

    int Id(const Syllable& syllable) const { return m_ids.at(syllable); }

    bool Write(const std::string& path, const std::map<char32_t, Syllable>& readings,
               const std::map<char32_t, Syllable>& surnames) const
    {
        std::string out;
        out += "// Written by lumora_make_pinyin_table from ICU " U_ICU_VERSION
               "'s Han-Latin and Han-Latin/Names transliterations. Do not edit.\n\n"
               "#include \"PinyinTable.h\"\n\nnamespace PinyinTable {\n\n";
        out += "const int kSyllableCount = " + std::to_string(m_ids.size()) + ";\n";
        std::string letters, starts, marks;
        for (const auto& [syllable, id] : m_ids) {
            starts += std::to_string(letters.size()) + ",";
            letters += syllable.letters;
            marks += std::to_string(syllable.tone + 8 * syllable.markedLetter) + ",";
        }
        starts += std::to_string(letters.size());
        if (letters.size() > 0xFFFF) {
            std::fprintf(stderr, "The syllables' letters do not fit the table\n");
            return false;
        }
        out += "const char kLetters[] = \"" + letters + "\";\n";
        out += "const uint16_t kLetterStart[] = {" + starts + "};\n";
        out += "const uint8_t kToneMark[] = {" + marks + "};\n";

        std::vector<int> blockOf(PinyinTable::kBlockCount, 0);
        std::string blocks;
        int blockCount = 0;
        for (int block = 0; block < PinyinTable::kBlockCount; ++block) {
            const char32_t first = static_cast<char32_t>(block * PinyinTable::kBlockSize);
            const auto from = readings.lower_bound(first);
            if (from == readings.end() || from->first >= first + PinyinTable::kBlockSize)
                continue;
            blockOf[block] = ++blockCount;
            for (char32_t c = first; c < first + PinyinTable::kBlockSize; ++c) {
                const auto reading = readings.find(c);
                blocks += std::to_string(reading == readings.end() ? 0 : Id(reading->second) + 1) + ",";
            }
            blocks += "\n";
        }
        out += "const uint16_t kBlockOf[kBlockCount] = {";
        for (int block = 0; block < PinyinTable::kBlockCount; ++block)
            out += std::to_string(blockOf[block]) + (block % 32 == 31 ? ",\n" : ",");
        out += "};\nconst uint16_t kReadings[] = {\n" + blocks + "};\n";

        out += "const int kSurnameCount = " + std::to_string(surnames.size()) + ";\n";
        std::string characters, syllables;
        for (const auto& [c, syllable] : surnames) {
            characters += std::to_string(static_cast<uint32_t>(c)) + ",";
            syllables += std::to_string(Id(syllable) + 1) + ",";
        }
        out += "const char32_t kSurnameCharacters[] = {" + characters + "};\n";
        out += "const uint16_t kSurnameSyllables[] = {" + syllables + "};\n";
        out += "\n} // namespace PinyinTable\n";

        // Written beside and renamed, so that a failed run leaves no half table for the build.
        const std::string partial = path + ".partial";
        {
            std::ofstream file(partial, std::ios::binary | std::ios::trunc);
            file << out;
            if (!file.flush()) {
                std::fprintf(stderr, "Cannot write %s\n", partial.c_str());
                return false;
            }
        }
        if (std::rename(partial.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "Cannot rename %s to %s\n", partial.c_str(), path.c_str());
            return false;
        }
        return true;
    }

private:
    std::map<Syllable, int> m_ids;
};

// Reads every character on its own: each one on a line of a single text, which ICU transliterates
// far faster than one call per character. Lines keep the phrase rules of Han-Latin (重庆, 沈阳 ...)
// from joining neighbours.
std::map<char32_t, Syllable> ReadAll(icu::Transliterator& hanLatin, const icu::Normalizer2& nfd,
                                     const std::vector<char32_t>& characters, int& unread)
{
    std::map<char32_t, Syllable> readings;
    icu::UnicodeString text;
    for (char32_t c : characters) {
        text.append(static_cast<UChar32>(c));
        text.append(u'\n');
    }
    hanLatin.transliterate(text);
    int32_t start = 0;
    for (char32_t c : characters) {
        const int32_t end = text.indexOf(u'\n', start);
        if (end < 0)
            break;
        Syllable syllable;
        if (ParseSyllable(text.tempSubStringBetween(start, end), nfd, syllable))
            readings.emplace(c, syllable);
        else
            ++unread;
        start = end + 1;
    }
    return readings;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    int result = 1;
    {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        const std::unique_ptr<icu::Transliterator> hanLatin = Open("Han-Latin");
        const std::unique_ptr<icu::Transliterator> names = Open("Han-Latin/Names");
        if (U_FAILURE(status) || !hanLatin || !names)
            return 1;

        std::vector<char32_t> characters;
        for (char32_t c = 0x2E80; c <= PinyinTable::kLastCodePoint; ++c) {
            if (IsHan(c))
                characters.push_back(c);
        }
        int unread = 0;
        const std::map<char32_t, Syllable> readings = ReadAll(*hanLatin, *nfd, characters, unread);

        // The surname readings: every character that Han-Latin/Names names in its own rules, read
        // alone as a name, where that differs from the reading above.
        std::map<char32_t, Syllable> surnames;
        icu::UnicodeString rules;
        names->toRules(rules, false);
        for (int32_t i = 0; i < rules.length(); i = rules.moveIndex32(i, 1)) {
            const char32_t c = static_cast<char32_t>(rules.char32At(i));
            if (!IsHan(c) || surnames.count(c) || !readings.count(c))
                continue;
            icu::UnicodeString alone(static_cast<UChar32>(c));
            names->transliterate(alone);
            Syllable syllable;
            if (ParseSyllable(alone.trim(), *nfd, syllable) && syllable.Key() != readings.at(c).Key())
                surnames.emplace(c, syllable);
        }
        for (const auto& [c, spelled] : kOwnSurnames) {
            Syllable syllable;
            if (!ParseSyllable(icu::UnicodeString::fromUTF8(spelled), *nfd, syllable)) {
                std::fprintf(stderr, "Not a pinyin syllable: %s\n", spelled);
                return 1;
            }
            surnames[c] = syllable;
        }

        TableWriter writer;
        for (const auto& [c, syllable] : readings)
            writer.Add(syllable);
        for (const auto& [c, syllable] : surnames)
            writer.Add(syllable);
        writer.NumberSyllables();
        if (readings.size() < 20000) {
            std::fprintf(stderr, "ICU read only %zu characters\n", readings.size());
            return 1;
        }
        if (writer.Write(argv[1], readings, surnames)) {
            std::printf("%zu characters read, %d without a reading, %zu surname readings\n", readings.size(), unread,
                        surnames.size());
            result = 0;
        }
    }
    // ICU's own caches, so that a leak check at exit (the sanitizer builds) sees nothing left.
    u_cleanup();
    return result;
}
