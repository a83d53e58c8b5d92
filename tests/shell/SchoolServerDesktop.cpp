/*
 * Builds a teacher's data folder in a temporary directory through the program's own storage
 * preparation and stores, and lists its files by content hash. Build must run first: it creates
 * the ProgramState that State() hands out, prepares the storage and two semesters, then fills
 * records, a timetable, an administrators' permission table, a textbook tree with a note and one
 * resource file. It stops at the first failure and leaves the reason in error. Files walks the
 * same directory, so a test can take a snapshot before and after an action and compare the two.
 */
#include "SchoolServerDesktop.h"

#include "BooksDatabase.h"
#include "EmbeddedRecordStore.h"
#include "PermissionStore.h"
#include "SemesterCatalog.h"
#include "Storage.h"
#include "TimetableStore.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

// Turns an Outcome into the bool-and-message form Build uses: on failure the outcome's error is
// copied into error, on success error is left as it was.
bool Check(const Outcome& outcome, QString& error)
{
    if (!outcome)
        error = outcome.Error();
    return outcome.Ok();
}

} // namespace

bool SchoolServerDesktop::Build(const ServerAddress& server, QString& error)
{
    Settings settings;
    settings.server = server;
    // State() has something to return only after this line; the paths all lie under the temporary
    // directory, which lives as long as the desktop.
    m_state = std::make_unique<ProgramState>(StoragePaths::Under(m_dir.path()), settings);
    ProgramState& state = *m_state;
    // A fixed date, 2025-03-01, is handed to the preparation rather than the current one; any
    // problem list ends Build with the problems joined one per line.
    if (const QStringList problems = Storage::PrepareStorage(state, QDate(2025, 3, 1)); !problems.isEmpty()) {
        error = problems.join(u'\n');
        return false;
    }
    // The second name holds parentheses and single quotes, so code that builds queries or paths
    // from semester names meets both.
    const Semester semesters[] = {
        {1, kFirst, QStringLiteral("老王"), QDate(2025, 2, 17), QDate(2025, 7, 6), 20},
        {3, kSecond, QStringLiteral("李老师"), QDate(2025, 9, 1), QDate(2026, 1, 18), 20},
    };
    for (const Semester& semester : semesters) {
        // Each folder is prepared before its semester is added to the catalog, so a failed folder
        // never gets a catalog row.
        const QStringList problems = Storage::PrepareSemester(state, state.paths.SemesterDirectory(semester.name));
        if (!problems.isEmpty()) {
            error = problems.join(u'\n');
            return false;
        }
        if (!Check(state.Semesters().Add(semester), error))
            return false;
    }

    const SemesterStore first = SemesterStore::InDirectory(state.paths.SemesterDirectory(kFirst));
    EmbeddedRecordStore firstRecords(first.database);
    // Blank text fields get this empty string, while the second student's date is a null QVariant,
    // so both kinds of missing value are stored.
    const QString empty;
    // The rows carry the quoted name, a name mixing Latin and Chinese letters, the amount 12.35 in
    // 角 and 分, and text with double quotes; the chain of || ends at the first failed insert.
    if (!Check(firstRecords.Insert(QStringLiteral("学生信息"),
                                   {{1, kQuotedName, 101, QStringLiteral("男"), QDate(2012, 5, 4), empty,
                                     QStringLiteral("汉族"), empty, QStringLiteral("是"), QStringLiteral("班长"),
                                     QStringLiteral("书法"), empty, QStringLiteral("13800000000"), empty},
                                    {2, QStringLiteral("Alice 李"), 201, QStringLiteral("女"), QVariant(), empty, empty,
                                     empty, empty, empty, empty, empty, empty, empty}}),
               error)
        || !Check(
            firstRecords.Insert(QStringLiteral("收支明细"),
                                {{1, QDate(2025, 3, 7), 12.35, QStringLiteral("支出"), QStringLiteral("买\"粉笔\"")},
                                 {1, QDate(2025, 3, 8), 200, QStringLiteral("收入"), QStringLiteral("班费")}}),
            error)
        || !Check(firstRecords.Insert(
                      QStringLiteral("考勤管理"),
                      {{2, QStringLiteral("Alice 李"), 201, QDate(2025, 3, 10), QStringLiteral("病假"), empty}}),
                  error))
        return false;
    // The second semester gets one 谈话记录 row, again with the quoted name.
    const SemesterStore second = SemesterStore::InDirectory(state.paths.SemesterDirectory(kSecond));
    EmbeddedRecordStore secondRecords(second.database);
    if (!Check(secondRecords.Insert(
                   QStringLiteral("谈话记录"),
                   {{3, kQuotedName, 301, QDate(2025, 10, 9), QStringLiteral("学习"), QStringLiteral("期中考试")}}),
               error))
        return false;

    // Only two cells of the first row are filled, one holding single quotes; the rest stay as
    // EmptyTimetable made them.
    QList<QStringList> timetable = TimetableStore::EmptyTimetable();
    timetable[0][1] = QStringLiteral("语文");
    timetable[0][2] = QStringLiteral("数学 'A'");
    if (!TimetableStore::WriteTimetable(first.timetableDatabase, QStringLiteral("个人课表"), timetable, error)
        || !TimetableStore::AddParameter(first.timetableDatabase, QStringLiteral("参数设定"), QStringLiteral("语文"),
                                         error))
        return false;
    // The administrators' table of the semester: 删除 of 学生信息 forbidden, everything else allowed.
    state.user.semester = first;
    // The first semester is made current only around reading and writing the matrix, and is
    // cleared again afterwards, so State() hands tests no current semester.
    const Result<PermissionMatrix> matrix = state.Permissions().Matrix(QStringLiteral("管理员"));
    if (!matrix) {
        error = matrix.Error();
        return false;
    }
    // One cell per matrix column, the first naming the action. With columns [action, 学生信息, 收支明细],
    // view is [查看, 允许, 允许] and remove becomes [删除, 禁止, 允许].
    QStringList view(matrix->columns.size(), QStringLiteral("允许"));
    view[0] = QStringLiteral("查看");
    QStringList remove = view;
    remove[0] = QStringLiteral("删除");
    remove[matrix->columns.indexOf(QStringLiteral("学生信息"))] = QStringLiteral("禁止");
    if (!Check(state.Permissions().WriteMatrix(QStringLiteral("管理员"), {view, remove}), error))
        return false;
    state.user.semester = {};

    // The tree runs textbook, then 第一单元, then 《春》, and the lesson gets a summary note whose second
    // text holds double quotes.
    const BooksDatabase books(state.paths.booksDatabase);
    if (!books.EnsureExists(&error) || !books.CreateSystem(kTextbook, &error)
        || !books.SaveTree(kTextbook,
                           {{kTextbook, -1, 0}, {QStringLiteral("第一单元"), 0, 1}, {QStringLiteral("《春》"), 1, 2}},
                           &error)
        || !books.SaveNote(QStringLiteral("《春》"), BooksDatabase::Note::Summary,
                           {QStringLiteral("朱自清的散文"), QStringLiteral("朗读\"较好\"")}, &error))
        return false;
    // The resource lies under the textbook's own folder and its unit, with double quotes in its
    // file name; mkpath makes the missing levels.
    const QString folder
        = state.paths.textbookDirectory + QStringLiteral("/") + kTextbook + QStringLiteral("/第一单元");
    QDir().mkpath(folder);
    QFile resource(folder + QStringLiteral("/课件 \"终稿\".pptx"));
    // write returns the count of bytes written, so anything but the six of "slides" counts as
    // failure, reported with the file's error text.
    if (!resource.open(QIODevice::WriteOnly) || resource.write("slides") != 6) {
        error = resource.errorString();
        return false;
    }
    return true;
}

// Keys are paths relative to the root and values the hex SHA-256 of the content, so two snapshots
// are equal only when no file was added, removed or changed; hidden files are included.
QMap<QString, QByteArray> SchoolServerDesktop::Files() const
{
    QMap<QString, QByteArray> files;
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened reads as empty and gets the hash of no bytes.
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(m_dir.path()).relativeFilePath(path),
                     QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return files;
}
