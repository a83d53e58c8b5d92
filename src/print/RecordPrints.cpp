/*
 * Builds the print jobs for record lists, the class roster and week timetables. Each fills a
 * PrintTable with its title, details and columns, pairs it with a row source, and adds both to a
 * TablePrintJob carrying the print date. Record lists and the roster read their rows through
 * RecordListSource, while timetables hand over rows already in memory.
 */
#include "RecordPrints.h"

#include "RecordKinds.h"
#include "RecordListSource.h"
#include "RosterQuery.h"
#include "RowListSource.h"

namespace {

const QString kStudentKind = QStringLiteral("学生信息");

// Numbers line up on the right, dates in the middle, texts on the left.
PrintAlignment AlignmentOf(ColumnType type)
{
    // Text, and any value outside the named cases, falls through to left alignment.
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Amount:
        return PrintAlignment::Right;
    case ColumnType::Date:
        return PrintAlignment::Center;
    case ColumnType::Text:
        break;
    }
    return PrintAlignment::Left;
}

QString SemesterDetail(const QString& semester)
{
    return QStringLiteral("学期：") + semester;
}

} // namespace

namespace RecordPrints {

std::unique_ptr<TablePrintJob> RecordList(const RecordKind& kind, const QString& database, const QString& statement,
                                          const QVariantList& values, const QString& shownClass,
                                          const QString& semester, QDate date)
{
    // This form only wraps the statement in a RecordListSource, so the database is not opened
    // until the job measures or paints.
    return RecordList(kind, std::make_unique<RecordListSource>(database, statement, values), shownClass, semester,
                      date);
}

std::unique_ptr<TablePrintJob> RecordList(const RecordKind& kind, std::unique_ptr<TableRowSource> rows,
                                          const QString& shownClass, const QString& semester, QDate date)
{
    PrintTable table;
    table.title = kind.name;
    // The class detail appears only for kinds with a 班级 column, and an empty shownClass prints as
    // 全部.
    if (kind.FindColumn(QStringLiteral("班级")))
        table.details << QStringLiteral("班级：") + (shownClass.isEmpty() ? QStringLiteral("全部") : shownClass);
    table.details << SemesterDetail(semester);
    // Cells are matched to columns by position, so the source's rows must give them in the kind's
    // column order.
    for (const RecordColumn& column : kind.columns)
        table.columns.push_back({column.name, AlignmentOf(column.type)});
    auto job = std::make_unique<TablePrintJob>(date);
    job->AddTable(std::move(table), std::move(rows));
    return job;
}

std::unique_ptr<TablePrintJob> ClassRoster(const QString& database, const QString& shownClass, const QString& semester,
                                           QDate date)
{
    // The student kind supplies each roster column's type, so numbers line up on the right as in
    // the record list.
    const RecordKind& students = *FindRecordKind(kStudentKind);
    const QStringList columns
        = {QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("联系方式")};
    PrintTable table;
    table.title = QStringLiteral("班级花名册");
    table.details << SemesterDetail(semester);
    // Grouped, the roster statement's rows must begin with the class as an extra cell, and each
    // new class value starts a page.
    table.grouped = true;
    table.groupCaption = QStringLiteral("班级");
    // A class too long for its page is set smaller from 11 points in half-point steps down to 7:
    // nine sizes in all, 11, 10.5 and so on to 7.
    table.groupOnOnePage = true;
    table.points = 11;
    for (const QString& name : columns)
        table.columns.push_back({name, AlignmentOf(students.FindColumn(name)->type)});
    const RosterQuery roster = RosterQuery::For(columns, shownClass);
    auto job = std::make_unique<TablePrintJob>(date);
    job->AddTable(std::move(table), std::make_unique<RecordListSource>(database, roster.statement, roster.values));
    return job;
}

std::unique_ptr<TablePrintJob> Timetables(const QList<WeekTable>& tables, const QStringList& details, QDate date)
{
    const QStringList captions
        = {QStringLiteral("节次"),   QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
           QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日")};
    auto job = std::make_unique<TablePrintJob>(date);
    // Each week becomes a section of the one job, so its page numbers run on across all the
    // timetables.
    for (const WeekTable& week : tables) {
        PrintTable table;
        table.title = week.title;
        table.details = details;
        for (const QString& caption : captions)
            table.columns.push_back({caption, PrintAlignment::Center});
        table.points = 12;
        table.fillsPage = true;
        // The labels' spaces (" 01 ") place them on the screen's grid; on paper the cells centre them.
        QList<QStringList> rows;
        for (const QStringList& row : week.rows) {
            QStringList cells;
            for (const QString& cell : row)
                cells << cell.trimmed();
            rows << cells;
        }
        job->AddTable(std::move(table), std::make_unique<RowListSource>(rows));
    }
    return job;
}

} // namespace RecordPrints
