/*
 * Exercises a database session over a per-test file: a session holds the file for itself while it
 * lives, says why it could not open, and runs work in transactions that keep all or nothing.
 * Before each test the fixture makes a blank file holding one empty TEXT table t. Values then
 * reads that table back through a session of its own, so each check sees only what earlier
 * sessions left behind once they are gone. DbTransaction guards nest: an inner guard that ends
 * without Commit discards only its own rows, and nothing lasts until the outer guard commits. The
 * tests also check the quoting rules of SqlName and that a file build either completes or leaves
 * no file.
 */
#include "DbSession.h"

#include "BuildDatabaseFile.h"
#include "DbRecordset.h"
#include "DbTransaction.h"
#include "SqlName.h"
#include "TestSupport.h"

#include <QFile>

namespace {

class DbSessionTest : public DataTest
{
protected:
    void SetUp() override
    {
        // Every test starts from a blank file with one empty TEXT table, so the row list starts
        // empty.
        m_path = NewDatabase();
        Run(m_path, {QStringLiteral("create table t (v TEXT)")});
    }

    QStringList Values()
    {
        // Opens a session of its own, so callers first let every session they made on the file go;
        // when the query is refused the list is simply empty.
        DbSession session(m_path);
        DbRecordset records;
        QStringList values;
        // Ordering by _rowid_ gives insertion order, which the expected list in the
        // nested-transaction test depends on.
        if (session.Query(records, QStringLiteral("select v from t order by _rowid_"))) {
            // Stops at end of set or when MoveNext reports a failed step.
            for (bool read = true; read && !records.AtEof(); read = records.MoveNext())
                values << records.GetText(0);
        }
        return values;
    }

    QString m_path;
};

TEST(SqlNameTest, RefusesEmptyNamesAndClosingBrackets)
{
    // Accepted names, even one holding an opening bracket, come back wrapped in square brackets
    // with the inside unchanged.
    EXPECT_EQ(SqlName::Checked(QStringLiteral("学生信息"))->InStatement(), QStringLiteral("[学生信息]"));
    EXPECT_EQ(SqlName::Checked(QStringLiteral("a[b"))->InStatement(), QStringLiteral("[a[b]"));
    // Empty and blank-only names are refused, and so is any name holding a closing bracket, since
    // a ] would end the bracketed name early; each refusal carries a message.
    for (const QString& bad : {QString(), QStringLiteral("  "), QStringLiteral("a]b"), QStringLiteral("]")}) {
        const Result<SqlName> name = SqlName::Checked(bad);
        EXPECT_FALSE(name.Ok()) << bad.toStdString();
        EXPECT_FALSE(name.Error().isEmpty());
    }
}

TEST_F(DbSessionTest, HoldsTheFileExclusivelyUntilItGoes)
{
    {
        DbSession first(m_path);
        ASSERT_TRUE(first.IsOpen()) << first.Opened().Error().toStdString();
        // While the first session lives, a second one on the same file does not open, and a
        // statement run through it fails.
        DbSession second(m_path);
        EXPECT_FALSE(second.IsOpen());
        EXPECT_FALSE(second.Opened().Error().isEmpty());
        EXPECT_FALSE(second.Run(QStringLiteral("insert into t values ('x')")).Ok());
    }
    DbSession again(m_path);
    EXPECT_TRUE(again.IsOpen());
}

TEST_F(DbSessionTest, AMissingFileSaysWhy)
{
    // The directory does not exist, so the open fails; InTransaction on the unopened session then
    // reports failure even though the work it is given returns success.
    DbSession session(PathOf(QStringLiteral("nowhere/none.mdb")));
    EXPECT_FALSE(session.IsOpen());
    EXPECT_FALSE(session.Opened().Error().isEmpty());
    EXPECT_FALSE(session.InTransaction([] { return Outcome(); }).Ok());
}

TEST_F(DbSessionTest, ATransactionKeepsAllOrNothing)
{
    {
        DbSession session(m_path);
        // The first insert succeeds and the second names a missing table; the returned failure
        // must also undo the first insert, which the empty Values after this scope confirms.
        const Outcome failed = session.InTransaction([&]() -> Outcome {
            if (Outcome ran = session.Run(QStringLiteral("insert into t values (?)"), {QStringLiteral("a")}); !ran)
                return ran;
            return session.Run(QStringLiteral("insert into nowhere values (1)"));
        });
        EXPECT_FALSE(failed.Ok());
        EXPECT_FALSE(failed.Error().isEmpty());
    }
    EXPECT_TRUE(Values().isEmpty());
    {
        // Here the rollback comes from the guard going out of scope, not from a failed outcome.
        DbSession session(m_path);
        // A guard that goes without Commit() rolls back.
        DbTransaction abandoned(session.Connection());
        ASSERT_TRUE(abandoned.Begun().Ok());
        ASSERT_TRUE(session.Run(QStringLiteral("insert into t values ('b')")).Ok());
    }
    EXPECT_TRUE(Values().isEmpty());
}

TEST_F(DbSessionTest, AnInnerTransactionIsASavepointOfTheOuter)
{
    {
        DbSession session(m_path);
        // Its commit at the end is what makes both 'outer' and 'kept' last.
        DbTransaction outer(session.Connection());
        ASSERT_TRUE(session.Run(QStringLiteral("insert into t values ('outer')")).Ok());
        {
            // Ends uncommitted, discarding only 'undone' while 'outer' stays pending in the outer
            // transaction.
            DbTransaction undone(session.Connection());
            ASSERT_TRUE(undone.Begun().Ok());
            ASSERT_TRUE(session.Run(QStringLiteral("insert into t values ('undone')")).Ok());
        }
        {
            DbTransaction kept(session.Connection());
            ASSERT_TRUE(session.Run(QStringLiteral("insert into t values ('kept')")).Ok());
            // This commit keeps 'kept' only within the outer transaction; it still depends on
            // outer.Commit.
            ASSERT_TRUE(kept.Commit().Ok());
        }
        ASSERT_TRUE(outer.Commit().Ok());
        // A second Commit on a guard that has already committed fails.
        EXPECT_FALSE(outer.Commit().Ok());
    }
    EXPECT_EQ(Values(), (QStringList {QStringLiteral("outer"), QStringLiteral("kept")}));
}

TEST_F(DbSessionTest, ABuildThatFailsLeavesTheFileAsItWas)
{
    const QString path = PathOf(QStringLiteral("built.mdb"));
    // The builder makes a table and then fails; afterwards neither the target nor the temporary
    // '.building.mdb' file beside it may exist, and the builder's own error text is passed through
    // unchanged.
    const Outcome failed = BuildDatabaseFile(path, QString(), [](DbConnection& connection) -> Outcome {
        EXPECT_TRUE(connection.Execute(QStringLiteral("create table a (v TEXT)")));
        return Failure {QStringLiteral("停在半路")};
    });
    EXPECT_EQ(failed.Error(), QStringLiteral("停在半路"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".building.mdb")));

    // Built with a password, the file opens only when that password is given.
    const Outcome built = BuildDatabaseFile(path, QStringLiteral("钥匙"), [](DbConnection& connection) -> Outcome {
        if (!connection.Execute(QStringLiteral("create table a (v TEXT)")))
            return Failure {connection.LastErrorText()};
        return {};
    });
    ASSERT_TRUE(built.Ok()) << built.Error().toStdString();
    EXPECT_FALSE(DbSession(path).IsOpen());
    EXPECT_TRUE(DbSession(path, QStringLiteral("钥匙")).IsOpen());
}

} // namespace
