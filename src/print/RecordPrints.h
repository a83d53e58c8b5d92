#pragma once

#include "TablePrintJob.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <memory>

struct RecordKind;

// The printed forms of the program's tables, each a job ready to plan, preview, print or write as
// a PDF. The date is the print date every page shows.
namespace RecordPrints {

// A list of a record kind as the record pane shows it: the rows of its statement (the kind's
// table, or a search, class filter or sort on it) in their order, under the kind's columns.
// shownClass is the class the list is limited to, empty for every class.
std::unique_ptr<TablePrintJob> RecordList(const RecordKind& kind, const QString& database, const QString& statement,
                                          const QVariantList& values, const QString& shownClass,
                                          const QString& semester, QDate date);

// The same list with its rows from a source of their own (the record store, a page at a time).
std::unique_ptr<TablePrintJob> RecordList(const RecordKind& kind, std::unique_ptr<TableRowSource> rows,
                                          const QString& shownClass, const QString& semester, QDate date);

// The class roster: 学号, 姓名, 性别 and 联系方式 of the registered students by class and number,
// one page per class (the type gets smaller, within reason, to keep a class on its page).
// shownClass limits it to one class; empty, every class has its page.
std::unique_ptr<TablePrintJob> ClassRoster(const QString& database, const QString& shownClass, const QString& semester,
                                           QDate date);

// Week tables (节次 and the seven weekdays), one A4 page each, their rows stretched to fill it.
struct WeekTable
{
    QString title;
    QList<QStringList> rows;
};
std::unique_ptr<TablePrintJob> Timetables(const QList<WeekTable>& tables, const QStringList& details, QDate date);

} // namespace RecordPrints
