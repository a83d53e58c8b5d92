#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Rows copied out of a spreadsheet onto the clipboard, as Excel and WPS put them there: cells
// separated by tabs, rows by line breaks (\n, \r\n or \r). A cell holding a line break, a tab or a
// quote comes in double quotes, its quotes doubled.
namespace TabSeparatedText {

// The rows and their cells. A line break closing the text ends the last row and starts no new
// one; an empty line in between is a row of one empty cell. A cell that opens with a quote but is
// not closed by one just before a tab or line break is taken as it stands, quote and all, since
// text typed with quotes is copied unquoted.
QList<QStringList> Rows(const QString& text);

} // namespace TabSeparatedText
