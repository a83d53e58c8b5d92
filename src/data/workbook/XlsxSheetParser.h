#pragma once

#include "Workbook.h"

#include <QString>

#include <string_view>
#include <vector>

class ByteSource;

// Reads one worksheet part (sheetN.xml) into a Workbook::Sheet: the cells of its first row
// become the header, the rows below it the rows. Every cell kind producers write is read,
// inline strings included; what cannot be read faithfully (a formula without a cached result,
// an error value, a number that is no number) is an error naming the cell. Elements count only
// in SpreadsheetML's namespace (transitional or strict), whatever their prefix.
class XlsxSheetParser
{
public:
    struct Context
    {
        QString sheetName;
        const std::vector<QString>* sharedStrings = nullptr;
        const std::vector<bool>* dateStyles = nullptr; // by cell format (the s attribute)
        bool date1904 = false;
        quint64 partSize = 0; // the part's bytes, as the archive records them
        quint64 cellsAllowed = 0; // cell elements the part may hold
        Workbook::ReadProgress progress; // told the part's bytes read of partSize; may be empty
    };

    // The reason, on failure, is in Chinese and names the cell but not the file. A read the
    // progress stopped fails with the reason kCancelled.
    static bool Parse(ByteSource& xml, const Context& context, Workbook::Sheet& sheet, QString& reason);
    static const QString kCancelled;

    // Text as stored in the workbook's XML, with the "_xHHHH_" escapes producers write for
    // characters XML cannot hold turned back into those characters, left to right, as Excel
    // does ("_x005F_" is an underscore, so "_x005F_x0041_" stays "_x0041_").
    static QString DecodeText(std::string_view utf8);
    // "A", "B", ... "XFD" for the column index 0, 1, ... 16383.
    static QString ColumnName(int column);
};
