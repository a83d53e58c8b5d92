#pragma once

#include <locale.h>

#include <clocale>

// While it lives, the calling thread's character type is UTF-8, whatever the program's locale:
// libarchive turns the UTF-8 names of a zip's entries into the locale's characters, and in a
// locale without Chinese (plain C) a name like ePack/2024年上学期 would be lost. Only this thread
// is affected; the program's locale stays as it is.
class Utf8Locale
{
public:
    Utf8Locale()
        : m_utf8(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)))
    {
        // Without a UTF-8 locale on the system, names stay as the program's locale has them.
        if (m_utf8)
            m_previous = ::uselocale(m_utf8);
    }

    ~Utf8Locale()
    {
        if (!m_utf8)
            return;
        ::uselocale(m_previous);
        ::freelocale(m_utf8);
    }

    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t m_utf8;
    locale_t m_previous = static_cast<locale_t>(nullptr);
};
