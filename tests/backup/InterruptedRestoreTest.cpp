// A restore killed at each of its steps, in a process of its own (restore_child): what the next
// start makes of the data folder is either the data as it was or the restored data, complete, and
// nothing of the restore's work is left behind.

#include "BackupWriter.h"
#include "DataFolderFixture.h"
#include "RestoreJournal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::string Text(const QString& text)
{
    return text.toStdString();
}

class InterruptedRestoreTest : public ::testing::Test
{
protected:
    // The archive is of another data folder, with three semesters and more records than the one it
    // is restored over, made here with the library; the child only restores it.
    static void SetUpTestSuite()
    {
        s_scratch = std::make_unique<QTemporaryDir>();
        const QString restored = s_scratch->filePath(QStringLiteral("restored"));
        QDir().mkpath(restored);
        DataFolderFixture::Shape shape;
        shape.semesters = 3;
        shape.recordsPerSemester = 40;
        shape.resourceBytes = 2 * 1024 * 1024;
        QString error;
        ASSERT_TRUE(DataFolderFixture::Build(restored, shape, error)) << Text(error);
        s_archive = s_scratch->filePath(QStringLiteral("restored.zip"));
        BackupWriter writer(DataFolderFixture::Source(restored));
        ASSERT_TRUE(writer.Write(s_archive, QStringLiteral("1.0"), QDateTime::currentDateTime(), nullptr, error))
            << Text(error);
        s_restoredContents = DataFolderFixture::Contents(restored);
    }

    static void TearDownTestSuite() { s_scratch.reset(); }

    // A fresh data folder, the one the restore replaces.
    void Prepare(const QString& name)
    {
        m_root = m_data.filePath(name);
        QDir().mkpath(m_root);
        QString error;
        ASSERT_TRUE(DataFolderFixture::Build(m_root, {}, error)) << Text(error);
        m_before = DataFolderFixture::Contents(m_root);
    }

    // Runs the child until it kills itself at the step; answers whether it did.
    bool RunChild(const QString& semester, const QString& step, int perMille)
    {
        QProcess child;
        child.start(QStringLiteral(RESTORE_CHILD),
                    {m_root, s_archive, QDir(m_root).filePath(QStringLiteral("backup/恢复前备份.zip")),
                     semester.isEmpty() ? QStringLiteral("-") : semester, step, QString::number(perMille)});
        if (!child.waitForFinished(120000))
            return false;
        if (child.exitStatus() != QProcess::CrashExit)
            ADD_FAILURE() << "the child ended without being killed: " << child.readAllStandardError().toStdString();
        return child.exitStatus() == QProcess::CrashExit;
    }

    static std::unique_ptr<QTemporaryDir> s_scratch;
    static QString s_archive;
    static QMap<QString, QString> s_restoredContents;
    QTemporaryDir m_data;
    QString m_root;
    QMap<QString, QString> m_before;
};

std::unique_ptr<QTemporaryDir> InterruptedRestoreTest::s_scratch;
QString InterruptedRestoreTest::s_archive;
QMap<QString, QString> InterruptedRestoreTest::s_restoredContents;

struct KillPoint
{
    const char* step;
    int perMille;
    bool restored; // whether the restored data is what the next start finds
};

TEST_F(InterruptedRestoreTest, aWholeRestoreKilledAnywhereLeavesOneCompleteDataFolder)
{
    const KillPoint points[] = {
        {"Copying", 500, false}, // keeping the data as it is
        {"Verifying", 500, false}, // reading that back
        {"Extracting", 500, false}, {"Swapping", 0, false}, // the journal written, nothing moved yet
        {"Swapping", 500, false},   {"Swapping", 1000, false}, // all moved, the commit not written
        {"CleaningUp", 0, true}, // committed
        {"CleaningUp", 500, true},
    };
    int round = 0;
    for (const KillPoint& point : points) {
        SCOPED_TRACE(std::string(point.step) + " " + std::to_string(point.perMille));
        Prepare(QStringLiteral("data%1").arg(round++));
        ASSERT_TRUE(RunChild(QString(), QString::fromLatin1(point.step), point.perMille));

        RestoreJournal::Recovery recovery = RestoreJournal::Recovery::Nothing;
        QString error;
        ASSERT_TRUE(RestoreJournal::FinishInterrupted(m_root, recovery, error)) << Text(error);
        EXPECT_EQ(DataFolderFixture::Contents(m_root), point.restored ? s_restoredContents : m_before);
        EXPECT_FALSE(QFileInfo::exists(QDir(m_root).filePath(BackupSource::WorkFolderName())));
        EXPECT_EQ(recovery == RestoreJournal::Recovery::Finished, point.restored);
        // A second start finds nothing more to do.
        ASSERT_TRUE(RestoreJournal::FinishInterrupted(m_root, recovery, error));
        EXPECT_EQ(recovery, RestoreJournal::Recovery::Nothing);
    }
}

// Killed between the semester's folder and its row of the semester list: neither stays.
TEST_F(InterruptedRestoreTest, aSemesterRestoreKilledBetweenItsFolderAndItsRowUndoesBoth)
{
    Prepare(QStringLiteral("data"));
    ASSERT_TRUE(RunChild(DataFolderFixture::SemesterName(0), QStringLiteral("Swapping"), 500));
    RestoreJournal::Recovery recovery = RestoreJournal::Recovery::Nothing;
    QString error;
    ASSERT_TRUE(RestoreJournal::FinishInterrupted(m_root, recovery, error)) << Text(error);
    EXPECT_EQ(recovery, RestoreJournal::Recovery::Undone);
    EXPECT_EQ(DataFolderFixture::Contents(m_root), m_before);
}

#ifdef LUMORA_PROGRAM
// The real program does it at its start, before anything reads the data folder.
TEST_F(InterruptedRestoreTest, lumoraPutsTheDataBackAtItsNextStart)
{
    Prepare(QStringLiteral("data"));
    ASSERT_TRUE(RunChild(QString(), QStringLiteral("Swapping"), 500));
    ASSERT_TRUE(QFileInfo::exists(QDir(m_root).filePath(BackupSource::WorkFolderName())));
    // The fixture's lock names no running program; the real one takes its own.
    QFile::remove(QDir(m_root).filePath(QStringLiteral("lumora.lock")));
    QProcess lumora;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    lumora.setProcessEnvironment(environment);
    lumora.start(QStringLiteral(LUMORA_PROGRAM),
                 {QStringLiteral("--data-dir"), m_root, QStringLiteral("--exit-at-login")});
    ASSERT_TRUE(lumora.waitForStarted());
    // It then says so, and waits for the person.
    QElapsedTimer timer;
    timer.start();
    while (QFileInfo::exists(QDir(m_root).filePath(BackupSource::WorkFolderName())) && timer.elapsed() < 120000)
        QThread::msleep(10);
    QThread::msleep(200);
    lumora.kill();
    lumora.waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(QDir(m_root).filePath(BackupSource::WorkFolderName())));
    // The start rewrites the template workbook and completes settings.ini (if it got that far); the
    // data is the data from before the restore.
    const QMap<QString, QString> after = DataFolderFixture::Contents(m_root);
    for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
        if (it.key() != u"simple/学生信息模板.xls" && it.key() != u"settings.ini") {
            EXPECT_EQ(Text(after.value(it.key())), Text(it.value())) << Text(it.key());
        }
    }
    EXPECT_FALSE(after.contains(QStringLiteral("ePack/") + DataFolderFixture::SemesterName(2)));
}
#endif

} // namespace
