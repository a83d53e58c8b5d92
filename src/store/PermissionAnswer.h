#pragma once

#include <QString>

// What a semester's permission file says about one action on one kind.
struct PermissionAnswer
{
    enum class Verdict
    {
        Allowed,
        Denied,
        // The file could not be read: nothing it might forbid can be allowed.
        Unreadable,
    };

    Verdict verdict = Verdict::Allowed;
    QString reason; // why the file could not be read
};
