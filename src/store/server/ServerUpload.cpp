/*
 * Writes a teacher's desktop data into the school server in one transaction, and answers the
 * read-only checks made before it. Write counts the records and timetable rows and opens the
 * transaction. For each semester, WriteSemester then adopts or joins the semester, writes its
 * records as multi-row inserts, writes its timetable rows and parameters, and writes its
 * permission tables only when the semester was not on the server before. Lesson notes, chapters
 * and resource file names follow. One WrittenRows object is shared through every step, so the
 * caller's progress sees a running count and can cancel between statements. Each failure returns
 * at once with a text naming where it happened, so Commit is reached only after every statement
 * has succeeded.
 */
#include "ServerUpload.h"

#include "RecordKinds.h"
#include "ServerConnection.h"
#include "ServerStatement.h"
#include "ServerTransaction.h"

#include <map>
#include <utility>

namespace {

// Rows per insert statement: few statements for a big table, and far below the server's limit
// of bound values per statement.
constexpr int kRowsPerStatement = 200;

// A permission matrix column holding this header names the action of each row. A cell equal to
// kDenied is the only value kept as a denial; every other cell is written as kAllowed.
const QString kActionColumn = QStringLiteral("权限");
const QString kDenied = QStringLiteral("禁止");
const QString kAllowed = QStringLiteral("允许");

// The rows written so far, reported to the caller's progress after each statement.
class WrittenRows
{
public:
    // The progress function is held by reference, so it must outlive this object; Write keeps both
    // alive for the whole upload.
    WrittenRows(const ServerUpload::Progress& progress, qint64 total)
        : m_progress(progress)
        , m_total(total)
    {
    }
    // Counts rows written; a failure once the caller cancelled.
    Outcome Add(qint64 rows)
    {
        // The count accumulates across all kinds and timetables. With 450 rows of one kind, the
        // calls Add(200), Add(200) and Add(50) report 200, 400 and 450. An empty progress function
        // only counts.
        m_done += rows;
        // A false answer from the caller becomes a Failure carrying kCancelled, which every writer
        // returns unchanged up to Write.
        if (m_progress && !m_progress(m_done, m_total))
            return Failure {ServerUpload::kCancelled};
        return {};
    }

private:
    const ServerUpload::Progress& m_progress;
    qint64 m_total;
    qint64 m_done = 0;
};

// The failure text is the place, a full-width colon, and the connection's last error text, so the
// person sees both where and why.
Outcome Refused(ServerConnection& connection, const QString& where)
{
    return Failure {QStringLiteral("%1：%2").arg(where, connection.LastErrorText())};
}

// Joins class numbers with the enumeration comma; for example, {3, 5} gives "3、5", and an empty
// list gives an empty text.
QString ListOf(const QList<int>& numbers)
{
    QStringList texts;
    for (int n : numbers)
        texts << QString::number(n);
    return texts.join(u'、');
}

// A text column keeps its text as is, empty included; a blank or whitespace-only text in any other
// column becomes a null QVariant, so that column gets no value.
QVariant ValueFor(const RecordColumn& column, const QString& text)
{
    // The grid writes no value of a number or date column as an empty text.
    if (column.type != ColumnType::Text && text.trimmed().isEmpty())
        return {};
    return text;
}

// Inserts one kind's rows in batches of kRowsPerStatement. For 450 rows the loop runs with first =
// 0, 200 and 400, and sends three statements of 200, 200 and 50 rows.
Outcome WriteRecords(ServerConnection& connection, qint64 semesterId, const QString& semesterName,
                     const RecordKind& kind, const QList<QStringList>& rows, WrittenRows& written)
{
    for (qsizetype first = 0; first < rows.size(); first += kRowsPerStatement) {
        // The column list is semester_id followed by every column of the kind in table order, and
        // each name enters only through QuoteIdentifier.
        ServerStatement statement(QStringLiteral("INSERT INTO ") + RecordTable(kind) + QStringLiteral(" (semester_id"));
        for (const RecordColumn& column : kind.columns)
            statement << QStringLiteral(", ") << QuoteIdentifier(column.name);
        statement << QStringLiteral(") VALUES ");
        // The semester id is bound once per statement, and its placeholder text is repeated in
        // every row's tuple.
        const QString semester = statement.Bind(semesterId);
        // The last batch is capped; with 450 rows and first = 400, end is 450.
        const qsizetype end = std::min(rows.size(), first + kRowsPerStatement);
        for (qsizetype r = first; r < end; ++r) {
            // Only the first tuple of a statement opens without a leading comma.
            statement << (r == first ? QStringLiteral("(") : QStringLiteral(", (")) << semester;
            for (size_t c = 0; c < kind.columns.size(); ++c) {
                const RecordColumn& column = kind.columns[c];
                // value(c) answers an empty text when a row has fewer cells than the kind has
                // columns, and ValueFor then turns that into null for a non-text column.
                statement << QStringLiteral(", ")
                          << statement.BindFor(column, ValueFor(column, rows[r].value(static_cast<qsizetype>(c))));
            }
            statement << QStringLiteral(")");
        }
        if (!connection.Execute(statement)) {
            // Rows are counted from 1: a one-row batch at first = 0 says 第 1 条, and the batch at
            // first = 200, end = 400 says 第 201 至 400 条之中.
            const QString where = end - first == 1
                ? QStringLiteral("学期“%1”的%2第 %3 条").arg(semesterName, kind.name).arg(first + 1)
                : QStringLiteral("学期“%1”的%2第 %3 至 %4 条之中").arg(semesterName, kind.name).arg(first + 1).arg(end);
            return Refused(connection, where);
        }
        // Progress is reported only after a whole batch is accepted, so a cancel takes effect
        // between statements.
        if (Outcome counted = written.Add(end - first); !counted)
            return counted;
    }
    return {};
}

// Each timetable row is one insert, with its position as row_index and its cells as a text array.
// A timetable's rows count toward progress only once all of them are written. Every failure here
// names the same place, the semester's timetables.
Outcome WriteTimetables(ServerConnection& connection, qint64 semesterId, const UploadData::SemesterData& data,
                        WrittenRows& written)
{
    const QString where = QStringLiteral("学期“%1”的课表").arg(data.semester.name);
    for (const UploadData::Timetable& timetable : data.timetables) {
        for (qsizetype r = 0; r < timetable.rows.size(); ++r) {
            ServerStatement statement(QStringLiteral(
                "INSERT INTO lumora.timetable_rows (semester_id, timetable, row_index, cells) VALUES ("));
            statement << statement.Bind(semesterId) << QStringLiteral(", ") << statement.Bind(timetable.name)
                      << QStringLiteral(", ") << statement.Bind(r) << QStringLiteral(", ");
            QStringList cells;
            for (const QString& cell : timetable.rows[r])
                cells << statement.Bind(cell);
            // A row with no cells binds nothing, so it is written as an empty text[] literal;
            // otherwise its placeholders go into an ARRAY[...] cast to text[].
            statement << (cells.isEmpty() ? QStringLiteral("'{}'::text[]")
                                          : QStringLiteral("ARRAY[") + cells.join(u',') + QStringLiteral("]::text[]"))
                      << QStringLiteral(")");
            if (!connection.Execute(statement))
                return Refused(connection, where);
        }
        if (Outcome counted = written.Add(timetable.rows.size()); !counted)
            return counted;
    }
    // Each parameter is stored with its list position, which keeps the entry order.
    for (qsizetype p = 0; p < data.parameters.size(); ++p) {
        if (!connection.Execute(QStringLiteral("INSERT INTO lumora.timetable_parameters (semester_id, position, 参数) "
                                               "VALUES ($1, $2, $3)"),
                                {semesterId, p, data.parameters[p]}))
            return Refused(connection, where);
    }
    return {};
}

// A desktop permission table has a row per action and a column per kind; the last row of an
// action decides, and anything but 禁止 allows.
Outcome WritePermissions(ServerConnection& connection, qint64 semesterId, const UploadData::SemesterData& data)
{
    // A group whose matrix has no action column is skipped and writes nothing.
    for (auto group = data.permissions.cbegin(); group != data.permissions.cend(); ++group) {
        const PermissionMatrix& matrix = group.value();
        const qsizetype actionColumn = matrix.columns.indexOf(kActionColumn);
        if (actionColumn < 0)
            continue;
        // A later row with the same action overwrites the earlier value for each kind. The map
        // also sends the inserts sorted by action, then by kind, with one row per pair.
        std::map<std::pair<QString, QString>, QString> values; // (action, kind) -> value
        for (const QStringList& row : matrix.rows) {
            for (qsizetype c = 0; c < matrix.columns.size(); ++c) {
                // Every column other than the action column is taken as a kind; an empty or
                // missing cell is not 禁止, so it becomes 允许.
                if (c != actionColumn)
                    values[{row.value(actionColumn), matrix.columns[c]}] = row.value(c) == kDenied ? kDenied : kAllowed;
            }
        }
        for (const auto& [key, value] : values) {
            if (!connection.Execute(QStringLiteral("INSERT INTO lumora.permissions (semester_id, group_name, action, "
                                                   "kind, value) VALUES ($1, $2, $3, $4, $5)"),
                                    {semesterId, group.key(), key.first, key.second, value}))
                return Refused(connection,
                               QStringLiteral("学期“%1”中“%2”组的权限表").arg(data.semester.name, group.key()));
        }
    }
    return {};
}

// Reads the single boolean of an EXISTS query; an unreadable answer becomes a failure rather than
// false.
Result<bool> OnServer(ServerConnection& connection, const QString& semester)
{
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT EXISTS (SELECT 1 FROM lumora.semesters WHERE 学期名称 = $1)"),
                            {semester}, &rows))
        return Failure {QStringLiteral("学校服务器上的学期读不出：%1").arg(connection.LastErrorText())};
    return rows.Value(0, 0).toBool();
}

