#pragma once

#include "AccountStore.h"
#include "ServerAddress.h"

class ServerLink;

// The accounts on the school server. Each account is a role of the server, which keeps the
// password's SCRAM-SHA-256 verifier and checks it at login; the password itself never leaves this
// PC. Adding, deleting and setting another's password are refused by the server to anyone but an
// administrator; a teacher sees only his or her own account.
class ServerAccountStore : public AccountStore
{
public:
    ServerAccountStore(ServerLink& link, ServerAddress address);

    Result<QList<Account>> Accounts() override;
    Result<bool> Exists(const QString& name) override;
    Outcome Add(const Account& account, const QString& password) override;
    Outcome Delete(const QString& name) override;
    Outcome SetPassword(const QString& name, const QString& password) override;
    // A login as the account's role: the group when the server lets it in, nothing when it refuses
    // the password (or knows no such account), the reason when the server cannot be reached.
    Result<std::optional<QString>> Verify(const QString& name, const QString& typed) override;
    Result<bool> HasPassword(const QString& name, const QString& password) override;

private:
    ServerLink& m_link;
    ServerAddress m_address;
};
