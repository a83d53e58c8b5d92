// Backups of a whole data folder and restoring them: what an archive holds, a restore into an empty
// folder and over a changed one, a semester alone, the archives that are refused with nothing
// changed, and the automatic backups with their keeping rule.

#include "AutomaticBackups.h"
#include "BackupArchive.h"
#include "BackupContents.h"
#include "BackupSettings.h"
#include "BackupWriter.h"
#include "CraftedArchive.h"
#include "DataFolderFixture.h"
#include "DataRestore.h"
#include "DatabaseEdits.h"
#include "DbConnection.h"
#include "RecordKinds.h"
#include "RestoreJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

// Program version written into every archive and expected by Open and Restore.
const QString kVersion = QStringLiteral("1.0");

std::string Text(const QString& text)
{
    return text.toStdString();
}

// Returns the permission bits, for example 0600 when only the owner may read and write, or -1 when
// stat fails, so a missing file never matches an expected mode.
int Mode(const QString& path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 0777);
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    // An unreadable file yields an empty array rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first; returns true only if every byte was written.
bool Put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

class BackupTest : public ::testing::Test
{
protected:
    // Every path used by a test lies inside the temporary scratch folder.
    QString At(const QString& relative) const { return m_scratch.filePath(relative); }

    // Fills a new folder named under scratch with the fixture's data in the given shape. A failure
    // is reported, but the root is still returned.
    QString Build(const QString& name, const DataFolderFixture::Shape& shape = {})
    {
        const QString root = At(name);
        QDir().mkpath(root);
        QString error;
        EXPECT_TRUE(DataFolderFixture::Build(root, shape, error)) << Text(error);
        return root;
    }

    // The creation time is fixed so the manifest and contents checks can compare against it.
    static bool Backup(const QString& root, const QString& archive, QString& error)
    {
        BackupWriter writer(DataFolderFixture::Source(root));
        return writer.Write(archive, kVersion, QDateTime(QDate(2025, 3, 7), QTime(18, 30)), nullptr, error);
    }

    // An empty semester asks for a whole restore; a semester name restores that semester alone.
    bool Restore(const QString& root, const QString& archive, const QString& semester, QString& error)
    {
        DataRestore::Request request;
        request.archive = archive;
        request.semester = semester;
        request.current = DataFolderFixture::Source(root);
        // The archive of the current data is kept inside the folder's own backup folder. Its
        // parent is created first because an empty target folder has none.
        request.keptArchive = QDir(root).filePath(QStringLiteral("backup/恢复前备份.zip"));
        QDir().mkpath(QFileInfo(request.keptArchive).path());
        request.programVersion = kVersion;
        // Fixed one day after the backup time, so the results do not depend on the clock.
        request.now = QDateTime(QDate(2025, 3, 8), QTime(9, 0));
        // Succeeds only for the Restored outcome; any other outcome counts as failure.
        return DataRestore::Restore(request, nullptr, error) == DataRestore::Outcome::Restored;
    }

    QTemporaryDir m_scratch;
};