// The semester's classes as an integer array bound into the statement.
QString ClassArray(ServerStatement& statement, const QList<int>& classes)
{
    QStringList bound;
    for (int n : classes)
        bound << statement.Bind(n);
    // With no classes, the function still receives an array: the empty integer[] literal.
    return bound.isEmpty() ? QStringLiteral("'{}'::integer[]")
                           : QStringLiteral("ARRAY[") + bound.join(u',') + QStringLiteral("]::integer[]");
}

// The semester's name, class number, teacher, start and end dates, weeks and classes go to the
// server's adopt function, whose first cell is the semester id used by every insert after it.
Outcome WriteSemester(ServerConnection& connection, const UploadData::SemesterData& data, WrittenRows& written)
{
    const Semester& semester = data.semester;
    // The check comes before the adopt call, so joined reflects the server as it stood before this
    // upload; that answer later decides whether the permission tables are written.
    const Result<bool> joined = OnServer(connection, semester.name);
    if (!joined)
        return Failure {joined.Error()};
    ServerStatement adopt(QStringLiteral("SELECT lumora.adopt_semester("));
    adopt << adopt.Bind(semester.name) << QStringLiteral(", ") << adopt.Bind(semester.classNumber)
          << QStringLiteral(", ") << adopt.Bind(semester.teacher) << QStringLiteral(", ") << adopt.Bind(semester.start)
          << QStringLiteral("::date, ") << adopt.Bind(semester.end) << QStringLiteral("::date, ")
          << adopt.Bind(semester.weeks) << QStringLiteral(", ") << ClassArray(adopt, data.classes)
          << QStringLiteral(")");
    ServerRows rows;
    if (!connection.Execute(adopt, &rows))
        return Refused(connection, QStringLiteral("学期“%1”").arg(semester.name));
    // This id keys every record, timetable and permission row of the semester.
    const qint64 semesterId = rows.Value(0, 0).toLongLong();

    // Every known kind is visited, even one the data lacks: value() then gives an empty list, and
    // WriteRecords sends no statement.
    for (const RecordKind& kind : RecordKinds()) {
        if (Outcome done
            = WriteRecords(connection, semesterId, semester.name, kind, data.records.value(kind.name), written);
            !done)
            return done;
    }
    if (Outcome done = WriteTimetables(connection, semesterId, data, written); !done)
        return done;
    // A shared semester keeps the permission tables the school set for it.
    if (*joined)
        return {};
    // Last: a table that forbids the group 新增 would refuse the records above.
    return WritePermissions(connection, semesterId, data);
}

