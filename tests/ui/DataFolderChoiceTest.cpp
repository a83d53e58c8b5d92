// The installed program's data folder: the user's data directory, or the earlier version's program
// directory chosen at the first start, and what the person is told when a choice cannot stand.

#include "DataFolderChoice.h"

#include "ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class DataFolderChoiceTest : public ::testing::Test
{
protected:
    DataFolderChoiceTest()
        : m_userData(m_home.filePath(QStringLiteral("share/Lumora")))
        , m_earlier(m_home.filePath(QStringLiteral("旧版 Lumora")))
        , m_choiceFile(m_home.filePath(QStringLiteral("config/Lumora/data-folder.ini")))
        , m_choice(QStringLiteral("Lumora"), m_userData, m_choiceFile, [](const QString& folder) {
            return QStringList {folder + QStringLiteral("/database/term.mdb"),
                                folder + QStringLiteral("/customer/user.mdb")};
        })
    {
        // An earlier version's program directory: its account database is enough to know it by.
        QDir().mkpath(m_earlier + QStringLiteral("/customer"));
        QFile user(m_earlier + QStringLiteral("/customer/user.mdb"));
        EXPECT_TRUE(user.open(QIODevice::WriteOnly));
    }

    std::vector<PromptCall::Kind> Kinds() const
    {
        std::vector<PromptCall::Kind> kinds;
        for (const PromptCall& call : m_prompter.calls())
            kinds.push_back(call.kind);
        return kinds;
    }

    QTemporaryDir m_home;
    QString m_userData;
    QString m_earlier;
    QString m_choiceFile;
    DataFolderChoice m_choice;
    ScriptedPrompter m_prompter;
};

using Kind = PromptCall::Kind;

TEST_F(DataFolderChoiceTest, AtTheFirstStartTheEarlierProgramDirectoryIsChosenAndRemembered)
{
    m_prompter.pushOk();
    m_prompter.pushText(m_earlier);
    EXPECT_EQ(m_choice.Resolve(m_prompter), m_earlier);
    EXPECT_EQ(Kinds(), (std::vector {Kind::OkCancel, Kind::Directory}));
    EXPECT_EQ(m_prompter.calls()[0].icon, MessageIcon::Question);
    EXPECT_TRUE(m_prompter.calls()[0].text.contains(QDir::toNativeSeparators(m_userData)));
    EXPECT_EQ(m_prompter.calls()[1].title, QStringLiteral("选择早期版本的程序目录"));
    EXPECT_EQ(m_prompter.calls()[1].directory, QDir::homePath());
    // The user data directory is not made: the chosen folder is the data folder.
    EXPECT_FALSE(QFileInfo::exists(m_userData));

    m_prompter.clear();
    EXPECT_EQ(m_choice.Resolve(m_prompter), m_earlier);
    EXPECT_TRUE(m_prompter.calls().empty());
}

TEST_F(DataFolderChoiceTest, DecliningKeepsTheDataInTheUserDataDirectoryWithoutAskingAgain)
{
    m_prompter.pushCancel();
    EXPECT_EQ(m_choice.Resolve(m_prompter), m_userData);
    EXPECT_EQ(Kinds(), (std::vector {Kind::OkCancel}));

    // The program makes the directory; from then on it is simply used.
    QDir().mkpath(m_userData);
    m_prompter.clear();
    EXPECT_EQ(m_choice.Resolve(m_prompter), m_userData);
    EXPECT_TRUE(m_prompter.calls().empty());
}

TEST_F(DataFolderChoiceTest, AFolderOfSomethingElseIsRefusedWithItsReasonAndTheQuestionComesBack)
{
    const QString other = m_home.filePath(QStringLiteral("照片"));
    QDir().mkpath(other);
    m_prompter.pushOk();
    m_prompter.pushText(other);
    m_prompter.pushOk();
    m_prompter.pushText(std::nullopt); // the folder dialog cancelled: asked again
    m_prompter.pushCancel();
    EXPECT_EQ(m_choice.Resolve(m_prompter), m_userData);
    EXPECT_EQ(Kinds(),
              (std::vector {Kind::OkCancel, Kind::Directory, Kind::Message, Kind::OkCancel, Kind::Directory,
                            Kind::OkCancel}));
    EXPECT_EQ(m_prompter.calls()[2].icon, MessageIcon::Warning);
    EXPECT_EQ(m_prompter.calls()[2].text,
              QStringLiteral("所选的文件夹不像早期版本的程序目录：\n%1\n\n早期版本的程序目录里有 "
                             "database/term.mdb、customer/user.mdb。")
                  .arg(other));
    EXPECT_FALSE(QSettings(m_choiceFile, QSettings::IniFormat).contains(QStringLiteral("dataFolder")));
}

TEST_F(DataFolderChoiceTest, AFolderThatCannotBeWrittenIsRefused)
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_earlier).constData(), 0555), 0);
    if (QFileInfo(m_earlier).isWritable())
        GTEST_SKIP() << "run as root: a folder without write bits is still writable";
    m_prompter.pushOk();
    m_prompter.pushText(m_earlier);
    m_prompter.pushCancel();
    EXPECT_EQ(m_choice.Resolve(m_prompter), m_userData);
    ASSERT_EQ(Kinds(), (std::vector {Kind::OkCancel, Kind::Directory, Kind::Message, Kind::OkCancel}));
    EXPECT_TRUE(m_prompter.calls()[2].text.startsWith(QStringLiteral("不能在所选的文件夹里写入：\n") + m_earlier));
}

TEST_F(DataFolderChoiceTest, AChosenFolderThatHasGoneIsNeverReplacedByAnEmptyOneUnasked)
{
    m_prompter.pushOk();
    m_prompter.pushText(m_earlier);
    ASSERT_EQ(m_choice.Resolve(m_prompter), m_earlier);
    QDir().mkpath(m_userData);
    const QString moved = m_earlier + QStringLiteral(" 移走");
    ASSERT_TRUE(QDir().rename(m_earlier, moved));

    // 取消: the person plugs the drive in first; the choice stays.
    m_prompter.clear();
    m_prompter.pushCancel();
    EXPECT_EQ(m_choice.Resolve(m_prompter), std::nullopt);
    EXPECT_EQ(Kinds(), (std::vector {Kind::OkCancel}));
    EXPECT_EQ(m_prompter.calls()[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(m_prompter.calls()[0].text.startsWith(QStringLiteral("上次选择的数据目录找不到了：\n") + m_earlier));

    // 确定 and then the new place of the folder.
    m_prompter.clear();
    m_prompter.pushOk();
    m_prompter.pushOk();
    m_prompter.pushText(moved);
    EXPECT_EQ(m_choice.Resolve(m_prompter), moved);

    // Or the user data directory, which forgets the choice.
    ASSERT_TRUE(QDir().rename(moved, m_earlier + QStringLiteral(" 又移走")));
    m_prompter.clear();
    m_prompter.pushOk();
    m_prompter.pushCancel();
    EXPECT_EQ(m_choice.Resolve(m_prompter), m_userData);
    m_prompter.clear();
    EXPECT_EQ(m_choice.Resolve(m_prompter), m_userData);
    EXPECT_TRUE(m_prompter.calls().empty());
}

} // namespace