TEST_F(BackupTest, aBackupRestoredIntoAnEmptyFolderHoldsTheSameData)
{
    const QString data = Build(QStringLiteral("data"));
    const QString archive = At(QStringLiteral("archives/全部数据.zip"));
    QDir().mkpath(At(QStringLiteral("archives")));
    QString error;
    ASSERT_TRUE(Backup(data, archive, error)) << Text(error);
    // It holds settings.ini with the key of user.mdb: its owner's alone; nothing is left beside it.
    EXPECT_EQ(Mode(archive), 0600);
    // The archives folder holds only the finished archive. QDir::Hidden also catches dot files, so
    // no leftover work file can hide from the check.
    EXPECT_EQ(QDir(At(QStringLiteral("archives"))).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("全部数据.zip")});

    BackupArchive opened(archive);
    ASSERT_TRUE(opened.Open(kVersion, error)) << Text(error);
    const BackupManifest& manifest = opened.Manifest();
    EXPECT_EQ(manifest.programVersion, kVersion);
    EXPECT_EQ(manifest.created, QDateTime(QDate(2025, 3, 7), QTime(18, 30)));
    QStringList paths;
    for (const BackupManifest::File& file : manifest.files) {
        paths << file.path;
        // Each manifest entry records the size of the source file it came from.
        EXPECT_EQ(file.size, QFileInfo(QDir(data).filePath(file.path)).size()) << Text(file.path);
    }
    EXPECT_TRUE(paths.contains(QStringLiteral("customer/user.mdb")));
    // legacy-backup does not start with "backup", so it is backed up while the backup folder
    // itself is not.
    EXPECT_TRUE(paths.contains(QStringLiteral("legacy-backup/database/term.mdb")));
    // Empty folders are listed in the manifest so a restore can recreate them.
    EXPECT_TRUE(manifest.folders.contains(QStringLiteral("textbook/语文/空的章节")));
    // Neither the backup folder, nor the program's lock, nor the engine's side locks.
    for (const QString& path : paths) {
        EXPECT_FALSE(path.startsWith(u"backup") || path.endsWith(u".lock")) << Text(path);
    }
    // The manifest names the two semesters of the default shape, in order.
    EXPECT_EQ(manifest.Semesters(),
              (QStringList {DataFolderFixture::SemesterName(0), DataFolderFixture::SemesterName(1)}));

    const QString empty = At(QStringLiteral("empty"));
    QDir().mkpath(empty);
    ASSERT_TRUE(Restore(empty, archive, QString(), error)) << Text(error);
    const QMap<QString, QString> restored = DataFolderFixture::Contents(empty);
    const QMap<QString, QString> original = DataFolderFixture::Contents(data);
    // Keys are compared first, then each value with its path as the message, so a mismatch names
    // the file.
    EXPECT_EQ(restored.keys(), original.keys());
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        EXPECT_EQ(Text(restored.value(it.key())), Text(it.value())) << Text(it.key());
    // The recycle bin came back in the semester's record file.
    EXPECT_TRUE(restored.value(QStringLiteral("ePack/%1/database/default.mdb").arg(DataFolderFixture::SemesterName(0)))
                    .contains(QStringLiteral("[回收站]\n学生信息|")));
    // The keyed file came back with its key and stays its owner's alone, as settings.ini does.
    EXPECT_TRUE(restored.value(QStringLiteral("customer/user.mdb")).contains(QStringLiteral("ADMIN")));
    EXPECT_EQ(Mode(QDir(empty).filePath(QStringLiteral("customer/user.mdb"))), 0600);
    EXPECT_EQ(Mode(QDir(empty).filePath(QStringLiteral("settings.ini"))), 0600);
    // The work folder used while restoring is gone afterwards.
    EXPECT_FALSE(QFileInfo::exists(QDir(empty).filePath(BackupSource::WorkFolderName())));
}

