// The start step that converts the earlier version's files: which files the program looks at,
// what the person sees, and a real start killed half-way through.

#include "DbConnection.h"
#include "DbRecordset.h"
#include "JetFile.h"
#include "LegacyConversionStep.h"
#include "ScriptedPrompter.h"
#include "Settings.h"
#include "Storage.h"
#include "StoragePaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The directory of the sample Access files, passed in as a compile-time definition.
const QString kFixtures = QStringLiteral(LEGACY_FIXTURES);

// SHA-256 of the whole file; a file that cannot be opened gives an empty array.
QByteArray Digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class LegacyStartTest : public ::testing::Test
{
protected:
    // A path relative to the temporary root, which plays the program's data directory.
    QString At(const QString& relative) const { return m_root.filePath(relative); }

    // Copies the fixture (or its first bytes) to the path under R.
    QString Place(const QString& fixture, const QString& relative, qsizetype length = -1)
    {
        // Parent directories are made first, so paths inside semester folders can be placed.
        const QString target = At(relative);
        QDir().mkpath(QFileInfo(target).path());
        QFile source(kFixtures + u'/' + fixture);
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        QFile copy(target);
        EXPECT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = source.readAll();
        // A negative length copies the whole file; 5000, for example, keeps only the first 5000
        // bytes, which makes a damaged file.
        copy.write(length < 0 ? bytes : bytes.left(length));
        return target;
    }

    // The program's file layout rooted at the temporary directory.
    StoragePaths Paths() const { return StoragePaths::Under(m_root.path()); }

    // Starts the program (Lumora or Tavlo) on R.
    void Start(QProcess& program, const QString& executable)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program start without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(executable, {QStringLiteral("--data-dir"), m_root.path()});
        ASSERT_TRUE(program.waitForStarted());
    }

    static void Kill(QProcess& program)
    {
        program.kill();
        // Waits for the process to end, so no file is still being written when the test looks.
        program.waitForFinished();
    }

    // Waits until the condition holds, checking often; false after two minutes (a sanitized build is slow).
    template <typename Condition> static bool WaitFor(Condition condition)
    {
        // Polls every 2 ms and gives up after 120000 ms.
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 120000)
                return false;
            QThread::msleep(2);
        }
        return true;
    }

    // Removed with the fixture, so each test starts from an empty data directory.
    QTemporaryDir m_root;
    // Records every prompt the conversion shows, in order.
    ScriptedPrompter m_prompter;
};

TEST_F(LegacyStartTest, theProgramLooksAtEveryDatabaseFileItKeeps)
{
    // Both semester folders are empty; the program lists its database files in them anyway.
    QDir().mkpath(At(QStringLiteral("ePack/2023年下学期")));
    QDir().mkpath(At(QStringLiteral("ePack/2024年上学期")));
    // A file directly under ePack, outside any semester folder, must not be listed.
    Place(QStringLiteral("testV2000.mdb"), QStringLiteral("ePack/not-a-semester.mdb"));
    Settings settings;
    // The password contains a quote and a bracket and must come back unchanged.
    settings.databasePassword = QStringLiteral("k'ey]");

    QStringList listed;
    for (const LegacyConversion::DatabaseFile& file : Storage::DatabaseFiles(Paths(), settings))
        listed << QDir(m_root.path()).relativeFilePath(file.path) + u' ' + file.password;

    // Only the user file carries the password, and every semester contributes default, timetable
    // and permission in that order.
    EXPECT_EQ(listed,
              (QStringList {
                  QStringLiteral("database/term.mdb "),
                  QStringLiteral("database/books.mdb "),
                  QStringLiteral("customer/user.mdb k'ey]"),
                  QStringLiteral("ePack/2023年下学期/database/default.mdb "),
                  QStringLiteral("ePack/2023年下学期/database/timetable.mdb "),
                  QStringLiteral("ePack/2023年下学期/database/permission.mdb "),
                  QStringLiteral("ePack/2024年上学期/database/default.mdb "),
                  QStringLiteral("ePack/2024年上学期/database/timetable.mdb "),
                  QStringLiteral("ePack/2024年上学期/database/permission.mdb "),
              }));
}

