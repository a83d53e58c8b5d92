#include "EngineFunctions.h"

#include "DateText.h"
#include "StatementTranslator.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>
#include <unicode/ucol.h>

#include <cstring>
#include <string>

namespace EngineFunctions {

namespace {

// One collator serves every connection; comparing is const and opening one is slow.
UCollator* PinyinCollator()
{
    static UCollator* collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open("zh", &status);
        if (U_FAILURE(status))
            return static_cast<UCollator*>(nullptr);
        return c;
    }();
    return collator;
}

bool HasUpperAscii(const char* s, int n)
{
    for (int i = 0; i < n; ++i) {
        if (s[i] >= 'A' && s[i] <= 'Z')
            return true;
    }
    return false;
}

std::string FoldAscii(const char* s, int n)
{
    std::string out(s, static_cast<size_t>(n));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

int CollationCallback(void*, int aLength, const void* a, int bLength, const void* b)
{
    return CompareText(static_cast<const char*>(a), aLength, static_cast<const char*>(b), bLength);
}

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

} // namespace

int CompareText(const char* a, int aLength, const char* b, int bLength)
{
    std::string aFolded, bFolded;
    if (HasUpperAscii(a, aLength)) {
        aFolded = FoldAscii(a, aLength);
        a = aFolded.data();
    }
    if (HasUpperAscii(b, bLength)) {
        bFolded = FoldAscii(b, bLength);
        b = bFolded.data();
    }
    const int common = aLength < bLength ? aLength : bLength;
    const int bytes = std::memcmp(a, b, static_cast<size_t>(common));
    if (bytes == 0 && aLength == bLength)
        return 0;
    if (UCollator* collator = PinyinCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(collator, a, aLength, b, bLength, &status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL)
            return r == UCOL_LESS ? -1 : 1;
    }
    if (bytes != 0)
        return bytes < 0 ? -1 : 1;
    return aLength < bLength ? -1 : 1;
}

int CompareText(const QString& a, const QString& b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return CompareText(ua.constData(), static_cast<int>(ua.size()), ub.constData(), static_cast<int>(ub.size()));
}

bool Register(sqlite3* db)
{
    const int collation = sqlite3_create_collation_v2(db, StatementTranslator::kTextCollation, SQLITE_UTF8, nullptr,
                                                      CollationCallback, nullptr);
    const int date = sqlite3_create_function_v2(db, StatementTranslator::kDateFunction, 1,
                                                SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, DateFunction, nullptr,
                                                nullptr, nullptr);
    return collation == SQLITE_OK && date == SQLITE_OK;
}

} // namespace EngineFunctions