TEST_F(BackupTest, aWholeRestoreReplacesWhatChangedAndKeepsTheBackupFolder)
{
    const QString data = Build(QStringLiteral("data"));
    const QString archive = At(QStringLiteral("before.zip"));
    QString error;
    ASSERT_TRUE(Backup(data, archive, error)) << Text(error);
    const QMap<QString, QString> before = DataFolderFixture::Contents(data);

    // After the backup, one semester is removed, new files are added and the semester list is
    // emptied; the restore must undo all of it.
    ASSERT_TRUE(
        QDir(QDir(data).filePath(QStringLiteral("ePack/") + DataFolderFixture::SemesterName(1))).removeRecursively());
    ASSERT_TRUE(Put(QDir(data).filePath(QStringLiteral("textbook/新的课件.ppt")), "new"));
    ASSERT_TRUE(Put(QDir(data).filePath(QStringLiteral("新的文件夹/说明.txt")), "new"));
    ASSERT_TRUE(RunStatement(QDir(data).filePath(QStringLiteral("database/term.mdb")), QString(),
                             QStringLiteral("delete from 学期信息"))
                    .isEmpty());
    // The lock file's bytes must be the same after the restore.
    const QByteArray lock = Bytes(QDir(data).filePath(QStringLiteral("lumora.lock")));

    ASSERT_TRUE(Restore(data, archive, QString(), error)) << Text(error);
    // A whole restore removes the added files and brings back the semester and the list rows.
    EXPECT_EQ(DataFolderFixture::Contents(data), before);
    // The backup folder keeps its archives, and now the one kept before the restore.
    const QStringList backups = QDir(QDir(data).filePath(QStringLiteral("backup"))).entryList(QDir::Files);
    // The fixture's automatic backup stays, and the archive made just before the restore joins it.
    EXPECT_EQ(backups,
              (QStringList {QStringLiteral("恢复前备份.zip"), QStringLiteral("自动备份-2024-01-01-120000.zip")}));
    EXPECT_EQ(Bytes(QDir(data).filePath(QStringLiteral("lumora.lock"))), lock);

    // What the restore replaced is in the archive kept before it.
    BackupArchive kept(QDir(data).filePath(QStringLiteral("backup/恢复前备份.zip")));
    // The file that the restore removed is in the kept archive, so it can still be recovered.
    ASSERT_TRUE(kept.Open(kVersion, error)) << Text(error);
    EXPECT_TRUE(std::any_of(kept.Manifest().files.cbegin(), kept.Manifest().files.cend(),
                            [](const BackupManifest::File& file) { return file.path == u"新的文件夹/说明.txt"; }));
}

// A semester alone: its folder and its row of the semester list come back, whether the semester is
// there in another state or gone altogether; the other semester is left as it is now.
TEST_F(BackupTest, aSemesterAloneComesBackWithItsRowOfTheSemesterList)
{
    const QString semester = DataFolderFixture::SemesterName(0);
    const QString other = DataFolderFixture::SemesterName(1);
    // Runs once where the semester was changed and once where it was deleted, each in its own
    // folder.
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the semester is gone" : "the semester was changed");
        const QString data = Build(gone ? QStringLiteral("gone") : QStringLiteral("changed"));
        const QString archive = data + QStringLiteral(".zip");
        QString error;
        ASSERT_TRUE(Backup(data, archive, error)) << Text(error);
        const QMap<QString, QString> before = DataFolderFixture::Contents(data);
        const QString term = QDir(data).filePath(QStringLiteral("database/term.mdb"));

        const QString folder = QDir(data).filePath(QStringLiteral("ePack/") + semester);
        // Gone: the semester's folder and its row in the semester list are both removed.
        if (gone) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
            ASSERT_TRUE(
                RunStatement(term, QString(), QStringLiteral("delete from 学期信息 where 学期名称 = ?"), {semester})
                    .isEmpty());
        } else {
            // Changed: its attendance records are emptied, a file is added and its row in the list
            // is edited.
            ASSERT_TRUE(RunStatement(folder + QStringLiteral("/database/default.mdb"), QString(),
                                     QStringLiteral("delete from 考勤管理"))
                            .isEmpty());
            ASSERT_TRUE(Put(folder + QStringLiteral("/classmeeting/后来的.txt"), "later"));
            ASSERT_TRUE(RunStatement(term, QString(),
                                     QStringLiteral("update 学期信息 set 班主任 = ? where 学期名称 = ?"),
                                     {QStringLiteral("老李"), semester})
                            .isEmpty());
        }
        // In both runs the other semester is changed too: its week count becomes 25 and it gains a
        // file. The restore must keep both.
        ASSERT_TRUE(RunStatement(term, QString(), QStringLiteral("update 学期信息 set 周数 = ? where 学期名称 = ?"),
                                 {25, other})
                        .isEmpty());
        ASSERT_TRUE(Put(QDir(data).filePath(QStringLiteral("ePack/%1/classmeeting/另一个.txt").arg(other)), "kept"));
        const QMap<QString, QString> changed = DataFolderFixture::Contents(data);

        ASSERT_TRUE(Restore(data, archive, semester, error)) << Text(error);
        const QMap<QString, QString> after = DataFolderFixture::Contents(data);
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            // term.mdb mixes rows from both semesters, so it is checked row by row below.
            if (it.key() == u"database/term.mdb")
                continue;
            const bool ofSemester = it.key().startsWith(QStringLiteral("ePack/") + semester);
            // Files of the restored semester must match the backup; every other file must match
            // the changed state.
            EXPECT_EQ(Text(it.value()), Text(ofSemester ? before.value(it.key()) : changed.value(it.key())))
                << Text(it.key());
        }
        // A file added to the semester after the backup is removed by the restore.
        EXPECT_FALSE(after.contains(QStringLiteral("ePack/%1/classmeeting/后来的.txt").arg(semester)));
        // In the list, the semester's row as it was backed up and the other's as it is now.
        const QStringList rows = after.value(QStringLiteral("database/term.mdb")).split(u'\n');
        const QStringList backedUp = before.value(QStringLiteral("database/term.mdb")).split(u'\n');
        // Finds the line whose second "|"-separated field is the name; for example, "x|名|y" gives
        // "名". Returns an empty string if no line matches.
        const auto rowOf = [](const QStringList& lines, const QString& name) {
            const auto found = std::find_if(lines.cbegin(), lines.cend(),
                                            [&](const QString& line) { return line.section(u'|', 1, 1) == name; });
            return found == lines.cend() ? QString() : *found;
        };
        EXPECT_EQ(Text(rowOf(rows, semester)), Text(rowOf(backedUp, semester)));
        // The other semester's row keeps its changed week count, the last field.
        EXPECT_TRUE(rowOf(rows, other).endsWith(QStringLiteral("|25"))) << Text(rowOf(rows, other));
        // The same number of rows as backed up: in the deleted run the row comes back, and in the
        // changed run it is not added twice.
        EXPECT_EQ(rows.count(), backedUp.count());
    }
}

