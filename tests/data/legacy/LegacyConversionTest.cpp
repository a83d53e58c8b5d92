// Converting genuine Access files: what the converted files hold is checked against what
// mdb-export prints from the originals.

#include "LegacyConversion.h"

#include "DateText.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "JetFile.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const QString kFixtures = QStringLiteral(LEGACY_FIXTURES);

struct Placement
{
    const char* fixture;
    const char* path; // under R
    const char* password;
};

// The fixtures where the program keeps its files; user.mdb gets the database password.
const Placement kPlacements[] = {
    {"testV2000.mdb", "database/term.mdb", ""},
    {"testUnicodeCompV2003.mdb", "customer/user.mdb", "wqx"},
    {"test2V2000.mdb", "ePack/2024年上学期/database/default.mdb", ""},
};

QByteArray Digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// What mdb-export prints, split into records and fields (fields in double quotes may hold
// commas, line breaks and doubled quotes).
QList<QStringList> MdbExport(const QString& file, const QString& table)
{
    QProcess process;
    const QString format = QStringLiteral("%Y-%m-%d %H:%M:%S");
    process.start(QStringLiteral(MDB_EXPORT),
                  {QStringLiteral("-b"), QStringLiteral("hex"), QStringLiteral("-D"), format, QStringLiteral("-T"),
                   format, file, table});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record << field;
            field.clear();
        } else if (c == u'\n') {
            record << field;
            records << record;
            record.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return records;
}

QStringList MdbTables(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral(MDB_TABLES), {QStringLiteral("-1"), file});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