// Neither an empty directory nor files that are not Access files may show a prompt or make a
// backup folder.
TEST_F(LegacyStartTest, withoutAccessFilesNothingIsShown)
{
    // A start in an empty directory, and one over files that are not Access files.
    for (int round = 0; round < 2; ++round) {
        const LegacyConversion::Summary summary
            = ConvertLegacyFilesAtStart(m_prompter, m_root.path(), Storage::DatabaseFiles(Paths(), Settings()));
        EXPECT_EQ(summary.files, 0);
        EXPECT_TRUE(m_prompter.calls().empty());
        QDir().mkpath(At(QStringLiteral("database")));
        QFile ours(At(QStringLiteral("database/term.mdb")));
        ASSERT_TRUE(ours.open(QIODevice::WriteOnly));
        // Writes the SQLite file header, so the second round sees a file of the program's own
        // format.
        ours.write("SQLite format 3");
    }
    EXPECT_FALSE(QFileInfo::exists(At(QStringLiteral("legacy-backup"))));
}

TEST_F(LegacyStartTest, aConversionShowsItsProgressAndOneSummary)
{
    Place(QStringLiteral("testV2000.mdb"), QStringLiteral("database/term.mdb"));
    Place(QStringLiteral("test2V2000.mdb"), QStringLiteral("ePack/2024年上学期/database/default.mdb"));
    // Cut to 5000 bytes, so this file cannot be converted and must be reported.
    const QString damaged = Place(QStringLiteral("testV2000.mdb"), QStringLiteral("database/books.mdb"), 5000);
    const QByteArray damagedBytes = Digest(damaged);

    ConvertLegacyFilesAtStart(m_prompter, m_root.path(), Storage::DatabaseFiles(Paths(), Settings()));

    // One progress prompt and one final message, not one message per file.
    ASSERT_EQ(m_prompter.calls().size(), 2u);
    EXPECT_EQ(m_prompter.calls().front().kind, PromptCall::Kind::Progress);
    // The labels name the file and the table; a quick table may pass unseen.
    const QStringList& labels = m_prompter.progressLabels();
    EXPECT_TRUE(labels.contains(QStringLiteral("正在转换 ePack/2024年上学期/database/default.mdb\n表“MSP_PROJECTS”")));
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QString& label) {
        return label.startsWith(QStringLiteral("正在转换 database/term.mdb\n表“Table"));
    }));
    const PromptCall& summary = m_prompter.calls().back();
    EXPECT_EQ(summary.kind, PromptCall::Kind::Message);
    // A warning because one file failed.
    EXPECT_EQ(summary.icon, MessageIcon::Warning);
    const QString converted = QStringLiteral("已把早期 Windows 版本的数据转换为本程序的格式。\n"
                                             "共 2 个文件，5 张表，3 条记录。\n\n原来的文件原样保存在：\n%1")
                                  .arg(At(QStringLiteral("legacy-backup")));
    EXPECT_TRUE(summary.text.startsWith(converted)) << summary.text.toStdString();
    EXPECT_TRUE(summary.text.contains(QStringLiteral("下列文件没有转换，保持原样：\n· database/books.mdb：")))
        << summary.text.toStdString();
    // The failed file is left byte for byte as it was.
    EXPECT_EQ(Digest(damaged), damagedBytes);

    // The next start converts nothing more and reports the damaged file again, alone.
    m_prompter.clear();
    // The second start finds only the damaged file still pending.
    const LegacyConversion::Summary next
        = ConvertLegacyFilesAtStart(m_prompter, m_root.path(), Storage::DatabaseFiles(Paths(), Settings()));
    EXPECT_EQ(next.files, 0);
    EXPECT_EQ(next.failures.size(), 1);
    // A converted file is not backed up a second time.
    EXPECT_FALSE(QFile::exists(At(QStringLiteral("legacy-backup/database/term (2).mdb"))));
}

