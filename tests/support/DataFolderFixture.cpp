/*
 * Builds a data folder in the program's layout, describes it for backup, and reduces a folder to
 * comparable contents. Build writes set.ini and settings.ini, the term, books and user databases,
 * and one ePack folder per semester with three databases and a class-meeting text. It adds
 * resource files and stray files. Source names each database with its key and excludes backup and
 * lumora.lock. Contents skips the same two, so a built folder and one restored from a backup can
 * be compared as maps. Each helper reports through an error string and false. Build stops at the
 * first failure. All data is repeatable: values come from row and column numbers, and bytes from a
 * fixed seed.
 */
#include "DataFolderFixture.h"

#include "DataFolderTables.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "EmbeddedRecordStore.h"
#include "FileServices.h"
#include "RecordKinds.h"
#include "SqlName.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QVariantList>

#include <functional>
#include <utility>
#include <vector>

namespace {

using DataFolderTables::Statement;

// Built as the program builds its files, with the fixture's rows.
bool Database(const QString& path, const std::vector<Statement>& statements, const QString& key, QString& error)
{
    // The parent folder is made first, so nested paths such as ePack/<semester>/database can be
    // written in one call.
    QDir().mkpath(QFileInfo(path).path());
    const Outcome built = DataFolderTables::CreateDatabaseFile(path, statements, key);
    error = built.Error();
    return built.Ok();
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString& error)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QByteArray RandomBytes(QRandomGenerator& random, qint64 size)
{
    // Whole 32-bit words are filled and the bytes then cut to size. For example, size 10 takes 3
    // words, and the first 10 of their 12 bytes are kept.
    std::vector<quint32> words(static_cast<size_t>((size + 3) / 4));
    random.fillRange(words.data(), static_cast<qsizetype>(words.size()));
    return QByteArray(reinterpret_cast<const char*>(words.data()), size);
}

QVariant ValueFor(ColumnType type, int row, int column)
{
    switch (type) {
    case ColumnType::Integer:
        // Row 3, column 2 gives 32.
        return row * 10 + column;
    case ColumnType::Amount:
        // Row 3, column 2 gives (3000 + 20 + 5) / 100 = 30.25.
        return (row * 1000 + column * 10 + 5) / 100.0;
    case ColumnType::Date:
        // Dates repeat every 120 rows.
        return QDate(2024, 3, 1).addDays(row % 120);
    case ColumnType::Text:
        break;
    }
    // The text carries a quoted word and brackets, and repeats every 7 rows in its last part.
    return QStringLiteral("记录%1的第%2栏 'text' [%3]").arg(row).arg(column).arg(row % 7);
}

// A student added and deleted again, so that the recycle bin holds a record: the semester's
// records are as built, beside the bin's table.
bool DeleteAStudent(const QString& database, QString& error)
{
    const RecordKind& students = *FindRecordKind(QStringLiteral("学生信息"));
    QVariantList values;
    for (size_t column = 0; column < students.columns.size(); ++column)
        values << ValueFor(students.columns[column].type, 0, static_cast<int>(column));
    // The key column is set to 999999, so DeleteByKey removes this row and no other.
    values[static_cast<qsizetype>(students.ColumnNames().indexOf(students.keyColumns.front()))] = 999999;
    EmbeddedRecordStore records(database);
    if (const Outcome added = records.Insert(students.name, {values}); !added) {
        error = added.Error();
        return false;
    }
    const Result<int> deleted = records.DeleteByKey(students.name, {QStringLiteral("999999")});
    if (!deleted)
        error = deleted.Error();
    return deleted.Ok();
}

bool BuildSemester(const QString& root, int index, int records, QString& error)
{
    const QString directory = root + QStringLiteral("/ePack/") + DataFolderFixture::SemesterName(index);
    std::vector<Statement> recordTables;
    // One create statement per record kind, so every kind has its table even without rows.
    for (const RecordKind& kind : RecordKinds())
        recordTables.push_back({kind.CreateStatement(), {}});
    for (int row = 0; row < records; ++row) {
        // Rows go round the kinds in turn. Row r goes to kind r % count, so row 0 and row count
        // both land in the first kind.
        const RecordKind& kind = RecordKinds()[static_cast<size_t>(row) % RecordKinds().size()];
        QVariantList values;
        for (size_t column = 0; column < kind.columns.size(); ++column)
            values << ValueFor(kind.columns[column].type, row, static_cast<int>(column));
        // One ? placeholder per column, bound to the values above.
        QStringList marks(static_cast<qsizetype>(kind.columns.size()), QStringLiteral("?"));
        recordTables.push_back({QStringLiteral("insert into %1 values (%2)")
                                    .arg(SqlName::Known(kind.name).InStatement(), marks.join(u',')),
                                values});
    }
    const QString weekdays
        = QStringLiteral("星期一 TEXT,星期二 TEXT,星期三 TEXT,星期四 TEXT,星期五 TEXT,星期六 TEXT,星期日 TEXT");
    // The steps run in order and stop at the first failure, whose error is left in error. The
    // student is added and deleted only after default.mdb exists.
    return Database(directory + QStringLiteral("/database/default.mdb"), recordTables, QString(), error)
        && DeleteAStudent(directory + QStringLiteral("/database/default.mdb"), error)
        && Database(directory + QStringLiteral("/database/timetable.mdb"),
                    {{QStringLiteral("create table 个人课表 (节次 TEXT,") + weekdays + u')', {}},
                     {QStringLiteral("create table 班级课表 (节次 TEXT,") + weekdays + u')', {}},
                     {QStringLiteral("create table 参数设定 (参数 TEXT)"), {}},
                     {QStringLiteral("insert into 个人课表 values (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("第1节"), QStringLiteral("语文"), QStringLiteral("数学"), QString(), QString(),
                       QString(), QString(), QString()}}},
                    QString(), error)
        && Database(
               directory + QStringLiteral("/database/permission.mdb"),
               {{QStringLiteral("create table 管理员 (权限 TEXT,学生信息 TEXT)"), {}},
                {QStringLiteral("insert into 管理员 values (?, ?)"), {QStringLiteral("查看"), QStringLiteral("允许")}}},
               QString(), error)
        && WriteFile(directory + QStringLiteral("/classmeeting/班会%1.txt").arg(index),
                     QStringLiteral("第%1学期的班会记录").arg(index).toUtf8(), error);
}

} // namespace

