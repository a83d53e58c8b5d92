/*
 * Checks the account store two ways. A parameterized suite runs the same add, list, verify,
 * password and delete rules against each engine from Engines(). A fixture over one keyed user.mdb
 * file checks what only the embedded store does with its stored rows. The fixture writes rows
 * through its own DbSession to set up states the store would not make itself, such as a plain
 * password or two rows with one name. It reads the password column back the same way.
 */
#include "EmbeddedAccountStore.h"
#include "PasswordHash.h"
#include "StoreEngine.h"
#include "StoreTest.h"

namespace {

const QString kKey = QStringLiteral("wqx");

// The rules every engine keeps.
class AccountStoreTest : public ::testing::TestWithParam<EngineParameter>
{
protected:
    void SetUp() override
    {
        // Each test takes a new engine, so accounts added in one test never reach another. The
        // store must not be null, or the test stops here.
        m_engine = GetParam().make();
        m_store = m_engine->NewAccounts();
        ASSERT_TRUE(m_store);
    }

    // Declared before the store, so the store is destroyed first. The engine is also asked
    // directly whether only the stored form of a password is kept.
    std::unique_ptr<StoreEngine> m_engine;
    std::unique_ptr<AccountStore> m_store;
};

// Runs the suite once for each engine that Engines() lists, each instance named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, AccountStoreTest, ::testing::ValuesIn(Engines()), EngineName);

// The stored forms of user.mdb.
class EmbeddedAccountStoreTest : public StoreTest
{
protected:
    void SetUp() override
    {
        // The table has the same four text columns as the engine's user file. The file is keyed
        // with kKey, so every session here must pass that key.
        m_path = NewDatabase(
            QStringLiteral("user.mdb"),
            {QStringLiteral("create table 用户列表 (用户组 TEXT,用户名 TEXT,密码 TEXT,最后登录时间 TEXT)")}, kKey);
        m_store = std::make_unique<EmbeddedAccountStore>(m_path, kKey);
    }

    QString StoredPassword(const QString& name)
    {
        DbSession session(m_path, kKey);
        DbRecordset records;
        EXPECT_TRUE(session.Query(records, QStringLiteral("select 密码 from 用户列表 where 用户名 = ?"), {name}).Ok());
        // Read through a separate session, so the value is seen as stored rather than as the store
        // reports it. An empty string means no row matched the name.
        return records.AtEof() ? QString() : records.GetText(0);
    }