TEST_F(LegacyStartTest, whatTheConversionFoundIsNamedInTheSummary)
{
    // Table1 of testV2000.mdb holds two rows; its definition, page 24, is made to count five
    // (the count at byte 16 of the page).
    const QString term = Place(QStringLiteral("testV2000.mdb"), QStringLiteral("database/term.mdb"));
    {
        QFile file(term);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Page 24 of 4096-byte pages, at byte 16.
        ASSERT_TRUE(file.seek(24 * 4096 + 16));
        file.write(QByteArray("\x05\x00\x00\x00", 4));
    }

    ConvertLegacyFilesAtStart(m_prompter, m_root.path(), Storage::DatabaseFiles(Paths(), Settings()));

    ASSERT_EQ(m_prompter.calls().size(), 2u);
    const PromptCall& summary = m_prompter.calls().back();
    EXPECT_EQ(summary.kind, PromptCall::Kind::Message);
    // Information rather than a warning: nothing failed; the summary only reports what was found.
    EXPECT_EQ(summary.icon, MessageIcon::Information);
    EXPECT_EQ(summary.text,
              QStringLiteral("已把早期 Windows 版本的数据转换为本程序的格式。\n共 1 个文件，4 张表，2 条记录。\n\n"
                             "原来的文件原样保存在：\n%1\n\n"
                             "转换时发现：\n· database/term.mdb：“Table1”表的定义记有 5 条记录，实际读出并转换了 2 条")
                  .arg(At(QStringLiteral("legacy-backup"))));
}

TEST_F(LegacyStartTest, tavloConvertsItsTimetableFileAtStart)
{
    const QString timetables = Place(QStringLiteral("testV2000.mdb"), QStringLiteral("timetable/tavlo.mdb"));
    QProcess tavlo;
    Start(tavlo, QStringLiteral(TAVLO_PROGRAM));
    // Tavlo has converted the file once it is no longer an Access file.
    const bool converted = WaitFor([&] { return !JetFile::IsJetFile(timetables); });
    // Its summary then waits for the person.
    QThread::msleep(200);
    Kill(tavlo);
    ASSERT_TRUE(converted);
    // The backup is the untouched original.
    EXPECT_EQ(Digest(At(QStringLiteral("legacy-backup/timetable/tavlo.mdb"))),
              Digest(kFixtures + QStringLiteral("/testV2000.mdb")));
    DbConnection connection;
    ASSERT_TRUE(connection.OpenDatabaseFile(timetables, QString(), false)) << connection.LastErrorText().toStdString();
    DbRecordset rows;
    rows.Bind(connection);
    ASSERT_TRUE(rows.Open(QStringLiteral("select * from [Table1]")));
    // The converted file opens as a database and keeps the row's text.
    EXPECT_EQ(rows.GetText(0), QStringLiteral("abcdefg"));
}

// A real Lumora is killed while it converts many files; whatever it had done, each file is
// either its untouched original or completely converted, and the next start finishes the rest.
class InterruptedStartTest : public LegacyStartTest
{
protected:
    // Forty semesters with three files each make 120 files.
    static constexpr int kSemesters = 40;

    void SetUp() override
    {
        for (int i = 0; i < kSemesters; ++i) {
            // Names 学期00 to 学期39, two digits wide with leading zeros.
            const QString semester = QStringLiteral("ePack/学期%1/database/").arg(i, 2, 10, QChar(u'0'));
            Place(QStringLiteral("test2V2000.mdb"), semester + QStringLiteral("default.mdb"));
            Place(QStringLiteral("testV2000.mdb"), semester + QStringLiteral("timetable.mdb"));
            Place(QStringLiteral("testUnicodeCompV2003.mdb"), semester + QStringLiteral("permission.mdb"));
        }
    }

    // The fixture a placed file came from, one of its tables, and that table's row count, used to
    // check a converted file.
    struct Original
    {
        QString fixture;
        QString table; // one of its tables
        int rows;
    };

    static Original OriginalOf(const QString& path)
    {
        // Chosen by file name, following the placement in SetUp.
        if (path.endsWith(u"default.mdb"))
            return {QStringLiteral("test2V2000.mdb"), QStringLiteral("MSP_PROJECTS"), 1};
        if (path.endsWith(u"timetable.mdb"))
            return {QStringLiteral("testV2000.mdb"), QStringLiteral("Table1"), 2};
        return {QStringLiteral("testUnicodeCompV2003.mdb"), QStringLiteral("Table"), 8};
    }

