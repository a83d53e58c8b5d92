/*
 * Gathers what an upload carries from the desktop stores into one UploadData. Read opens the
 * embedded data source, lists the semesters and, when asked, the account groups. It then fills one
 * SemesterData per semester through ReadSemester, and finally adds textbooks, notes and resource
 * file names through ReadLessonNotes. ReadRecords reads records a page at a time and lines each
 * row up with its kind's columns. A failure to read the semester list, the accounts or a kind's
 * records ends Read with a message saying what could not be read. A file that is absent is skipped
 * and leaves its part empty.
 */
#include "DesktopUploadData.h"

#include "BooksDatabase.h"
#include "EmbeddedDataSource.h"
#include "RecordKinds.h"
#include "SemesterStore.h"
#include "Settings.h"
#include "StoragePaths.h"
#include "TimetableStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace {

// Rows read per page: the store reads a page at a time, never a whole table at once.
constexpr int kRowsPerPage = 1000;

const QString kClassColumn = QStringLiteral("班级");

// Pages are numbered from 1. The loop ends when the page it gets back is at or past pageCount. For
// example, 2500 rows at 1000 per page take three reads, and an answer whose pageCount is 0 or 1
// ends after the first read.
Result<QList<QStringList>> ReadRecords(RecordStore& records, const RecordKind& kind)
{
    QList<QStringList> rows;
    for (int page = 1;; ++page) {
        const Result<RecordPage> read = records.Page({kind.name, {}, page, kRowsPerPage});
        if (!read)
            return Failure {read.Error()};
        // The page's columns by the kind's: each row holds the kind's columns in table order.
        QList<qsizetype> positions;
        for (const RecordColumn& column : kind.columns)
            positions << read->columns.indexOf(column.name);
        for (const QStringList& row : read->rows) {
            QStringList values;
            for (qsizetype position : positions)
                values << (position < 0 ? QString() : row.value(position));
            rows << values;
        }
        if (read->page >= read->pageCount)
            return rows;
    }
}

Result<UploadData::SemesterData> ReadSemester(DataSource& desktop, const StoragePaths& paths, const QStringList& groups,
                                              const Semester& semester)
{
    UploadData::SemesterData data;
    data.semester = semester;
    const SemesterStore files = SemesterStore::InDirectory(paths.SemesterDirectory(semester.name));
    // The semester's own class is always in the list, even when it has no records.
    QList<int> classes {semester.classNumber};
    // Without a semester database there are no records, and the only class is the semester's own.
    if (QFileInfo::exists(files.database)) {
        const std::unique_ptr<RecordStore> records
            = desktop.Records({files.directory, files.database, files.permissionDatabase});
        for (const RecordKind& kind : RecordKinds()) {
            Result<QList<QStringList>> rows = ReadRecords(*records, kind);
            if (!rows)
                return Failure {QStringLiteral("学期“%1”的%2读不出：%3").arg(semester.name, kind.name, rows.Error())};
            // A kind with no rows is left out of data.records entirely.
            if (rows->isEmpty())
                continue;
            // This is -1 for a kind without a 班级 column, and the classColumn test below then skips
            // every row. Values are trimmed before parsing, so " 3" counts as class 3. A value
            // that is not a number, or a class already listed, is skipped.
            const qsizetype classColumn = kind.ColumnNames().indexOf(kClassColumn);
            for (const QStringList& row : *rows) {
                bool isNumber = false;
                const int n = row.value(classColumn).trimmed().toInt(&isNumber);
                if (classColumn >= 0 && isNumber && !classes.contains(n))
                    classes << n;
            }
            data.records.insert(kind.name, std::move(rows).Value());
        }
    }
    // Listed in ascending order, whatever order the records gave.
    std::sort(classes.begin(), classes.end());
    data.classes = classes;
    if (QFileInfo::exists(files.timetableDatabase)) {
        // Both timetables are read by table name whenever the timetable file exists.
        for (const QString& table : {QStringLiteral("个人课表"), QStringLiteral("班级课表")})
            data.timetables.append({table, TimetableStore::ReadTimetable(files.timetableDatabase, table)});
        data.parameters = TimetableStore::ReadParameters(files.timetableDatabase, QStringLiteral("参数设定"));
    }
    // The groups are empty unless Read was asked for permissions, so a plain upload never opens
    // the permission store.
    if (!groups.isEmpty() && QFileInfo::exists(files.permissionDatabase)) {
        const std::unique_ptr<PermissionStore> permissions
            = desktop.Permissions({files.directory, files.database, files.permissionDatabase});
        for (const QString& group : groups) {
            // A group without a table in this semester has no rights set there: nothing to carry.
            const Result<PermissionMatrix> matrix = permissions->Matrix(group);
            if (matrix)
                data.permissions.insert(group, *matrix);
        }
    }
    return data;
}

void ReadLessonNotes(const StoragePaths& paths, UploadData& data)
{
    if (QFileInfo::exists(paths.booksDatabase)) {
        const BooksDatabase books(paths.booksDatabase);
        // Shared by every textbook. A chapter name that appears in several textbooks carries its
        // notes only once, while each textbook still lists all of its chapter rows.
        QSet<QString> chapters;
        for (const QString& system : books.Systems()) {
            UploadData::Textbook textbook {system, {}};
            for (const TreeRow& row : books.LoadTree(system)) {
                textbook.chapters.append({row.text, row.parentIndex, row.image});
                if (chapters.contains(row.text))
                    continue;
                chapters.insert(row.text);
                if (const std::optional<ChapterNotes> notes = books.Notes(row.text))
                    data.notes.append({row.text, notes->summary, notes->reflection});
            }
            data.textbooks.append(textbook);
        }
    }
    const QDir root(paths.textbookDirectory);
    // Hidden files and files in subfolders are included, and a missing folder yields no files.
    // Each file's folder is given relative to the textbook folder.
    QDirIterator files(paths.textbookDirectory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QList<UploadData::ResourceFile> found;
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        found.append({root.relativeFilePath(file.absolutePath()), file.fileName()});
    }
    // Sorted by folder, then name, so the list does not depend on the order the file system lists
    // files in.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return std::tie(a.folder, a.name) < std::tie(b.folder, b.name); });
    data.resourceFiles = found;
}

} // namespace

namespace DesktopUploadData {

Result<UploadData> Read(const StoragePaths& paths, const Settings& settings, bool withPermissions)
{
    EmbeddedDataSource desktop(paths.userDatabase, settings.databasePassword, paths.termDatabase);
    UploadData data;
    const Result<QList<Semester>> semesters = desktop.Semesters().Semesters();
    if (!semesters)
        return Failure {QStringLiteral("学期列表读不出：%1").arg(semesters.Error())};
    QStringList groups;
    // Each group appears once, in the order its first account comes.
    if (withPermissions) {
        const Result<QList<Account>> accounts = desktop.Accounts().Accounts();
        if (!accounts)
            return Failure {QStringLiteral("账号读不出：%1").arg(accounts.Error())};
        for (const Account& account : *accounts) {
            if (!groups.contains(account.group))
                groups << account.group;
        }
    }
    for (const Semester& semester : *semesters) {
        Result<UploadData::SemesterData> read = ReadSemester(desktop, paths, groups, semester);
        // A semester that cannot be read ends the whole read, with ReadSemester's message naming
        // it.
        if (!read)
            return Failure {read.Error()};
        data.semesters.append(std::move(read).Value());
    }
    // Read last, and it has no failure path: missing files just leave the lists empty.
    ReadLessonNotes(paths, data);
    return data;
}

} // namespace DesktopUploadData