bool Near(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

// Compares every row of the converted table with mdb-export's, field by field, each by the
// type the column got.
void ExpectSameTable(const QString& converted, const QString& password, const QString& original, const QString& table)
{
    SCOPED_TRACE((converted + u' ' + table).toStdString());
    const QList<QStringList> expected = MdbExport(original, table);
    ASSERT_FALSE(expected.isEmpty());
    DbConnection connection;
    ASSERT_TRUE(connection.OpenDatabaseFile(converted, password, true)) << connection.LastErrorText().toStdString();
    DbRecordset rows;
    rows.Bind(connection);
    ASSERT_TRUE(rows.Open(QStringLiteral("select * from [%1]").arg(table))) << connection.LastErrorText().toStdString();
    const QStringList header = expected.first();
    ASSERT_EQ(rows.FieldCount(), header.size());
    for (int c = 0; c < header.size(); ++c)
        EXPECT_EQ(rows.FieldName(c), header[c]);
    qsizetype row = 1;
    for (; !rows.AtEof(); rows.MoveNext(), ++row) {
        ASSERT_LT(row, expected.size()) << "more rows than mdb-export prints";
        const QStringList& fields = expected[row];
        ASSERT_EQ(fields.size(), header.size());
        for (int c = 0; c < header.size(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1, %2").arg(row).arg(header[c]).toStdString());
            const QString& want = fields[c];
            // mdb-export prints a null and an empty text alike.
            if (rows.IsNull(c)) {
                EXPECT_EQ(want, QString());
                continue;
            }
            switch (rows.FieldType(c)) {
            case 11: // yes/no
                EXPECT_EQ(rows.GetBool(c), want == u"1");
                break;
            case 2: // short, long and byte
            case 3:
            case 17:
                EXPECT_EQ(QString::number(rows.GetInteger(c)), want);
                break;
            case 4: // single, double and currency
            case 5:
            case 6:
                EXPECT_PRED2(Near, rows.GetDouble(c), want.toDouble());
                break;
            case 7:
                EXPECT_EQ(rows.GetDate(c),
                          DateText::CalendarValue(QDate::fromString(want.left(10), QStringLiteral("yyyy-MM-dd")),
                                                  QTime::fromString(want.mid(11), QStringLiteral("HH:mm:ss"))));
                break;
            case 205:
                EXPECT_EQ(rows.GetBytes(c).toHex().toUpper(), want.toLatin1());
                break;
            default:
                EXPECT_EQ(rows.GetText(c), want);
                break;
            }
        }
    }
    EXPECT_EQ(row, expected.size()) << "fewer rows than mdb-export prints";
}

class LegacyConversionTest : public ::testing::Test
{
protected:
    QString Root() const { return m_root.path(); }
    QString At(const QString& relative) const { return m_root.filePath(relative); }

    // Places the fixture at the path under R and answers it as a file the program keeps.
    LegacyConversion::DatabaseFile Place(const Placement& placement)
    {
        const QString target = At(QString::fromUtf8(placement.path));
        EXPECT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        EXPECT_TRUE(QFile::copy(kFixtures + u'/' + QLatin1String(placement.fixture), target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return {target, QString::fromLatin1(placement.password)};
    }

    QList<LegacyConversion::DatabaseFile> PlaceAll()
    {
        QList<LegacyConversion::DatabaseFile> files;
        for (const Placement& placement : kPlacements)
            files << Place(placement);
        return files;
    }

    // Records every report and cancels at the given one.
    LegacyConversion::Progress Recorder(int cancelAt = -1)
    {
        return [this, cancelAt](const QString& file, const QString& table, qint64 done, qint64 total) {
            m_reports << QStringLiteral("%1 %2 %3/%4").arg(file, table).arg(done).arg(total);
            return m_reports.size() != cancelAt;
        };
    }

    QTemporaryDir m_root;
    QStringList m_reports;
};

TEST_F(LegacyConversionTest, convertsEveryTableAndRowAsMdbExportReadsThem)
{
    const QList<LegacyConversion::DatabaseFile> files = PlaceAll();
    ASSERT_EQ(LegacyConversion::PendingFiles(files).size(), 3);

    const LegacyConversion::Summary summary = LegacyConversion::ConvertFiles(Root(), files, Recorder());

    EXPECT_EQ(summary.failures, QStringList());
    EXPECT_FALSE(summary.cancelled);
    EXPECT_EQ(summary.files, 3);
    EXPECT_EQ(summary.tables, 4 + 1 + 1);
    EXPECT_EQ(summary.rows, 2 + 8 + 1);
    EXPECT_EQ(summary.backupDirectory, At(QStringLiteral("legacy-backup")));
    // Each file's progress was shown, naming its tables.
    for (const QString& file : {QStringLiteral("database/term.mdb Table"), QStringLiteral("customer/user.mdb Table"),
                                QStringLiteral("ePack/2024年上学期/database/default.mdb MSP_PROJECTS")}) {
        EXPECT_TRUE(std::any_of(m_reports.begin(), m_reports.end(), [&](const QString& report) {
            return report.startsWith(file);
        })) << file.toStdString();
    }

    for (const Placement& placement : kPlacements) {
        const QString relative = QString::fromUtf8(placement.path);
        const QString converted = At(relative);
        const QString backup = At(QStringLiteral("legacy-backup/") + relative);
        SCOPED_TRACE(relative.toStdString());
        EXPECT_FALSE(JetFile::IsJetFile(converted));
        EXPECT_EQ(Digest(backup), Digest(kFixtures + u'/' + QLatin1String(placement.fixture)));
        EXPECT_FALSE(QFile::exists(converted + QStringLiteral(".building.mdb")));
        const QStringList tables = MdbTables(backup);
        ASSERT_FALSE(tables.isEmpty());
        for (const QString& table : tables)
            ExpectSameTable(converted, QString::fromLatin1(placement.password), backup, table);
    }

    // The accounts file is keyed with the database password, as a new one would be.
    DbConnection unkeyed;
    EXPECT_FALSE(unkeyed.OpenDatabaseFile(At(QStringLiteral("customer/user.mdb")), QString(), false));

    // A second start finds nothing to convert, and the backups stay as they are.
    EXPECT_TRUE(LegacyConversion::PendingFiles(files).isEmpty());
}

TEST_F(LegacyConversionTest, convertedTablesKeepTheRowOrderAndTheEngineRules)
{
    const LegacyConversion::DatabaseFile file = Place(kPlacements[1]);
    ASSERT_EQ(LegacyConversion::ConvertFiles(Root(), {file}, Recorder()).files, 1);
    DbConnection connection;
    ASSERT_TRUE(connection.OpenDatabaseFile(file.path, file.password, true));
    DbRecordset rows;
    rows.Bind(connection);
    ASSERT_TRUE(rows.Open(QStringLiteral("select * from [Table]")));
    QStringList ids;
    for (; !rows.AtEof(); rows.MoveNext())
        ids << rows.GetText(0);
    EXPECT_EQ(ids.join(u','), QStringLiteral("1,2,3,4,5,6,7,8"));
    // The converted column is a LONG column of ours: text that is no number is refused.
    EXPECT_FALSE(connection.Execute(QStringLiteral("insert into [Table] values ('x', 'y')")));
    EXPECT_TRUE(connection.Execute(QStringLiteral("insert into [Table] values (10, '漢字')")));
}

TEST_F(LegacyConversionTest, aDamagedFileIsReportedAndLeftUntouched)
{
    QFile source(kFixtures + QStringLiteral("/test2V2000.mdb"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    // Cut within a page, and at page boundaries. A cut that takes away only the last page, which
    // holds no row, loses nothing and converts.
    const struct
    {
        qsizetype length;
        bool damaged;
    } cuts[] = {{100, true}, {4096 * 3 + 17, true}, {4096 * 2, true}, {4096 * 5, true}, {whole.size() - 4096, false}};
    for (const auto& [length, damaged] : cuts) {
        SCOPED_TRACE(length);
        const QString path = At(QStringLiteral("database/books.mdb"));
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        QDir(At(QStringLiteral("legacy-backup"))).removeRecursively();
        QFile cut(path);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(whole.left(length));
        cut.close();
        const QByteArray before = Digest(path);
        const LegacyConversion::DatabaseFile term = Place(kPlacements[0]);

        const LegacyConversion::Summary summary
            = LegacyConversion::ConvertFiles(Root(), {{path, QString()}, term}, Recorder());

        if (!damaged) {
            EXPECT_EQ(summary.files, 2);
            EXPECT_EQ(summary.rows, 2 + 1);
            QFile::remove(term.path);
            continue;
        }
        EXPECT_EQ(summary.files, 1); // the good file after it is converted all the same
        ASSERT_EQ(summary.failures.size(), 1);
        EXPECT_TRUE(summary.failures.first().startsWith(QStringLiteral("database/books.mdb：")))
            << summary.failures.first().toStdString();
        EXPECT_EQ(Digest(path), before);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".building.mdb")));
        QFile::remove(term.path);
    }
}

TEST_F(LegacyConversionTest, aCancelledConversionLeavesTheFilesForTheNextStart)
{
    const QList<LegacyConversion::DatabaseFile> files = PlaceAll();
    QList<QByteArray> before;
    for (const LegacyConversion::DatabaseFile& file : files)
        before << Digest(file.path);

    const LegacyConversion::Summary cancelled = LegacyConversion::ConvertFiles(Root(), files, Recorder(1));

    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.failures.isEmpty());
    // The first file is as it was, unless it was finished the moment the person cancelled; then
    // it counts. The others were never begun.
    EXPECT_EQ(Digest(files[0].path) == before[0], cancelled.files == 0);
    EXPECT_EQ(Digest(files[1].path), before[1]);
    EXPECT_EQ(Digest(files[2].path), before[2]);
    QDirIterator leftovers(Root(), {QStringLiteral("*.building.mdb*")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(leftovers.hasNext()) << leftovers.next().toStdString();

    const LegacyConversion::Summary next = LegacyConversion::ConvertFiles(Root(), files, Recorder());
    EXPECT_EQ(cancelled.files + next.files, 3);
    EXPECT_EQ(Digest(At(QStringLiteral("legacy-backup/database/term.mdb"))), before[0]);
    // The backup made before the cancel was found again, not copied a second time.
    EXPECT_FALSE(QFile::exists(At(QStringLiteral("legacy-backup/database/term (2).mdb"))));
}

TEST_F(LegacyConversionTest, aFileTheReaderHangsOnIsGivenUpAndTheOthersGoOn)
{
    // One byte changed in the catalog of a genuine file sends libmdb round in circles.
    const QString hanging = Place(kPlacements[2]).path;
    {
        QFile file(hanging);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(132396));
        file.write("\x63", 1);
    }
    const QByteArray before = Digest(hanging);
    const LegacyConversion::DatabaseFile term = Place(kPlacements[0]);

    const LegacyConversion::Summary summary = LegacyConversion::ConvertFiles(
        Root(), {{hanging, QString()}, term}, Recorder(), std::chrono::milliseconds(1500));

    ASSERT_EQ(summary.failures.size(), 1);
    EXPECT_EQ(summary.failures.first(),
              QStringLiteral("ePack/2024年上学期/database/default.mdb：读取时超过 1.5 秒没有进展，文件可能已经损坏"));
    EXPECT_EQ(Digest(hanging), before);
    EXPECT_FALSE(QFile::exists(hanging + QStringLiteral(".building.mdb")));
    EXPECT_EQ(summary.files, 1);
    EXPECT_FALSE(JetFile::IsJetFile(term.path));
}

TEST_F(LegacyConversionTest, anEarlierBackupWithOtherBytesIsNeverOverwritten)
{
    const LegacyConversion::DatabaseFile file = Place(kPlacements[0]);
    const QString earlier = At(QStringLiteral("legacy-backup/database/term.mdb"));
    QDir().mkpath(QFileInfo(earlier).path());
    QFile other(earlier);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("an earlier backup");
    other.close();

    EXPECT_EQ(LegacyConversion::ConvertFiles(Root(), {file}, Recorder()).files, 1);

    EXPECT_EQ(Digest(earlier), QCryptographicHash::hash("an earlier backup", QCryptographicHash::Sha256));
    EXPECT_EQ(Digest(At(QStringLiteral("legacy-backup/database/term (2).mdb"))),
              Digest(kFixtures + QStringLiteral("/testV2000.mdb")));
}

} // namespace
