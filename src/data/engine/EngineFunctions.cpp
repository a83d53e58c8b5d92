/*
 * Registers on each connection a text collation and four SQL functions, and supplies the
 * comparison behind that collation. CompareText folds ASCII capitals to lowercase and treats
 * byte-identical folded texts as equal. Otherwise it asks one shared ICU Chinese collator, set to
 * put Latin before Han, and falls back to bytes and then length when the collator finds no
 * difference or fails. The date, integer and number functions turn a stored value into normalized
 * date text or a 1/0 test, and the last two share NumberOf. The pinyin matcher builds a
 * PinyinPattern from its second argument and gives it to the engine as auxiliary data, so later
 * rows reuse it.
 */
#include "EngineFunctions.h"

#include "DateText.h"
#include "PinyinPattern.h"
#include "StatementTranslator.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uscript.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace EngineFunctions {

namespace {

// One collator serves every connection; comparing is const and opening one is slow.
UCollator* PinyinCollator()
{
    // The lambda runs once, on the first call, as a function-local static. A failed open leaves
    // null for every later call, and CompareText then skips the collator.
    static UCollator* collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open("zh", &status);
        if (U_FAILURE(status))
            return static_cast<UCollator*>(nullptr);
        // Latin names before Chinese ones, as the earlier programs' Chinese sort order had it.
        const int32_t order[] = {USCRIPT_LATIN, USCRIPT_HAN};
        // With the order {Latin, Han}, names in Latin letters sort before any Han-script name,
        // whatever their pinyin.
        ucol_setReorderCodes(c, order, 2, &status);
        return c;
    }();
    return collator;
}

// Lets CompareText skip copying when nothing needs folding, which is the case for lowercase or
// non-Latin text.
bool HasUpperAscii(const char* s, int n)
{
    for (int i = 0; i < n; ++i) {
        if (s[i] >= 'A' && s[i] <= 'Z')
            return true;
    }
    return false;
}

// Only ASCII A–Z are lowered. Every byte of a multibyte UTF-8 sequence is 0x80 or above, so those
// bytes pass unchanged: "ABC张" becomes "abc张".
std::string FoldAscii(const char* s, int n)
{
    std::string out(s, static_cast<size_t>(n));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Adapter with the engine's collation signature; the user-data pointer is not used.
int CollationCallback(void*, int aLength, const void* a, int bLength, const void* b)
{
    return CompareText(static_cast<const char*>(a), aLength, static_cast<const char*>(b), bLength);
}

// NULL, numbers and blobs give NULL, and so does text that DateText cannot read. SQLITE_TRANSIENT
// makes the engine copy the result before `stored` goes out of scope.
void DateFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int length = sqlite3_value_bytes(argv[0]);
    const auto stored = DateText::StoredFromUtf8(std::string_view(text, static_cast<size_t>(length)));
    if (!stored) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_text(context, stored->data(), static_cast<int>(stored->size()), SQLITE_TRANSIENT);
}

// A stored value as a number, the way a typed column accepts it: numbers as they are, and text
// that is a decimal number and nothing else (blanks around it allowed).
bool NumberOf(sqlite3_value* value, double& number)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        number = sqlite3_value_double(value);
        return true;
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const int length = sqlite3_value_bytes(value);
        std::string digits(text, static_cast<size_t>(length));
        // Only spaces are trimmed, not tabs or newlines: "  12.5 " becomes "12.5". Empty or
        // all-space text is not a number.
        const size_t first = digits.find_first_not_of(' ');
        const size_t last = digits.find_last_not_of(' ');
        if (first == std::string::npos)
            return false;
        digits = digits.substr(first, last - first + 1);
        // The character check rejects hex, "inf", "nan" and other text that strtod would take. The
        // end pointer then rejects leftovers such as "1-2", where parsing stops at '-'. isfinite
        // rejects overflow such as "1e999".
        if (digits.find_first_not_of("0123456789+-.eE") != std::string::npos)
            return false;
        char* end = nullptr;
        number = std::strtod(digits.c_str(), &end);
        return end == digits.c_str() + digits.size() && std::isfinite(number);
    }
    default:
        return false;
    }
}

// lumora_integer(value, low, high): is the value a whole number within [low, high]?
void IntegerFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    double number = 0;
    // 3.0 passes the whole-number test and 3.5 fails. The bounds are read as doubles, so (' 7 ',
    // 1, 10) gives 1 and ('7.5', 1, 10) gives 0.
    const bool ok = NumberOf(argv[0], number) && std::trunc(number) == number && number >= sqlite3_value_double(argv[1])
        && number <= sqlite3_value_double(argv[2]);
    sqlite3_result_int(context, ok ? 1 : 0);
}

