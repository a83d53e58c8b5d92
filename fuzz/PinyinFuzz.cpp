// Matching typed text against stored names: the engine hands over whatever bytes a name holds. The
// input is the typed text, a line break, and the name. No input may crash or hang the matcher; a
// name given in valid UTF-8 matches the same way as bytes and as text, and always matches itself.

#include "PinyinPattern.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t lineBreak = input.find('\n');
    const std::string_view typed = input.substr(0, lineBreak);
    const std::string_view name
        = lineBreak == std::string_view::npos ? std::string_view() : input.substr(lineBreak + 1);

    const PinyinPattern pattern(QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size())));
    const bool asBytes = pattern.MatchesUtf8(name);
    const QString nameText = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (nameText.toUtf8() != QByteArray(name.data(), static_cast<qsizetype>(name.size())))
        return 0;
    if (pattern.Matches(nameText) != asBytes)
        __builtin_trap();
    if (nameText.normalized(QString::NormalizationForm_C) == nameText && !PinyinPattern(nameText).Matches(nameText))
        __builtin_trap();
    return 0;
}
