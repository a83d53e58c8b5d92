#pragma once

#include "AccountStore.h"

// The accounts in the keyed user.mdb (the embedded engine), table 用户列表. Every call opens the
// file and closes it again before it returns.
class EmbeddedAccountStore : public AccountStore
{
public:
    EmbeddedAccountStore(QString databasePath, QString databasePassword);

    Result<QList<Account>> Accounts() override;
    Result<bool> Exists(const QString& name) override;
    Outcome Add(const Account& account, const QString& password) override;
    Outcome Delete(const QString& name) override;
    Outcome SetPassword(const QString& name, const QString& password) override;
    Result<std::optional<QString>> Verify(const QString& name, const QString& typed) override;
    Result<bool> HasPassword(const QString& name, const QString& password) override;

private:
    QString m_databasePath;
    QString m_databasePassword;
};