    QString m_path;
    std::unique_ptr<AccountStore> m_store;
};

TEST_P(AccountStoreTest, AddListVerifyAndDelete)
{
    const Account teacher {QStringLiteral("班主任"), QStringLiteral("Wang"), QStringLiteral("2015-3-1")};
    ASSERT_TRUE(m_store->Add(teacher, QStringLiteral("秘密")).Ok());
    // The single account must come back with all three fields exactly as added.
    EXPECT_EQ(*m_store->Accounts(), QList<Account> {teacher});
    EXPECT_TRUE(m_engine->KeepsOnlyTheStoredForm(teacher.name));
    // Names compare without regard to letter case; a taken one is refused.
    EXPECT_TRUE(*m_store->Exists(QStringLiteral("wang")));
    EXPECT_FALSE(m_store->Add({QStringLiteral("管理员"), QStringLiteral("WANG"), {}}, QStringLiteral("x")).Ok());

    // Verify answers the group of the matching account. A wrong password or an unknown name
    // answers an empty optional inside a successful result, not an error.
    EXPECT_EQ(*m_store->Verify(QStringLiteral("Wang"), QStringLiteral("秘密")), QStringLiteral("班主任"));
    EXPECT_FALSE(m_store->Verify(QStringLiteral("Wang"), QStringLiteral("不对"))->has_value());
    EXPECT_FALSE(m_store->Verify(QStringLiteral("Li"), QStringLiteral("秘密"))->has_value());

    // Setting a password replaces the old one: afterwards only the new one verifies.
    ASSERT_TRUE(m_store->SetPassword(teacher.name, QStringLiteral("新的")).Ok());
    EXPECT_FALSE(m_store->Verify(teacher.name, QStringLiteral("秘密"))->has_value());
    EXPECT_TRUE(m_store->Verify(teacher.name, QStringLiteral("新的"))->has_value());

    ASSERT_TRUE(m_store->Delete(teacher.name).Ok());
    EXPECT_TRUE(m_store->Accounts()->isEmpty());
    // An account that is gone takes no password.
    EXPECT_FALSE(m_store->SetPassword(teacher.name, QStringLiteral("再来")).Ok());
}

TEST_F(EmbeddedAccountStoreTest, APlainPasswordOfAnEarlierVersionIsUpgradedAtLogin)
{
    {
        // The block ends this session before the store is asked anything.
        DbSession session(m_path, kKey);
        // Inserted directly, bypassing Add, so the password stays exactly as typed, in a plain
        // form Add never writes.
        ASSERT_TRUE(session
                        .Run(QStringLiteral("insert into 用户列表 values (?, ?, ?, ?)"),
                             {QStringLiteral("管理员"), QStringLiteral("ADMIN"), QStringLiteral("Plain123"), QString()})
                        .Ok());
    }
    // The plain value matched without regard to case, as the earlier version compared it.
    EXPECT_EQ(*m_store->Verify(QStringLiteral("ADMIN"), QStringLiteral("plain123")), QStringLiteral("管理员"));
    // After that login the column holds a value PasswordHash recognises as its stored form, and
    // the original spelling still verifies against it.
    EXPECT_TRUE(PasswordHash::IsStoredForm(StoredPassword(QStringLiteral("ADMIN"))));
    EXPECT_TRUE(m_store->Verify(QStringLiteral("ADMIN"), QStringLiteral("Plain123"))->has_value());
}

TEST_F(EmbeddedAccountStoreTest, AskingWhetherAPasswordIsInUseChangesNothing)
{
    ASSERT_TRUE(m_store->Add({QStringLiteral("班主任"), QStringLiteral("Wang"), {}}, QStringLiteral("秘密")).Ok());
    {
        DbSession session(m_path, kKey);
        ASSERT_TRUE(session
                        .Run(QStringLiteral("insert into 用户列表 values (?, ?, ?, ?)"),
                             {QStringLiteral("管理员"), QStringLiteral("ADMIN"), QStringLiteral("KVOTE"), QString()})
                        .Ok());
    }
    // HasPassword matches the name without regard to case. It answers false for another account's
    // password and for an unknown name. It compares a plain stored value too.
    EXPECT_TRUE(*m_store->HasPassword(QStringLiteral("wang"), QStringLiteral("秘密")));
    EXPECT_FALSE(*m_store->HasPassword(QStringLiteral("wang"), QStringLiteral("KVOTE")));
    EXPECT_FALSE(*m_store->HasPassword(QStringLiteral("nobody"), QStringLiteral("秘密")));
    EXPECT_TRUE(*m_store->HasPassword(QStringLiteral("ADMIN"), QStringLiteral("KVOTE")));
    // A plain value stays plain until a login replaces it.
    EXPECT_EQ(StoredPassword(QStringLiteral("ADMIN")), QStringLiteral("KVOTE"));
    // With the wrong key the file cannot be opened, and the answer is a failed result rather than
    // false.
    EXPECT_FALSE(EmbeddedAccountStore(m_path, QStringLiteral("not-the-key")).HasPassword("ADMIN", "KVOTE").Ok());
}

TEST_F(EmbeddedAccountStoreTest, TwoAccountsMatchingTheLoginFailIt)
{
    ASSERT_TRUE(m_store->Add({QStringLiteral("甲组"), QStringLiteral("同名"), {}}, QStringLiteral("pw")).Ok());
    {
        DbSession session(m_path, kKey);
        // Add refuses a second account of that name, so the duplicate is written directly. Its
        // value comes from PasswordHash::Store, giving both rows the same password.
        ASSERT_TRUE(session
                        .Run(QStringLiteral("insert into 用户列表 values (?, ?, ?, ?)"),
                             {QStringLiteral("乙组"), QStringLiteral("同名"), PasswordHash::Store("pw"), QString()})
                        .Ok());
    }
    // With two rows matching both name and password, Verify answers no group rather than picking
    // one.
    EXPECT_FALSE(m_store->Verify(QStringLiteral("同名"), QStringLiteral("pw"))->has_value());
}

TEST_F(EmbeddedAccountStoreTest, AFileThatCannotBeReadIsNoWrongPassword)
{
    // A store opened with a key other than the file's cannot read it. Every call must fail with a
    // message, so a caller can tell an unreadable file from a wrong password.
    EmbeddedAccountStore wrongKey(m_path, QStringLiteral("别的"));
    const Result<std::optional<QString>> answer = wrongKey.Verify(QStringLiteral("ADMIN"), QStringLiteral("KVOTE"));
    EXPECT_FALSE(answer.Ok());
    EXPECT_FALSE(answer.Error().isEmpty());
    EXPECT_FALSE(wrongKey.Accounts().Ok());
    EXPECT_FALSE(wrongKey.Add({QStringLiteral("组"), QStringLiteral("名"), {}}, QStringLiteral("pw")).Ok());
}

} // namespace
