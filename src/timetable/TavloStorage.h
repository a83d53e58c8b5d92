#pragma once

#include <QString>
#include <QStringList>

// Where Tavlo keeps its timetables: R/timetable/tavlo.mdb, with the tables 个人课表 and 班级课表 (the
// two timetables) and 个人课表参数 and 班级课表参数 (the entries each one's chooser offers).
namespace TavloStorage {

// The two timetable types, in the order of the type selectors. A type names its timetable table;
// its parameter table is the type + "参数".
QStringList TimetableTypes();
QString ParameterTable(const QString& type);

QString DatabasePath(const QString& root);

// The author's contact named by the About box, from R/settings.ini (key author/contact). Tavlo keeps
// only that one setting; a missing key is written with its default, so that it can be changed.
QString LoadAuthorContact(const QString& root);

// Creates R/timetable and the database with its four tables when the file is missing (a file that
// exists is never altered), then seeds each parameter table that holds no row. Answers what went
// wrong, empty when all is ready.
QStringList Prepare(const QString& root);

// The workbook an export writes for the name chosen in the save dialog: ".xls" is added unless the
// name already ends in .xls or .xlsx.
QString ExportWorkbookPath(const QString& chosenName);

} // namespace TavloStorage
