/*
 * Tests InstanceLock against real files in a temporary folder. The cases are: one holder at a
 * time, unlocking removes the file, a file left with no live holder is taken over, QLockFile is
 * excluded in both directions, and a readable error is given when the file can't be made.
 */
#include "InstanceLock.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class InstanceLockTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    // Initialised after m_dir because it is declared after it, so the folder already exists when
    // the path is formed.
    QString m_path = m_dir.filePath(QStringLiteral("lumora.lock"));
};

TEST_F(InstanceLockTest, OneHolderAtATime)
{
    InstanceLock first(m_path);
    InstanceLock second(m_path);
    ASSERT_EQ(first.TryLock(), InstanceLock::Outcome::Locked);
    EXPECT_EQ(second.TryLock(), InstanceLock::Outcome::HeldElsewhere);
    // Read as QLockFile reads it: the holder's process id first.
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The lock file's first line must hold this process's id, the layout QLockFile also reads,
    // which is what lets the two kinds of lock see each other.
    EXPECT_EQ(file.readLine().trimmed().toLongLong(), static_cast<qint64>(::getpid()));
    file.close();

    first.Unlock();
    EXPECT_FALSE(QFile::exists(m_path));
    EXPECT_EQ(second.TryLock(), InstanceLock::Outcome::Locked);
}

TEST_F(InstanceLockTest, WhatAProgramThatEndedLeftBehindIsTaken)
{
    QFile stale(m_path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("4242\nlumora\nsomewhere\n");
    stale.close();
    InstanceLock lock(m_path);
    EXPECT_EQ(lock.TryLock(), InstanceLock::Outcome::Locked);
}

TEST_F(InstanceLockTest, AgreesWithQtsLockFile)
{
    {
        // The inner block ends the QLockFile's life, releasing its lock before the InstanceLock
        // below takes the same path.
        QLockFile earlier(m_path);
        ASSERT_TRUE(earlier.tryLock(0));
        InstanceLock lock(m_path);
        EXPECT_EQ(lock.TryLock(), InstanceLock::Outcome::HeldElsewhere);
    }
    InstanceLock lock(m_path);
    ASSERT_EQ(lock.TryLock(), InstanceLock::Outcome::Locked);
    QLockFile later(m_path);
    EXPECT_FALSE(later.tryLock(0));
    EXPECT_EQ(later.error(), QLockFile::LockFailedError);
}

TEST_F(InstanceLockTest, AFolderThatTakesNoFileSaysWhy)
{
    // The folder 'missing' is never created, so the lock file can't be written there.
    InstanceLock lock(m_dir.filePath(QStringLiteral("missing/lumora.lock")));
    EXPECT_EQ(lock.TryLock(), InstanceLock::Outcome::Failed);
    EXPECT_FALSE(lock.Error().isEmpty());
}

} // namespace
