#pragma once

#include <QString>

// Writes the workbook teachers fill in to import their students ("学生信息模板.xls", Excel
// 97-2003): Sheet1 holds the student register's columns in table order and a few example
// students; Sheet2 and Sheet3 are empty, as in a new Excel workbook. The format follows the
// extension. An .xls file at path that already holds exactly that workbook is left as it is, so
// that the start of the program (which puts the template back every time) writes nothing when
// nobody changed it.
bool WriteStudentTemplate(const QString& path, QString& error);
