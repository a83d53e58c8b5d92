// What the programs say at start about a data folder they cannot keep anything in.

#include "InstanceLock.h"
#include "ProgramStart.h"
#include "ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A path two folders deep is made without asking anything, and the check leaves nothing behind in
// it.
TEST(DataDirectoryStartTest, aFolderThatCanBeWrittenIsMadeAndLeftClean)
{
    QTemporaryDir home;
    ScriptedPrompter prompter;
    const QString root = home.filePath(QStringLiteral("新的/数据"));
    EXPECT_TRUE(ProgramStart::PrepareDataDirectory(prompter, QStringLiteral("Lumora"), root));
    EXPECT_TRUE(prompter.calls().empty());
    EXPECT_TRUE(QDir(root).exists());
    EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST(DataDirectoryStartTest, aFolderThatCannotBeMadeOrWrittenIsRefusedWithItsReason)
{
    QTemporaryDir home;
    // A plain file in the way makes any folder below it impossible to make.
    QFile blocking(home.filePath(QStringLiteral("是文件")));
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    struct Case
    {
        QString root;
        QString reason;
    };
    // The process file system refuses new files even to the administrator, whom permissions
    // would not stop.
    const Case cases[] = {
        {blocking.fileName() + QStringLiteral("/数据"), QStringLiteral("原因：无法建立这个文件夹")},
        {QStringLiteral("/proc/self"), QStringLiteral("原因：不能在这个文件夹里建立文件")},
    };
    for (const Case& c : cases) {
        ScriptedPrompter prompter;
        EXPECT_FALSE(ProgramStart::PrepareDataDirectory(prompter, QStringLiteral("Tavlo"), c.root))
            << c.root.toStdString();
        ASSERT_EQ(prompter.calls().size(), 1u) << c.root.toStdString();
        const PromptCall& shown = prompter.calls().front();
        EXPECT_EQ(shown.title, QStringLiteral("出错啦"));
        EXPECT_EQ(shown.icon, MessageIcon::Warning);
        // The message names the folder with native separators, then gives the reason on the next
        // line.
        const QString expected
            = QStringLiteral("Tavlo 无法使用数据目录“%1”，没有启动。\n").arg(QDir::toNativeSeparators(c.root))
            + c.reason;
        // Only the start is compared, so more text may follow the reason.
        EXPECT_TRUE(shown.text.startsWith(expected)) << shown.text.toStdString();
    }
}

TEST(DataDirectoryStartTest, aLockThatCannotBeMadeIsNotCalledInUse)
{
    ScriptedPrompter prompter;
    // The lock file cannot be made in /proc/self; the one message says so instead of calling the
    // folder in use.
    InstanceLock lock(QStringLiteral("/proc/self/lumora.lock"));
    EXPECT_FALSE(
        ProgramStart::ClaimDataDirectory(lock, prompter, QStringLiteral("Lumora"), QStringLiteral("/proc/self")));
    ASSERT_EQ(prompter.calls().size(), 1u);
    EXPECT_EQ(prompter.calls().front().title, QStringLiteral("出错啦"));
    EXPECT_TRUE(prompter.calls().front().text.contains(QStringLiteral("无法建立锁文件")))
        << prompter.calls().front().text.toStdString();
}

} // namespace