QString DataFolderFixture::SemesterName(int index)
{
    // Index 0 gives 2020年第1学期, index 1 gives 2020年第2学期, and index 2 gives 2021年第1学期.
    return QStringLiteral("%1年第%2学期").arg(2020 + index / 2).arg(index % 2 + 1);
}

bool DataFolderFixture::Build(const QString& root, const Shape& shape, QString& error)
{
    // The same key is written quoted into settings.ini, and user.mdb is built with it.
    // settings.ini is then restricted to its owner, and a failure there also ends Build.
    const QString key = QString::fromLatin1(kKey);
    if (!WriteFile(root + QStringLiteral("/set.ini"), QStringLiteral("[设定]\n新手上路=假\n").toUtf8(), error)
        || !WriteFile(root + QStringLiteral("/settings.ini"),
                      QStringLiteral("[database]\npassword=\"%1\"\n").arg(key).toUtf8(), error)
        || !FileServices::RestrictToOwner(root + QStringLiteral("/settings.ini"), &error))
        return false;

    std::vector<Statement> term = {DataFolderTables::SemesterTable()};
    for (int i = 0; i < shape.semesters; ++i) {
        // Semester i gets id i + 1 and a school year that starts on 1 September of 2020 + i / 2
        // and ends on 18 January of the next year.
        term.push_back({QStringLiteral("insert into 学期信息 values (?, ?, ?, ?, ?, ?)"),
                        {i + 1, SemesterName(i), QStringLiteral("老王"), QDate(2020 + i / 2, 9, 1),
                         QDate(2021 + i / 2, 1, 18), 20}});
    }
    // Only user.mdb is built with the key; term.mdb and books.mdb have none.
    if (!Database(root + QStringLiteral("/database/term.mdb"), term, QString(), error)
        || !Database(root + QStringLiteral("/database/books.mdb"),
                     {{QStringLiteral("create table 配套说明 (章节 TEXT,说明 TEXT)"), {}},
                      {QStringLiteral("insert into 配套说明 values (?, ?)"),
                       {QStringLiteral("语文/第一章"), QStringLiteral("朗读课文")}}},
                     QString(), error)
        || !Database(root + QStringLiteral("/customer/user.mdb"),
                     {DataFolderTables::AccountTable(),
                      DataFolderTables::AccountRow(QStringLiteral("管理员"), QStringLiteral("ADMIN"),
                                                   QStringLiteral("$argon2id$stored"), QStringLiteral("2024-3-1"))},
                     key, error))
        return false;
    for (int i = 0; i < shape.semesters; ++i) {
        if (!BuildSemester(root, i, shape.recordsPerSemester, error))
            return false;
    }

    // A fixed seed, so the resource bytes are the same on every run.
    QRandomGenerator random(21);
    // One file per 512 KiB, but at least 2; each gets an equal share, and the remainder is
    // dropped. For example, 1,200,000 bytes give 2 files of 600,000 bytes each.
    const qint64 resourceFiles = std::max<qint64>(2, shape.resourceBytes / (512 * 1024));
    for (qint64 i = 0; i < resourceFiles; ++i) {
        // Odd files go under 语文 with quotes and spaces in their names, even ones under 数学.
        const QString name = i % 2 ? QStringLiteral("textbook/语文/第%1章/课件 \"终稿\" %1.jpg").arg(i)
                                   : QStringLiteral("textbook/数学/第%1章/教案 %1.doc").arg(i);
        if (!WriteFile(QDir(root).filePath(name), RandomBytes(random, shape.resourceBytes / resourceFiles), error))
            return false;
    }
    // An empty chapter folder, which Contents records as a directory with empty text.
    QDir(root).mkpath(QStringLiteral("textbook/语文/空的章节"));
    // The backup archive and lumora.lock are what Source excludes and Contents skips. The
    // legacy-backup term.mdb is not among Source's databases, and Contents hashes it rather than
    // opening it.
    return WriteFile(root + QStringLiteral("/simple/学生信息模板.xls"), QByteArray(4096, '\x11'), error)
        && WriteFile(root + QStringLiteral("/legacy-backup/database/term.mdb"),
                     QByteArray("\x00\x01\x00\x00Standard Jet DB", 19) + QByteArray(2048, '\0'), error)
        && WriteFile(root + QStringLiteral("/backup/自动备份-2024-01-01-120000.zip"), QByteArray("older archive"),
                     error)
        && WriteFile(root + QStringLiteral("/lumora.lock"), QByteArray("4242\nlumora\n"), error);
}