// Each archive is refused with its reason, before the data folder is touched; none writes a byte
// outside the folder it would be unpacked into.
TEST_F(BackupTest, damagedNewerAndUnsafeArchivesAreRefusedWithNothingChanged)
{
    const QString data = Build(QStringLiteral("data"));
    const QString good = At(QStringLiteral("good.zip"));
    QString error;
    ASSERT_TRUE(Backup(data, good, error)) << Text(error);
    const QByteArray goodBytes = Bytes(good);
    // A resource file is stored as it is; a byte changed in its data is found by its checksum.
    const QString picture = QStringLiteral("textbook/语文/第1章/课件 \"终稿\" 1.jpg");
    // Finds the picture's first 64 bytes inside the archive; this works because the file is stored
    // without compression. The position is after the archive's leading header, so it must be
    // positive.
    const qsizetype pictureAt = goodBytes.indexOf(Bytes(QDir(data).filePath(picture)).left(64));
    ASSERT_GT(pictureAt, 0);

    // A harmless entry placed beside each crafted one, so that only the crafted entry can be the
    // cause of the refusal.
    const CraftedEntry content {QStringLiteral("data/set.ini"), CraftedEntry::Type::File, "[设定]\n"};
    struct Case
    {
        const char* name;
        std::function<bool(const QString& path)> make;
        QString reason;
    };
    // Each case writes a bad archive and names the reason that must appear in the error. Besides
    // the cases with paths or special files: a cut-short archive, 5000 bytes that are not an
    // archive at all, and one made by version 2.0, which is newer than kVersion.
    const std::vector<Case> cases = {
        {"cut short", [&](const QString& path) { return Put(path, goodBytes.left(goodBytes.size() / 2)); },
         QStringLiteral("备份文件已损坏")},
        {"a byte changed",
         [&](const QString& path) {
             QByteArray bytes = goodBytes;
             // XOR with a nonzero mask always changes the byte, here 40 bytes into the picture's
             // stored data.
             bytes[pictureAt + 40] = static_cast<char>(bytes[pictureAt + 40] ^ 0x5a);
             return Put(path, bytes);
         },
         QStringLiteral("备份文件已损坏")},
        {"no archive", [](const QString& path) { return Put(path, QByteArray(5000, 'x')); },
         QStringLiteral("备份文件已损坏")},
        {"a newer version",
         [&](const QString& path) { return WriteCraftedArchive(path, {content}, QStringLiteral("2.0")); },
         QStringLiteral("这个备份由较新版本（2.0）的 Lumora 制作，这个版本（1.0）不能使用它")},
        {"a parent path",
         [&](const QString& path) {
             return WriteCraftedArchive(
                 path, {content, {QStringLiteral("data/../../evil.txt"), CraftedEntry::Type::File, "evil"}}, kVersion);
         },
         QStringLiteral("备份文件里有指向数据文件夹之外的路径“data/../../evil.txt”")},
        {"a parent path at the start",
         [&](const QString& path) {
             // ".." as the very first part of the path, with no harmless entry before it.
             return WriteCraftedArchive(path, {{QStringLiteral("../evil.txt"), CraftedEntry::Type::File, "evil"}},
                                        kVersion);
         },
         QStringLiteral("指向数据文件夹之外的路径“../evil.txt”")},
        {"an absolute path",
         [&](const QString& path) {
             // An absolute path inside scratch; the checks below confirm that evil.txt never
             // appears there.
             return WriteCraftedArchive(
                 path, {content, {At(QStringLiteral("evil.txt")), CraftedEntry::Type::File, "evil"}}, kVersion);
         },
         QStringLiteral("备份文件里有绝对路径")},
        {"a symbolic link",
         [&](const QString& path) {
             // A link entry pointing at the scratch folder, in place of the textbook folder.
             return WriteCraftedArchive(
                 path,
                 {content, {QStringLiteral("data/textbook"), CraftedEntry::Type::SymbolicLink, {}, m_scratch.path()}},
                 kVersion);
         },
         QStringLiteral("备份文件里有链接“data/textbook”")},
        {"a device",
         [&](const QString& path) {
             return WriteCraftedArchive(
                 path, {content, {QStringLiteral("data/tty"), CraftedEntry::Type::CharacterDevice}}, kVersion);
         },
         QStringLiteral("备份文件里有设备文件或其他特殊文件“data/tty”")},
        {"a file the manifest does not list",
         [&](const QString& path) {
             // A manifest that lists no files, while the archive holds the content entry.
             BackupManifest manifest;
             manifest.programVersion = kVersion;
             manifest.created = QDateTime::currentDateTime();
             return WriteCraftedArchive(path, {content}, kVersion, manifest.ToJson());
         },
         QStringLiteral("文件与备份清单不符")},
    };

    const QMap<QString, QString> before = DataFolderFixture::Contents(data);
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.name);
        const QString archive = At(QStringLiteral("refused.zip"));
        // Every case uses the same path, so the previous case's archive is removed first.
        QFile::remove(archive);
        ASSERT_TRUE(refused.make(archive));
        error.clear();
        EXPECT_FALSE(Restore(data, archive, QString(), error));
        EXPECT_TRUE(error.contains(refused.reason)) << Text(error);
        // After each refusal, the data folder is unchanged. No evil.txt exists in either place an
        // escaping path could reach, and no work folder is left.
        EXPECT_EQ(DataFolderFixture::Contents(data), before);
        EXPECT_FALSE(QFileInfo::exists(At(QStringLiteral("evil.txt"))));
        EXPECT_FALSE(QFileInfo::exists(m_scratch.filePath(QStringLiteral("../evil.txt"))));
        EXPECT_FALSE(QFileInfo::exists(QDir(data).filePath(BackupSource::WorkFolderName())));
    }
}

