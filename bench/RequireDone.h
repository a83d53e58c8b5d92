#pragma once

#include "DbConnection.h"

#include <cstdio>
#include <cstdlib>

// A benchmark whose scene cannot be set measures nothing worth reading: it stops at once with
// the engine's reason instead.
inline void RequireDone(bool done, const DbConnection& connection)
{
    if (done)
        return;
    std::fprintf(stderr, "benchmark scene not set: %s\n", qPrintable(connection.LastErrorText()));
    std::exit(1);
}
