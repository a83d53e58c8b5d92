// The engine reads back every connection string it is given; no text may crash or hang it.

#include "ConnectionString.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ConnectionString::Parsed parsed;
    QString error;
    if (ConnectionString::Parse(text, parsed, error)) {
        // What was read must build a string that reads back the same.
        const QString rebuilt
            = ConnectionString::ForDatabase(parsed.dataSource + QStringLiteral(".mdb"), parsed.password, true);
        ConnectionString::Parsed again;
        if (!ConnectionString::Parse(rebuilt, again, error) || again.dataSource != parsed.dataSource + ".mdb"
            || again.password != parsed.password)
            __builtin_trap();
        ConnectionString::ModeFromText(parsed.mode);
        ConnectionString::ProviderOf(parsed.provider);
    }
    ConnectionString::PathExtension(text);
    return 0;
}