BackupSource DataFolderFixture::Source(const QString& root)
{
    BackupSource source;
    source.root = root;
    const QDir folder(root);
    // Only user.mdb is given the key; every other database gets an empty password.
    source.databases.insert(QDir::cleanPath(folder.filePath(QStringLiteral("customer/user.mdb"))),
                            QString::fromLatin1(kKey));
    for (const QString& name : {QStringLiteral("database/term.mdb"), QStringLiteral("database/books.mdb")})
        source.databases.insert(QDir::cleanPath(folder.filePath(name)), QString());
    // The semesters are read from the ePack folders on disk, so a folder not made by Build is
    // described by what it holds.
    const QStringList semesters
        = QDir(folder.filePath(QStringLiteral("ePack"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& semester : semesters) {
        for (const QString& file :
             {QStringLiteral("default.mdb"), QStringLiteral("timetable.mdb"), QStringLiteral("permission.mdb")})
            source.databases.insert(
                QDir::cleanPath(folder.filePath(QStringLiteral("ePack/%1/database/%2").arg(semester, file))),
                QString());
    }
    // Paths are cleaned like the database paths, so they can be compared with cleaned paths.
    source.excludedFolders << QDir::cleanPath(folder.filePath(QStringLiteral("backup")));
    source.excludedFiles << QDir::cleanPath(folder.filePath(QStringLiteral("lumora.lock")));
    return source;
}

QMap<QString, QString> DataFolderFixture::Contents(const QString& root)
{
    QStringList entries;
    for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString relative = QDir(root).relativeFilePath(it.next());
        // The same lock file and backup tree that Source leaves out.
        if (relative != u"lumora.lock" && relative != u"backup" && !relative.startsWith(u"backup/"))
            entries << relative;
    }
    QMap<QString, QString> contents;
    const QString key = QString::fromLatin1(kKey);
    for (const QString& relative : entries) {
        const QString path = QDir(root).filePath(relative);
        if (QFileInfo(path).isDir()) {
            // Folders map to empty text, so an empty folder still shows in the comparison.
            contents.insert(relative, QString());
            continue;
        }
        QStringList tables;
        const QString password = relative == u"customer/user.mdb" ? key : QString();
        // A .mdb outside legacy-backup whose tables can be listed is dumped table by table; any
        // other file, including a .mdb that cannot be listed, is hashed below.
        if (relative.endsWith(u".mdb") && !relative.startsWith(u"legacy-backup/")
            && FileServices::ListTables(path, password, !password.isEmpty(), tables)) {
            QStringList text;
            DbConnection connection;
            if (!connection.OpenDatabaseFile(path, password, !password.isEmpty()))
                text << QStringLiteral("<not opened>");
            for (const QString& table : tables) {
                text << u'[' + table + u']';
                DbRecordset rows;
                rows.Bind(connection);
                if (!rows.Open(QStringLiteral("select * from ") + SqlName::Known(table).InStatement()))
                    text << QStringLiteral("<not read>");
                // Stops at the end of the rows or when moving to the next row fails.
                for (bool read = true; read && rows.IsOpen() && !rows.AtEof(); read = rows.MoveNext()) {
                    QStringList row;
                    for (int field = 0; field < rows.FieldCount(); ++field)
                        row << (rows.IsNull(field) ? QStringLiteral("<null>") : rows.GetText(field));
                    text << row.join(u'|');
                }
            }
            contents.insert(relative, text.join(u'\n'));
            continue;
        }
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Other files compare by the SHA-256 of their bytes, as hex.
        contents.insert(
            relative,
            QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    }
    return contents;
}
