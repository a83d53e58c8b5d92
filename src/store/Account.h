#pragma once

#include <QString>

// An account as it is listed: never its password.
struct Account
{
    QString group;
    QString name;
    QString lastLogin;

    bool operator==(const Account&) const = default;
};