// Each textbook system is inserted first so that RETURNING gives its id. Its chapters follow, with
// their list index as tree_index and the parent index as given, so a parentIndex refers to a
// position in the same list. Notes and resource files use ON CONFLICT DO NOTHING, so a duplicate
// is skipped rather than failing the upload.
Outcome WriteLessonNotes(ServerConnection& connection, const UploadData& data)
{
    for (const UploadData::Textbook& textbook : data.textbooks) {
        const QString where = QStringLiteral("教材体系“%1”").arg(textbook.name);
        ServerRows rows;
        if (!connection.Execute(
                QStringLiteral("INSERT INTO lumora.textbook_systems (项目内容) VALUES ($1) RETURNING id"),
                {textbook.name}, &rows))
            return Refused(connection, where);
        const qint64 systemId = rows.Value(0, 0).toLongLong();
        for (qsizetype i = 0; i < textbook.chapters.size(); ++i) {
            const UploadData::Chapter& chapter = textbook.chapters[i];
            if (!connection.Execute(QStringLiteral("INSERT INTO lumora.chapter_items (system_id, tree_index, 项目内容, "
                                                   "项目索引, 图片索引) VALUES ($1, $2, $3, $4, $5)"),
                                    {systemId, i, chapter.text, chapter.parentIndex, chapter.image}))
                return Refused(connection, where);
        }
    }
    // A chapter name's notes are those of its first row, as the desktop reads them.
    for (const UploadData::Note& note : data.notes) {
        if (!connection.Execute(QStringLiteral("INSERT INTO lumora.lesson_notes (项目内容, 内容简介, 教学反思) "
                                               "VALUES ($1, $2, $3) ON CONFLICT DO NOTHING"),
                                {note.chapter, note.summary, note.reflection}))
            return Refused(connection, QStringLiteral("章节“%1”的说明").arg(note.chapter));
    }
    for (const UploadData::ResourceFile& file : data.resourceFiles) {
        if (!connection.Execute(QStringLiteral("INSERT INTO lumora.resource_files (folder, file_name) VALUES ($1, $2) "
                                               "ON CONFLICT DO NOTHING"),
                                {file.folder, file.name}))
            return Refused(connection, QStringLiteral("资源文件“%1”").arg(file.name));
    }
    return {};
}

} // namespace

