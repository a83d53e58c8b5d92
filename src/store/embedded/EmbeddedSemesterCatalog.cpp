/*
 * Lists, checks and adds semesters in the 学期信息 table of one database file, opening a new DbSession
 * on the stored path for each public call. Opened turns a session that failed to open into a
 * Failure carrying the open error. Holds is shared by Exists and Add, so the duplicate check in
 * Add runs on the same session as the insert that follows it. Reads and inserts both use
 * Columns(), so their positional values must follow that column order.
 */
#include "EmbeddedSemesterCatalog.h"

#include "DbRecordset.h"
#include "DbSession.h"
#include "RecordKinds.h"

namespace {

Outcome Opened(const DbSession& session)
{
    if (session.IsOpen())
        return {};
    return Failure {QStringLiteral("学期数据库无法打开：%1").arg(session.Opened().Error())};
}

// The list's columns in their order, which the reads and writes of a Semester below follow.
QString Columns()
{
    return SemesterListKind().ColumnNames().join(QStringLiteral(", "));
}

// True when at least one row has exactly this name, so duplicate rows still give true; a failed
// query becomes a Failure rather than false.
Result<bool> Holds(DbSession& session, const QString& name)
{
    DbRecordset records;
    if (const Outcome queried
        = session.Query(records, QStringLiteral("select 学期名称 from 学期信息 where 学期名称 = ?"), {name});
        !queried)
        return Failure {QStringLiteral("学期数据库无法读取：%1").arg(queried.Error())};
    return records.RecordCount() > 0;
}

} // namespace

EmbeddedSemesterCatalog::EmbeddedSemesterCatalog(QString databasePath)
    : m_databasePath(std::move(databasePath))
{
}

Result<QList<Semester>> EmbeddedSemesterCatalog::Semesters()
{
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    DbRecordset records;
    if (const Outcome queried = session.Query(records, QStringLiteral("select %1 from 学期信息").arg(Columns()));
        !queried)
        return Failure {QStringLiteral("学期数据库无法读取：%1").arg(queried.Error())};
    QList<Semester> semesters;
    while (!records.AtEof()) {
        // Fields are read by position in the order of Columns(), matching the insert below: class
        // number, name, teacher, start, end, weeks. Dates come back as date-times and keep only
        // the date.
        semesters << Semester {records.GetInteger(0),     records.GetText(1),        records.GetText(2),
                               records.GetDate(3).date(), records.GetDate(4).date(), records.GetInteger(5)};
        // A failed step returns a Failure instead of the semesters read so far.
        if (!records.MoveNext())
            return Failure {QStringLiteral("学期数据库无法读取：%1").arg(records.Connection().LastErrorText())};
    }
    return semesters;
}

Result<bool> EmbeddedSemesterCatalog::Exists(const QString& name)
{
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return Failure {opened.Error()};
    return Holds(session, name);
}

Outcome EmbeddedSemesterCatalog::Add(const Semester& semester)
{
    DbSession session(m_databasePath);
    if (const Outcome opened = Opened(session); !opened)
        return opened;
    // The name check and the insert run on this one session, and a taken name is refused before
    // anything is written.
    const Result<bool> taken = Holds(session, semester.name);
    if (!taken)
        return Failure {taken.Error()};
    if (*taken)
        return Failure {QStringLiteral("学期“%1”已经有了").arg(semester.name)};
    return session.Run(
        QStringLiteral("insert into 学期信息 (%1) values (?, ?, ?, ?, ?, ?)").arg(Columns()),
        {semester.classNumber, semester.name, semester.teacher, semester.start, semester.end, semester.weeks});
}
