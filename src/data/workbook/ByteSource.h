#pragma once

#include <QString>

// Where the bytes of one part of a file come from, a piece at a time, so that a reader never
// needs the whole part in memory.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    // Copies up to capacity further bytes into buffer and answers how many it copied: 0 at the
    // end of the part, -1 when the part cannot be read (FailureReason says why, in Chinese).
    virtual qint64 Read(char* buffer, qint64 capacity) = 0;
    virtual QString FailureReason() const = 0;
};
