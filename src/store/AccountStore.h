#pragma once

#include "Account.h"
#include "Result.h"

#include <QList>
#include <QString>

#include <optional>

// The accounts of the program (user.mdb): who may log in, in which user group. Passwords are kept
// in their stored form (PasswordHash) and never leave the store. Names are compared as the
// database compares text: without regard to the case of Latin letters.
class AccountStore
{
public:
    virtual ~AccountStore() = default;

    // Every account in stored order.
    virtual Result<QList<Account>> Accounts() = 0;
    virtual Result<bool> Exists(const QString& name) = 0;
    // Adds an account; a name that is taken already is refused.
    virtual Outcome Add(const Account& account, const QString& password) = 0;
    // Removes every account of that name; a name without an account changes nothing.
    virtual Outcome Delete(const QString& name) = 0;
    // Gives the account a new password; an account that is gone is refused.
    virtual Outcome SetPassword(const QString& name, const QString& password) = 0;
    // The group of the one account of that name whose password the typed one matches; nothing when
    // there is none or more than one (a login that fails). A password an earlier version kept in
    // plain text is replaced by its stored form on a successful login.
    virtual Result<std::optional<QString>> Verify(const QString& name, const QString& typed) = 0;
    // Whether an account of that name still has that password; changes nothing, a plain value
    // included, since asking is no login.
    virtual Result<bool> HasPassword(const QString& name, const QString& password) = 0;
};