TEST_F(BackupTest, aDatabaseInUseStopsTheBackupWithItsName)
{
    const QString data = Build(QStringLiteral("data"));
    DbConnection holder;
    // While this connection holds books.mdb, the backup must stop and name that file.
    ASSERT_TRUE(holder.OpenDatabaseFile(QDir(data).filePath(QStringLiteral("database/books.mdb")), QString(), false));
    const QString archive = At(QStringLiteral("held.zip"));
    QString error;
    EXPECT_FALSE(Backup(data, archive, error));
    EXPECT_TRUE(error.contains(QStringLiteral("books.mdb”正在使用中"))) << Text(error);
    EXPECT_FALSE(QFileInfo::exists(archive));
    // A refused backup leaves neither the archive nor its unfinished file.
    EXPECT_FALSE(QFileInfo::exists(BackupWriter::UnfinishedPath(archive)));
}

TEST_F(BackupTest, theContentsNameTheSemestersAndCountTheirRecords)
{
    DataFolderFixture::Shape shape;
    shape.semesters = 3;
    shape.recordsPerSemester = 30; // 3 records of the first six kinds, 2 of the others
    const QString data = Build(QStringLiteral("data"), shape);
    const QString archive = At(QStringLiteral("contents.zip"));
    QString error;
    ASSERT_TRUE(Backup(data, archive, error)) << Text(error);
    BackupArchive opened(archive);
    ASSERT_TRUE(opened.Open(kVersion, error)) << Text(error);
    BackupContents contents;
    ASSERT_TRUE(BackupContents::Read(opened, contents, error)) << Text(error);
    EXPECT_EQ(contents.created, QDateTime(QDate(2025, 3, 7), QTime(18, 30)));
    EXPECT_EQ(contents.programVersion, kVersion);
    ASSERT_EQ(contents.semesters.size(), 3u);
    // Expected count for each record kind: 2, with the first six kinds raised to 3, as the shape's
    // comment describes.
    std::vector<int> counts(RecordKinds().size(), 2);
    std::fill(counts.begin(), counts.begin() + 6, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(contents.semesters[static_cast<size_t>(i)].name, DataFolderFixture::SemesterName(i));
        EXPECT_EQ(contents.semesters[static_cast<size_t>(i)].recordCounts, counts);
    }
}

