#include "EmbeddedAccountStore.h"

#include "DbRecordset.h"
#include "DbSession.h"
#include "PasswordHash.h"

#include <vector>

namespace {

Outcome Opened(const DbSession& session)
{
    if (session.IsOpen())
        return {};
    return Failure {QStringLiteral("用户数据库无法打开：%1").arg(session.Opened().Error())};
}

Result<bool> Holds(DbSession& session, const QString& name)
{
    DbRecordset records;
    if (const Outcome queried
        = session.Query(records, QStringLiteral("select 用户名 from 用户列表 where 用户名 = ?"), {name});
        !queried)
        return Failure {QStringLiteral("用户数据库无法读取：%1").arg(queried.Error())};
    return records.RecordCount() > 0;
}

} // namespace

EmbeddedAccountStore::EmbeddedAccountStore(QString databasePath, QString databasePassword)
    : m_databasePath(std::move(databasePath))
    , m_databasePassword(std::move(databasePassword))
{
}

Result<QList<Account>> EmbeddedAccountStore::Accounts()
{
    DbSession session(m_databasePath, m_databasePassword);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    // Only the columns listed are read: the stored passwords never leave the file.
    if (const Outcome queried
        = session.Query(records, QStringLiteral("select 用户组, 用户名, 最后登录时间 from 用户列表"));
        !queried)
        return Failure {QStringLiteral("用户数据库无法读取：%1").arg(queried.Error())};
    QList<Account> accounts;
    while (!records.AtEof()) {
        accounts << Account {records.GetText(0), records.GetText(1), records.GetText(2)};
        if (!records.MoveNext())
            return Failure {QStringLiteral("用户数据库无法读取：%1").arg(records.Connection().LastErrorText())};
    }
    return accounts;
}

Result<bool> EmbeddedAccountStore::Exists(const QString& name)
{
    DbSession session(m_databasePath, m_databasePassword);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    return Holds(session, name);
}

Outcome EmbeddedAccountStore::Add(const Account& account, const QString& password)
{
    // An empty stored form would read as a plain-text empty password: no account rather than that.
    const QString storedForm = PasswordHash::Store(password);
    if (storedForm.isEmpty())
        return Failure {QStringLiteral("密码无法加密保存")};
    DbSession session(m_databasePath, m_databasePassword);
    if (const Outcome opened = Opened(session); !opened)
        return opened;
    const Result<bool> taken = Holds(session, account.name);
    if (!taken)
        return Failure {taken.Error()};
    if (*taken)
        return Failure {QStringLiteral("用户名“%1”已经有了").arg(account.name)};
    return session.Run(QStringLiteral("insert into 用户列表 (用户组, 用户名, 密码, 最后登录时间) values (?, ?, ?, ?)"),
                       {account.group, account.name, storedForm, account.lastLogin});
}

Outcome EmbeddedAccountStore::Delete(const QString& name)
{
    DbSession session(m_databasePath, m_databasePassword);
    if (const Outcome opened = Opened(session); !opened)
        return opened;
    return session.Run(QStringLiteral("delete from 用户列表 where 用户名 = ?"), {name});
}

Outcome EmbeddedAccountStore::SetPassword(const QString& name, const QString& password)
{
    // An empty stored form would read as a plain-text empty password.
    const QString storedForm = PasswordHash::Store(password);
    if (storedForm.isEmpty())
        return Failure {QStringLiteral("密码无法加密保存")};
    DbSession session(m_databasePath, m_databasePassword);
    if (const Outcome opened = Opened(session); !opened)
        return opened;
    // An account deleted since the login has no row left to take the password.
    const Result<bool> exists = Holds(session, name);
    if (!exists)
        return Failure {exists.Error()};
    if (!*exists)
        return Failure {QStringLiteral("账号“%1”已经不存在").arg(name)};
    return session.Run(QStringLiteral("update 用户列表 set 密码 = ? where 用户名 = ?"), {storedForm, name});
}

Result<std::optional<QString>> EmbeddedAccountStore::Verify(const QString& name, const QString& typed)
{
    struct Match
    {
        QString group;
        QString storedPassword;
    };
    DbSession session(m_databasePath, m_databasePassword);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    std::vector<Match> matches;
    {
        DbRecordset records;
        if (const Outcome queried
            = session.Query(records, QStringLiteral("select * from 用户列表 where 用户名 = ?"), {name});
            !queried)
            return Failure {QStringLiteral("用户数据库无法读取：%1").arg(queried.Error())};
        // Two matches already fail the login; there is no need to pay for more hashes.
        while (!records.AtEof() && matches.size() < 2) {
            const QString stored = records.GetText(QStringLiteral("密码"));
            if (PasswordHash::Matches(stored, typed))
                matches.push_back({records.GetText(QStringLiteral("用户组")), stored});
            if (!records.MoveNext())
                return Failure {QStringLiteral("用户数据库无法读取：%1").arg(records.Connection().LastErrorText())};
        }
    }
    if (matches.size() != 1)
        return std::optional<QString>();
    const Match& match = matches.front();
    if (!PasswordHash::IsStoredForm(match.storedPassword)) {
        // The stored form is made of the password as it was kept, not as it was typed: the plain
        // value matched without regard to letter case, and the hash will not, so "Plain123" keeps
        // working after a login typed as "plain123". The old plain value is part of the condition,
        // so that no other row of the same name changes with it. An upgrade that fails leaves the
        // plain value, which still matches: the login goes on, and the next one tries again.
        if (const QString upgraded = PasswordHash::Store(match.storedPassword); !upgraded.isEmpty()) {
            (void)session.Run(QStringLiteral("update 用户列表 set 密码 = ? where 用户名 = ? and 密码 = ?"),
                              {upgraded, name, match.storedPassword});
        }
    }
    return std::optional<QString>(match.group);
}

Result<bool> EmbeddedAccountStore::HasPassword(const QString& name, const QString& password)
{
    DbSession session(m_databasePath, m_databasePassword);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    if (const Outcome queried
        = session.Query(records, QStringLiteral("select 密码 from 用户列表 where 用户名 = ?"), {name});
        !queried)
        return Failure {QStringLiteral("用户数据库无法读取：%1").arg(queried.Error())};
    while (!records.AtEof()) {
        if (PasswordHash::Matches(records.GetText(0), password))
            return true;
        if (!records.MoveNext())
            return Failure {QStringLiteral("用户数据库无法读取：%1").arg(records.Connection().LastErrorText())};
    }
    return false;
}