// lumora_number(value): is the value a number?
void NumberFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    double number = 0;
    sqlite3_result_int(context, NumberOf(argv[0], number) ? 1 : 0);
}

// pinyin_match(name, typed): does the name match the typed text as PinyinPattern reads it? The
// typed text is a constant of the statement, so its pattern is prepared for the first row and kept
// by the engine for the others.
void PinyinMatchFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    // A NULL typed text gives NULL rather than 0.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Slot 1 belongs to the typed-text argument. The engine keeps auxdata only while that argument
    // stays the same across rows, so an argument that changes rebuilds the pattern on every row.
    const auto* pattern = static_cast<const PinyinPattern*>(sqlite3_get_auxdata(context, 1));
    std::unique_ptr<PinyinPattern> made;
    if (!pattern) {
        const char* typed = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        made = std::make_unique<PinyinPattern>(QString::fromUtf8(typed, sqlite3_value_bytes(argv[1])));
        pattern = made.get();
    }
    bool matches = false;
    // A NULL name matches nothing and gives 0.
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        const char* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        matches = pattern->MatchesUtf8(std::string_view(name, static_cast<size_t>(sqlite3_value_bytes(argv[0]))));
    }
    sqlite3_result_int(context, matches ? 1 : 0);
    // Handed over last: the engine may free it at once when the argument is no constant.
    if (made)
        sqlite3_set_auxdata(context, 1, made.release(), [](void* p) { delete static_cast<PinyinPattern*>(p); });
}

} // namespace

int CompareText(const char* a, int aLength, const char* b, int bLength)
{
    // The folded copies live for the whole call because a and b are repointed into them.
    std::string aFolded, bFolded;
    if (HasUpperAscii(a, aLength)) {
        aFolded = FoldAscii(a, aLength);
        a = aFolded.data();
    }
    if (HasUpperAscii(b, bLength)) {
        bFolded = FoldAscii(b, bLength);
        b = bFolded.data();
    }
    // Texts identical after folding are equal, so "ABC" and "abc" give 0 without the collator.
    const int common = aLength < bLength ? aLength : bLength;
    const int bytes = std::memcmp(a, b, static_cast<size_t>(common));
    if (bytes == 0 && aLength == bLength)
        return 0;
    // The collator decides whenever it sees a difference. When it calls two texts equal or fails,
    // bytes and then length break the tie, so distinct texts never compare as 0.
    if (UCollator* collator = PinyinCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(collator, a, aLength, b, bLength, &status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL)
            return r == UCOL_LESS ? -1 : 1;
    }
    if (bytes != 0)
        return bytes < 0 ? -1 : 1;
    // Reached only when one folded text is a prefix of the other: "ab" against "abc" gives -1.
    return aLength < bLength ? -1 : 1;
}

int CompareText(const QString& a, const QString& b)
{
    // Both texts are converted to UTF-8 so the byte-based comparison above can be reused.
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return CompareText(ua.constData(), static_cast<int>(ua.size()), ub.constData(), static_cast<int>(ub.size()));
}

bool Register(sqlite3* db)
{
    // All five registrations are attempted even when an earlier one fails, and the result is true
    // only if each returns SQLITE_OK. SQLITE_DETERMINISTIC lets the engine use the functions in
    // indexes and evaluate constant calls once.
    const int collation = sqlite3_create_collation_v2(db, StatementTranslator::kTextCollation, SQLITE_UTF8, nullptr,
                                                      CollationCallback, nullptr);
    const int date
        = sqlite3_create_function_v2(db, StatementTranslator::kDateFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                     nullptr, DateFunction, nullptr, nullptr, nullptr);
    const int integer
        = sqlite3_create_function_v2(db, StatementTranslator::kIntegerFunction, 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                     nullptr, IntegerFunction, nullptr, nullptr, nullptr);
    const int number
        = sqlite3_create_function_v2(db, StatementTranslator::kNumberFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                     nullptr, NumberFunction, nullptr, nullptr, nullptr);
    const int pinyin = sqlite3_create_function_v2(db, kPinyinMatchFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                  nullptr, PinyinMatchFunction, nullptr, nullptr, nullptr);
    return collation == SQLITE_OK && date == SQLITE_OK && integer == SQLITE_OK && number == SQLITE_OK
        && pinyin == SQLITE_OK;
}

} // namespace EngineFunctions