TEST(AutomaticBackupsTest, theLatestOfTenDaysAndOfSixMonthsAreKept)
{
    // Helper for a time on the hour in the year the checks use.
    const auto at = [](int month, int day, int hour) { return QDateTime(QDate(2025, month, day), QTime(hour, 0)); };
    std::vector<QDateTime> times;
    // Two a day from 1 March to 20 March, one on the 1st of the months before.
    for (int day = 1; day <= 20; ++day) {
        // Two backups each day for twenty days of the newest month; only the later one of each day
        // can be kept.
        times.push_back(at(3, day, 8));
        times.push_back(at(3, day, 17));
    }
    for (int month = 1; month <= 2; ++month)
        times.push_back(at(month, 1, 12));
    // Earlier months have one backup each, at different days and hours.
    times.push_back(QDateTime(QDate(2024, 12, 31), QTime(23, 0)));
    times.push_back(QDateTime(QDate(2024, 11, 2), QTime(1, 0)));
    times.push_back(QDateTime(QDate(2024, 10, 5), QTime(1, 0)));
    times.push_back(QDateTime(QDate(2024, 9, 5), QTime(1, 0)));

    std::vector<QDateTime> expected;
    for (int day = 20; day >= 11; --day)
        expected.push_back(at(3, day, 17)); // the last ten days, the latest of each
    // Beyond the ten newest days, one backup per month is kept, the latest of that month. The
    // oldest month in the input is the seventh counting the current one, so it is dropped.
    expected.push_back(at(2, 1, 12));
    expected.push_back(at(1, 1, 12));
    expected.push_back(QDateTime(QDate(2024, 12, 31), QTime(23, 0)));
    expected.push_back(QDateTime(QDate(2024, 11, 2), QTime(1, 0)));
    expected.push_back(QDateTime(QDate(2024, 10, 5), QTime(1, 0))); // March counts as the sixth month
    // Kept returns the kept times newest first.
    EXPECT_EQ(AutomaticBackups::Kept(times), expected);
}