    int Backups() const
    {
        int count = 0;
        // Counts every .mdb under the backup folder, in all its subfolders.
        for (QDirIterator it(At(QStringLiteral("legacy-backup")), {QStringLiteral("*.mdb")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext(); it.next())
            ++count;
        return count;
    }

    // Whether a converted file is being built at this moment.
    bool Building() const
    {
        return QDirIterator(At(QStringLiteral("ePack")), {QStringLiteral("*.building.mdb")}, QDir::Files,
                            QDirIterator::Subdirectories)
            .hasNext();
    }

    // Counts the table's rows; -1 when the file or the table cannot be opened.
    int RowsOf(const QString& path, const QString& table)
    {
        DbConnection connection;
        if (!connection.OpenDatabaseFile(path, QString(), false))
            return -1;
        DbRecordset rows;
        rows.Bind(connection);
        if (!rows.Open(QStringLiteral("select * from [%1]").arg(table)))
            return -1;
        int count = 0;
        // Stops at the end of the rows, or when MoveNext fails.
        for (bool read = true; read && !rows.AtEof(); read = rows.MoveNext())
            ++count;
        return count;
    }

    // Each file is its original, or its conversion with every row; a backup is its original.
    // Answers how many are converted.
    int CheckEveryFile()
    {
        int converted = 0;
        for (const LegacyConversion::DatabaseFile& file : Storage::DatabaseFiles(Paths(), Settings())) {
            // Files that do not exist are skipped.
            if (!QFile::exists(file.path))
                continue;
            const Original original = OriginalOf(file.path);
            SCOPED_TRACE(file.path.toStdString());
            const QString backup
                = At(QStringLiteral("legacy-backup/") + QDir(m_root.path()).relativeFilePath(file.path));
            // A backup, where it exists, must equal the original fixture.
            if (QFile::exists(backup)) {
                EXPECT_EQ(Digest(backup), Digest(kFixtures + u'/' + original.fixture));
            }
            // A file still in Access format must be the untouched original.
            if (JetFile::IsJetFile(file.path)) {
                EXPECT_EQ(Digest(file.path), Digest(kFixtures + u'/' + original.fixture));
                continue;
            }
            // A converted file needs its backup and every row of the checked table.
            EXPECT_TRUE(QFile::exists(backup));
            EXPECT_EQ(RowsOf(file.path, original.table), original.rows);
            ++converted;
        }
        return converted;
    }
};

TEST_F(InterruptedStartTest, aKilledConversionLeavesOriginalsAndFinishesAtTheNextStart)
{
    QProcess first;
    Start(first, QStringLiteral(LUMORA_PROGRAM));
    // Killed in the middle of a file, once a few are done and most are still to go.
    ASSERT_TRUE(WaitFor([&] { return (Backups() >= 10 && Building()) || first.state() == QProcess::NotRunning; }));
    Kill(first);
    const int convertedBefore = CheckEveryFile();
    // All 120 converted means the kill came too late to interrupt anything.
    EXPECT_LT(convertedBefore, 3 * kSemesters) << "the conversion ended before it was killed";

    QProcess second;
    Start(second, QStringLiteral(LUMORA_PROGRAM));
    // The second start is done once no listed file is still pending conversion.
    const bool finished = WaitFor(
        [&] { return LegacyConversion::PendingFiles(Storage::DatabaseFiles(Paths(), Settings())).isEmpty(); });
    // Its summary then waits for the person; the files are all in place before it shows.
    QThread::msleep(200);
    Kill(second);
    ASSERT_TRUE(finished);
    // Every file is converted, and every one has a backup.
    EXPECT_EQ(CheckEveryFile(), 3 * kSemesters);
    EXPECT_EQ(Backups(), 3 * kSemesters);
    // Neither building files nor .part files may remain anywhere, hidden files included.
    QDirIterator leftovers(m_root.path(), {QStringLiteral("*.building.mdb*"), QStringLiteral("*.part")},
                           QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(leftovers.hasNext()) << leftovers.next().toStdString();
}

} // namespace