namespace ServerUpload {

// Names the data's semesters that the server already has, in data order; the first check that
// cannot be read fails the whole answer.
Result<QStringList> SemestersOnServer(ServerConnection& connection, const UploadData& data)
{
    QStringList shared;
    for (const UploadData::SemesterData& semester : data.semesters) {
        const Result<bool> onServer = OnServer(connection, semester.semester.name);
        if (!onServer)
            return Failure {onServer.Error()};
        if (*onServer)
            shared << semester.semester.name;
    }
    return shared;
}

// Calls the server's upload_conflict function once per semester with its name and classes. A null
// answer means no conflict; any other answer is kept as the sentence to show.
Result<QStringList> Conflicts(ServerConnection& connection, const UploadData& data)
{
    QStringList conflicts;
    for (const UploadData::SemesterData& semester : data.semesters) {
        ServerStatement statement(QStringLiteral("SELECT lumora.upload_conflict("));
        statement << statement.Bind(semester.semester.name) << QStringLiteral(", ")
                  << ClassArray(statement, semester.classes) << QStringLiteral(")");
        ServerRows rows;
        if (!connection.Execute(statement, &rows))
            return Failure {QStringLiteral("学校服务器上的班级读不出：%1").arg(connection.LastErrorText())};
        if (const QVariant conflict = rows.Value(0, 0); !conflict.isNull())
            conflicts << conflict.toString();
    }
    return conflicts;
}

// True if any of the three tables holds a row.
Result<bool> HasLessonNotes(ServerConnection& connection)
{
    ServerRows rows;
    if (!connection.Execute(QStringLiteral("SELECT EXISTS (SELECT 1 FROM lumora.textbook_systems) "
                                           "OR EXISTS (SELECT 1 FROM lumora.lesson_notes) "
                                           "OR EXISTS (SELECT 1 FROM lumora.resource_files)"),
                            {}, &rows))
        return Failure {QStringLiteral("学校服务器上的备课笔记读不出：%1").arg(connection.LastErrorText())};
    return rows.Value(0, 0).toBool();
}

// Works only on the data and sends nothing to the server. A joined semester reports that the
// server's permission tables apply instead of counting its own, which matches WriteSemester
// skipping them.
QStringList Summary(const UploadData& data, const QStringList& joined)
{
    QStringList lines;
    for (const UploadData::SemesterData& semester : data.semesters) {
        QStringList counts;
        for (const RecordKind& kind : RecordKinds()) {
            // Only kinds with rows are listed, in RecordKinds order; a semester with none says
            // 没有记录.
            if (const qsizetype n = semester.records.value(kind.name).size(); n > 0)
                counts << QStringLiteral("%1 %2 条").arg(kind.name).arg(n);
        }
        QString line = QStringLiteral("学期“%1”（班级 %2）：%3")
                           .arg(semester.semester.name, ListOf(semester.classes),
                                counts.isEmpty() ? QStringLiteral("没有记录") : counts.join(QStringLiteral("，")));
        qsizetype timetables = 0;
        for (const UploadData::Timetable& timetable : semester.timetables)
            timetables += timetable.rows.isEmpty() ? 0 : 1;
        line += QStringLiteral("；课表 %1 张，课表参数 %2 条").arg(timetables).arg(semester.parameters.size());
        if (joined.contains(semester.semester.name))
            line += QStringLiteral("；加入学校服务器上已有的这个学期，权限表用学校服务器上的");
        else if (!semester.permissions.isEmpty())
            line += QStringLiteral("；权限表 %1 个").arg(semester.permissions.size());
        lines << line;
    }
    qsizetype chapters = 0;
    for (const UploadData::Textbook& textbook : data.textbooks)
        chapters += textbook.chapters.size();
    lines << QStringLiteral(
                 "备课笔记：教材体系 %1 个（章节 %2 个），章节说明 %3 条，资源文件 %4 个（只记文件名，文件留在本机）")
                 .arg(data.textbooks.size())
                 .arg(chapters)
                 .arg(data.notes.size())
                 .arg(data.resourceFiles.size());
    return lines;
}

Outcome Write(ServerConnection& connection, const UploadData& data, const Progress& progress)
{
    // Counted: the records and the timetables' rows, which are nearly all there is to write.
    qint64 total = 0;
    for (const UploadData::SemesterData& semester : data.semesters) {
        for (const RecordKind& kind : RecordKinds())
            total += semester.records.value(kind.name).size();
        for (const UploadData::Timetable& timetable : semester.timetables)
            total += timetable.rows.size();
    }
    WrittenRows written(progress, total);
    // Reporting 0 of total before the transaction opens lets the caller cancel before anything is
    // sent.
    if (Outcome started = written.Add(0); !started)
        return started;
    // Every write below runs in this one transaction, and each early return skips Commit.
    ServerTransaction transaction(connection);
    if (!transaction.IsActive())
        return Refused(connection, QStringLiteral("无法开始上传"));
    for (const UploadData::SemesterData& semester : data.semesters) {
        if (Outcome done = WriteSemester(connection, semester, written); !done)
            return done;
    }
    if (Outcome done = WriteLessonNotes(connection, data); !done)
        return done;
    // A failed commit is reported as its own failure after all statements have been accepted.
    if (!transaction.Commit())
        return Refused(connection, QStringLiteral("上传没有完成"));
    return {};
}

} // namespace ServerUpload
