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
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const QString kFixtures = QStringLiteral(LEGACY_FIXTURES);
const QString kJet3Fixtures = QStringLiteral(JET3_FIXTURES);

struct Placement
{
    const char* fixture;
    const char* path; // under R
    const char* password;
    bool rowsMoved = false; // a table holds rows that were moved to other pages
};

// The fixtures where the program keeps its files; user.mdb gets the database password.
const Placement kPlacements[] = {
    {"testV2000.mdb", "database/term.mdb", ""},
    {"testUnicodeCompV2003.mdb", "customer/user.mdb", "wqx"},
    {"test2V2000.mdb", "ePack/2024年上学期/database/default.mdb", ""},
};

// Tables changed after their rows were written: rows moved to other pages when they grew,
// columns deleted and added.
const Placement kChangedTables[] = {
    {"overflowTestV2000.mdb", "database/books.mdb", "", true},
    {"delColTestV2000.mdb", "ePack/2024年上学期/database/timetable.mdb", ""},
    {"indexTestV2000.mdb", "ePack/2024年上学期/database/permission.mdb", ""},
};

QByteArray Digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Runs one of mdbtools' programs; Jet 3 texts are in the code page of Chinese Windows.
void StartMdbTool(QProcess& process, const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MDB_JET3_CHARSET"), QStringLiteral("CP936"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
}