TEST_F(BackupTest, anAutomaticBackupIsMadeVerifiedAndOnlyThenThinsTheOlderOnes)
{
    const QString data = Build(QStringLiteral("data"));
    const QString folder = At(QStringLiteral("stick"));
    const QDateTime now(QDate(2025, 3, 20), QTime(17, 0));
    QStringList older;
    // Twelve automatic backups at 08:00 on the first twelve days of the month.
    for (int day = 1; day <= 12; ++day)
        older << AutomaticBackups::FileNameAt(QDateTime(QDate(2025, 3, day), QTime(8, 0)));
    for (const QString& name : older)
        ASSERT_TRUE(Put(QDir(folder).filePath(name), "older"));
    // A backup made from the menu has a name that is not an automatic one, so thinning must never
    // remove it.
    ASSERT_TRUE(Put(QDir(folder).filePath(QStringLiteral("Lumora备份-2025-03-01.zip")), "made from the menu"));
    AutomaticBackups backups(folder);
    // Due once a full day has passed since the newest automatic backup, and not a minute sooner.
    EXPECT_FALSE(backups.IsDue(QDateTime(QDate(2025, 3, 13), QTime(7, 59))));
    EXPECT_TRUE(backups.IsDue(QDateTime(QDate(2025, 3, 13), QTime(8, 0))));

    // A backup that fails removes nothing.
    QString error;
    QStringList notRemoved;
    {
        DbConnection holder;
        ASSERT_TRUE(
            holder.OpenDatabaseFile(QDir(data).filePath(QStringLiteral("database/term.mdb")), QString(), false));
        // Holding term.mdb makes the backup fail; the twelve older files and the menu backup, 13
        // in all, must remain.
        EXPECT_FALSE(backups.Run(DataFolderFixture::Source(data), kVersion, now, nullptr, error, notRemoved));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 13);

    ASSERT_TRUE(backups.Run(DataFolderFixture::Source(data), kVersion, now, nullptr, error, notRemoved)) << Text(error);
    EXPECT_TRUE(notRemoved.isEmpty());
    // Today's backup and the nine newest older days make ten days; the oldest three are removed.
    QStringList expected = older.mid(3); // today's and the nine days before it with one
    expected << AutomaticBackups::FileNameAt(now) << QStringLiteral("Lumora备份-2025-03-01.zip");
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    BackupArchive made(QDir(folder).filePath(AutomaticBackups::FileNameAt(now)));
    // The new archive must open and pass Verify, as the name says thinning waits for.
    EXPECT_TRUE(made.Open(kVersion, error) && made.Verify(nullptr, error)) << Text(error);

    // A folder on a stick that is not plugged in.
    AutomaticBackups missing(At(QStringLiteral("no-stick")));
    EXPECT_FALSE(missing.Run(DataFolderFixture::Source(data), kVersion, now, nullptr, error, notRemoved));
    EXPECT_TRUE(error.contains(QStringLiteral("不存在"))) << Text(error);
}

TEST_F(BackupTest, theBackupSettingsKeepSettingsIniTheOwnersAlone)
{
    const QString data = Build(QStringLiteral("data"));
    const QString ini = QDir(data).filePath(QStringLiteral("settings.ini"));
    // Defaults are automatic backups on, into the data folder's backup folder.
    EXPECT_TRUE(BackupSettings::Load(ini).automatic);
    EXPECT_EQ(BackupSettings::Load(ini).FolderFor(data), QDir(data).filePath(QStringLiteral("backup")));
    BackupSettings settings;
    settings.automatic = false;
    settings.folder = At(QStringLiteral("U盘/备份"));
    ASSERT_TRUE(settings.Save(ini));
    const BackupSettings read = BackupSettings::Load(ini);
    EXPECT_FALSE(read.automatic);
    EXPECT_EQ(read.FolderFor(data), At(QStringLiteral("U盘/备份")));
    // Saving leaves settings.ini readable by its owner alone and keeps its other keys, such as the
    // password.
    EXPECT_EQ(Mode(ini), 0600);
    EXPECT_TRUE(Bytes(ini).contains("password")); // the other settings stay
}

} // namespace
