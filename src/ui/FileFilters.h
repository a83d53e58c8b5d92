#pragma once

#include <QString>
#include <QStringList>

// The program names file types the way its users read them, "Excel文件（*.xls）", with full-width
// parentheses that Qt's file dialogs do not recognise as a pattern list. These turn such a name
// into a Qt name filter, and find the extension a save dialog adds to a bare file name.
namespace FileFilters {

// "Excel文件（*.xls）" -> "Excel文件（*.xls） (*.xls)": the person sees the given text, Qt matches
// the pattern. Patterns may be separated by ";" or spaces. A filter that already ends in an
// ASCII pattern list, or that names no pattern at all, is kept as it is.
QString ToQtFilter(const QString& filter);
QStringList ToQtFilters(const QStringList& filters);

// The extension of a filter's first pattern without its dot ("xls" for "*.xls"); empty when
// that pattern does not fix one ("*", "*.*").
QString DefaultSuffix(const QString& filter);

// The path with the filter's extension added when its file name has none.
QString WithDefaultSuffix(const QString& path, const QString& filter);

} // namespace FileFilters