// What mdb-export prints, split into records and fields (fields in double quotes may hold
// commas, line breaks and doubled quotes).
QList<QStringList> MdbExport(const QString& file, const QString& table)
{
    QProcess process;
    const QString format = QStringLiteral("%Y-%m-%d %H:%M:%S");
    StartMdbTool(process, QStringLiteral(MDB_EXPORT),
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
    StartMdbTool(process, QStringLiteral(MDB_TABLES), {QStringLiteral("-1"), file});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

bool Near(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

// The converted field as mdb-export would print it, for comparing, or for a message when the
// comparison fails: null as empty, as mdb-export prints it.
QString Printed(const DbRecordset& rows, int c)
{
    if (rows.IsNull(c))
        return QString();
    switch (rows.FieldType(c)) {
    case 11: // yes/no
        return rows.GetBool(c) ? QStringLiteral("1") : QStringLiteral("0");
    case 2: // short, long and byte
    case 3:
    case 17:
        return QString::number(rows.GetInteger(c));
    case 7:
        return rows.GetDate(c).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case 205:
        return QString::fromLatin1(rows.GetBytes(c).toHex().toUpper());
    default:
        return rows.GetText(c);
    }
}

// Whether the converted field holds what mdb-export printed, compared by the type the column got.
bool SamePrinted(const DbRecordset& rows, int c, const QString& printed)
{
    switch (rows.FieldType(c)) {
    case 4: // single, double and currency
    case 5:
    case 6:
        return rows.IsNull(c) ? printed.isEmpty() : Near(rows.GetDouble(c), printed.toDouble());
    default:
        return Printed(rows, c) == printed;
    }
}

// Compares every row of the converted table with mdb-export's, field by field, each by the type
// the column got, and row by row in the same order. mdb-export prints a row that was moved to
// another page where it now lies, the conversion where it stood; where rows may have moved, each
// converted row is found among mdb-export's instead.
void ExpectSameTable(const QString& converted, const QString& password, const QString& original, const QString& table,
                     bool rowsMayMove = false)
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
    QList<bool> found(expected.size(), false);
    qsizetype row = 1;
    for (bool read = true; read && !rows.AtEof(); read = rows.MoveNext(), ++row) {
        ASSERT_LT(row, expected.size()) << "more rows than mdb-export prints";
        const auto sameRow = [&](qsizetype other) {
            const QStringList& fields = expected[other];
            for (int c = 0; c < header.size(); ++c) {
                if (!SamePrinted(rows, c, fields.value(c)))
                    return false;
            }
            return fields.size() == header.size();
        };
        qsizetype other = 1;
        while (rowsMayMove && other < expected.size() && (found[other] || !sameRow(other)))
            ++other;
        if (rowsMayMove && other < expected.size()) {
            found[other] = true;
            continue;
        }
        // Here the row must be mdb-export's row in the same place: the fields that differ.
        const QStringList& fields = expected[row];
        ASSERT_EQ(fields.size(), header.size());
        for (int c = 0; c < header.size(); ++c) {
            EXPECT_TRUE(SamePrinted(rows, c, fields[c]))
                << "row " << row << ", " << header[c].toStdString() << ": " << Printed(rows, c).toStdString()
                << " where mdb-export prints " << fields[c].toStdString();
        }
    }
    EXPECT_EQ(row, expected.size()) << "fewer rows than mdb-export prints";
}

// Every value of the converted table, row by row, "∅" for a null: what mdb-export cannot show.
QStringList StoredValues(const QString& converted, const QString& table)
{
    DbConnection connection;
    EXPECT_TRUE(connection.OpenDatabaseFile(converted, QString(), true)) << connection.LastErrorText().toStdString();
    DbRecordset rows;
    rows.Bind(connection);
    EXPECT_TRUE(rows.Open(QStringLiteral("select * from [%1]").arg(table)));
    QStringList values;
    for (bool read = true; read && rows.IsOpen() && !rows.AtEof(); read = rows.MoveNext()) {
        QStringList fields;
        for (int c = 0; c < rows.FieldCount(); ++c)
            fields << (rows.IsNull(c) ? QStringLiteral("∅") : Printed(rows, c));
        values << fields.join(u'|');
    }
    return values;
}

// Changes the bytes of the file at the given place.
void Overwrite(const QString& path, qint64 at, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(bytes), bytes.size());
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

// Every fixture is checked against mdb-export, here or in the test above.
TEST_F(LegacyConversionTest, tablesChangedAfterTheirRowsWereWrittenConvertAsMdbExportReadsThem)
{
    QStringList placed;
    QList<LegacyConversion::DatabaseFile> files;
    for (const Placement& placement : kPlacements)
        placed << QString::fromUtf8(placement.fixture);
    for (const Placement& placement : kChangedTables) {
        placed << QString::fromUtf8(placement.fixture);
        files << Place(placement);
    }
    placed.sort();
    EXPECT_EQ(placed, QDir(kFixtures).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name));

    const LegacyConversion::Summary summary = LegacyConversion::ConvertFiles(Root(), files, Recorder());

    EXPECT_EQ(summary.failures, QStringList());
    EXPECT_EQ(summary.notes, QStringList());
    EXPECT_EQ(summary.files, 3);
    EXPECT_EQ(summary.tables, 1 + 1 + 3);
    EXPECT_EQ(summary.rows, 7 + 2 + 4 + 3 + 4);
    for (const Placement& placement : kChangedTables) {
        const QString relative = QString::fromUtf8(placement.path);
        const QString backup = At(QStringLiteral("legacy-backup/") + relative);
        const QStringList tables = MdbTables(backup);
        ASSERT_FALSE(tables.isEmpty());
        for (const QString& table : tables)
            ExpectSameTable(At(relative), QString(), backup, table, placement.rowsMoved);
    }

    // Rows 3 and 5 grew and were moved to other pages; they come in their own places, as Access
    // reads them. A column a row does not hold, and one whose value is null, stay null: neither
    // becomes an empty text, nor takes another column's text.
    EXPECT_EQ(StoredValues(At(QStringLiteral("database/books.mdb")), QStringLiteral("Table1")),
              (QStringList {
                  QStringLiteral("row1col1|∅|∅|∅|∅|∅|∅|∅|∅"),
                  QStringLiteral("row2col1|row2col3|∅|∅|∅|∅|∅|∅|∅"),
                  QStringLiteral("∅|row3col3|∅|∅|∅|∅|∅|row3col9|∅"),
                  QStringLiteral("row4col1|row4col2|∅|∅|∅|∅|∅|∅|∅"),
                  QStringLiteral("∅|row5col2|∅|∅|∅|∅|∅|∅|∅"),
                  QStringLiteral("∅|row6col2|row6col3|∅|∅|∅|∅|∅|∅"),
                  QStringLiteral("row7col1|∅|∅|∅|∅|row7col7|∅|∅|∅"),
              }));
    // Two columns were deleted after both rows were written: the others keep their own values.
    EXPECT_EQ(StoredValues(At(QStringLiteral("ePack/2024年上学期/database/timetable.mdb")), QStringLiteral("Table1")),
              (QStringList {QStringLiteral("0|2|foo|foo2"), QStringLiteral("3|5|bar|bar2")}));
}

// The same changes in an Access 97 file, whose rows keep counts and offsets in one byte each, with
// Chinese texts in the code page of Chinese Windows.
TEST_F(LegacyConversionTest, jet3TablesChangedAfterTheirRowsWereWrittenConvertAsAccessReadsThem)
{
    const QString term = At(QStringLiteral("database/term.mdb"));
    QDir().mkpath(QFileInfo(term).path());
    ASSERT_TRUE(QFile::copy(kJet3Fixtures + QStringLiteral("/changedTablesV1997.mdb"), term));
    QFile::setPermissions(term, QFile::ReadOwner | QFile::WriteOwner);

    const LegacyConversion::Summary summary = LegacyConversion::ConvertFiles(Root(), {{term, QString()}}, Recorder());

    EXPECT_EQ(summary.failures, QStringList());
    EXPECT_EQ(summary.notes, QStringList());
    EXPECT_EQ(summary.files, 1);
    EXPECT_EQ(summary.tables, 5);
    EXPECT_EQ(summary.rows, 3 + 5 + 3 + 4 + 2);
    const QString backup = At(QStringLiteral("legacy-backup/database/term.mdb"));
    EXPECT_EQ(MdbTables(backup),
              (QStringList {QStringLiteral("班级记录"), QStringLiteral("Moved"), QStringLiteral("Gaps"),
                            QStringLiteral("Long"), QStringLiteral("Numbers")}));
    ExpectSameTable(term, QString(), backup, QStringLiteral("班级记录"));
    ExpectSameTable(term, QString(), backup, QStringLiteral("Moved"), true);
    // Rows past 256 and 512 bytes, their offsets raised by the jump table.
    ExpectSameTable(term, QString(), backup, QStringLiteral("Long"));
    ExpectSameTable(term, QString(), backup, QStringLiteral("Numbers"));

    EXPECT_EQ(StoredValues(term, QStringLiteral("班级记录")),
              (QStringList {
                  QStringLiteral("1|张三|2015-03-07 00:00:00|12.5|1|按时到校，作业认真。"),
                  QStringLiteral("2||2015-03-08 08:30:00|-3.25|0|∅"),
                  QStringLiteral("3|王五|∅|∅|1|班会记录：") + QStringLiteral("讨论纪律与卫生。").repeated(20),
              }));
    // Rows 2 and 4 were moved to another page when they grew; row 6 was deleted.
    EXPECT_EQ(StoredValues(term, QStringLiteral("Moved")),
              (QStringList {
                  QStringLiteral("1|row1|∅"),
                  QStringLiteral("2|row2|grown to a longer value, row 2"),
                  QStringLiteral("3|row3|∅"),
                  QStringLiteral("4|row4|grown to a longer value, row 4"),
                  QStringLiteral("5|row5|∅"),
              }));
    // Two rows were written before score, remark and done were added, and hold the deleted
    // columns' values. mdb-export leaves out the second: it places score by counting the fixed
    // columns, which puts it past that short row's end.
    EXPECT_EQ(StoredValues(term, QStringLiteral("Gaps")),
              (QStringList {
                  QStringLiteral("1|甲|∅|∅|0"),
                  QStringLiteral("2||∅|∅|0"),
                  QStringLiteral("3|丙|91.5|后加的字段|1"),
              }));
}

TEST_F(LegacyConversionTest, aTableHoldingOtherRowsThanItsDefinitionCountsIsConvertedWithANote)
{
    // In testV2000.mdb the definition of Table1 (two rows) is page 24; its count of rows is at
    // byte 16 of the page.
    constexpr qint64 kRowCountAt = 24 * 4096 + 16;
    for (const quint32 counted : {5u, 1u}) {
        SCOPED_TRACE(counted);
        QDir(At(QStringLiteral("legacy-backup"))).removeRecursively();
        QFile::remove(At(QStringLiteral("database/term.mdb")));
        const LegacyConversion::DatabaseFile term = Place(kPlacements[0]);
        QByteArray count(4, '\0');
        qToLittleEndian(counted, count.data());
        Overwrite(term.path, kRowCountAt, count);

        const LegacyConversion::Summary summary = LegacyConversion::ConvertFiles(Root(), {term}, Recorder());

        EXPECT_EQ(summary.failures, QStringList());
        EXPECT_EQ(summary.files, 1);
        EXPECT_EQ(summary.rows, 2);
        EXPECT_EQ(
            summary.notes,
            QStringList {QStringLiteral("database/term.mdb：“Table1”表的定义记有 %1 条记录，实际读出并转换了 2 条")
                             .arg(counted)});
        ExpectSameTable(term.path, QString(), At(QStringLiteral("legacy-backup/database/term.mdb")),
                        QStringLiteral("Table1"));
    }
}

TEST_F(LegacyConversionTest, aColumnOfAKindTheReaderDoesNotKnowIsNamedAndItsFileLeftAsItWas)
{
    // In testV2000.mdb the entry of Table1's column G (Date/Time) in the table's definition
    // starts at this byte, with the column's kind.
    constexpr qint64 kColumnKindAt = 98541;
    const struct
    {
        char kind;
        const char* named;
    } kinds[] = {{0x14, "扩展的日期/时间，类型代码 0x14"}, {0x0d, "类型代码 0x0D"}};
    for (const auto& [kind, named] : kinds) {
        SCOPED_TRACE(named);
        QDir(At(QStringLiteral("legacy-backup"))).removeRecursively();
        QFile::remove(At(QStringLiteral("database/term.mdb")));
        const LegacyConversion::DatabaseFile term = Place(kPlacements[0]);
        Overwrite(term.path, kColumnKindAt, QByteArray(1, kind));
        const QByteArray before = Digest(term.path);

        const LegacyConversion::Summary summary = LegacyConversion::ConvertFiles(Root(), {term}, Recorder());

        EXPECT_EQ(summary.files, 0);
        EXPECT_EQ(summary.failures,
                  QStringList {QStringLiteral("database/term.mdb：“Table1”表的“G”字段是本程序不能转换的类型（%1）")
                                   .arg(QString::fromUtf8(named))});
        EXPECT_EQ(Digest(term.path), before);
    }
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
    for (bool read = true; read && !rows.AtEof(); read = rows.MoveNext())
        ids << rows.GetText(0);
    EXPECT_EQ(ids.join(u','), QStringLiteral("1,2,3,4,5,6,7,8"));
    // The converted column is a LONG column of ours: text that is no number is refused.
    EXPECT_FALSE(connection.Execute(QStringLiteral("insert into [Table] values ('x', 'y')")));
    EXPECT_TRUE(connection.Execute(QStringLiteral("insert into [Table] values (10, '漢字')")));
}

// A long memo lies on long-value pages, chained one to the next: it comes whole, or its file is
// refused. libmdb's own reading gives fewer bytes, or none, without a word.
TEST_F(LegacyConversionTest, aLongMemoComesWholeOrItsFileIsRefused)
{
    // In test2V2000.mdb the memo PROJ_PROP_AUTHOR of MSP_PROJECTS's one row holds 696 bytes on a
    // long-value page of their own. Its header in the row is at this byte: the length with two
    // bits for where the bytes lie, then where.
    constexpr qint64 kMemoAt = 249666;
    constexpr qsizetype kPage = 4096;
    QFile source(kFixtures + QStringLiteral("/test2V2000.mdb"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray original = source.readAll();
    const auto pageNumber = static_cast<quint32>(original.size() / kPage);

    // 7,000 Chinese characters on four new pages, each beginning with where the next one is.
    QString text;
    for (int i = 0; i < 7000; ++i)
        text += QChar(0x4e00 + i % 500);
    const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const qsizetype chunk = 4000;
    QByteArray pages;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        QByteArray page(kPage, '\0');
        page[0] = 1;
        page[1] = 1;
        page.replace(4, 4, "LVAL");
        qToLittleEndian<quint16>(1, page.data() + 12);
        const bool last = at + chunk >= bytes.size();
        QByteArray row(4, '\0');
        qToLittleEndian<quint32>(last ? 0 : (pageNumber + static_cast<quint32>(at / chunk) + 1) << 8, row.data());
        row += bytes.mid(at, chunk);
        qToLittleEndian<quint16>(static_cast<quint16>(kPage - row.size()), page.data() + 14);
        page.replace(kPage - row.size(), row.size(), row);
        pages += page;
    }
    const auto withMemo = [&](quint32 lengthAndKind, quint32 where, const QByteArray& added) {
        QByteArray file = original + added;
        qToLittleEndian(lengthAndKind, file.data() + kMemoAt);
        qToLittleEndian(where, file.data() + kMemoAt + 4);
        return file;
    };
    const auto length = static_cast<quint32>(bytes.size());
    const struct
    {
        const char* what;
        QByteArray file;
        bool converts;
    } cases[] = {
        {"on four pages", withMemo(length, pageNumber << 8, pages), true},
        {"longer than its pages hold", withMemo(length + 2, pageNumber << 8, pages), false},
        {"on a page the file does not have", withMemo(696 | 0x40000000, 0x7fff << 8, {}), false},
    };
    for (const auto& [what, file, converts] : cases) {
        SCOPED_TRACE(what);
        QDir(At(QStringLiteral("legacy-backup"))).removeRecursively();
        const QString term = At(QStringLiteral("database/term.mdb"));
        QDir().mkpath(QFileInfo(term).path());
        QFile::remove(term);
        QFile out(term);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();

        const LegacyConversion::Summary summary
            = LegacyConversion::ConvertFiles(Root(), {{term, QString()}}, Recorder());

        if (!converts) {
            EXPECT_EQ(summary.failures,
                      QStringList {
                          QStringLiteral("database/term.mdb：“MSP_PROJECTS”表的第 1 条记录读不出，文件可能已经损坏")});
            EXPECT_EQ(Digest(term), QCryptographicHash::hash(file, QCryptographicHash::Sha256));
            continue;
        }
        EXPECT_EQ(summary.failures, QStringList());
        DbConnection connection;
        ASSERT_TRUE(connection.OpenDatabaseFile(term, QString(), true));
        DbRecordset rows;
        rows.Bind(connection);
        ASSERT_TRUE(rows.Open(QStringLiteral("select PROJ_PROP_AUTHOR from MSP_PROJECTS")));
        EXPECT_EQ(rows.GetText(0), text);
    }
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
