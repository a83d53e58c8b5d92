#pragma once

#include "Workbook.h"

#include <QString>

#include <string_view>
#include <vector>

// Reads one worksheet part (sheetN.xml) into a Workbook::Sheet: the cells of its first row
// become the header, the rows below it the rows. Every cell kind producers write is read,
// inline strings included; what cannot be read faithfully (a formula without a cached result,
// an error value, a number that is no number) is an error naming the cell.
class XlsxSheetParser
{
public:
    struct Context
    {
        QString sheetName;
        const std::vector<QString>* sharedStrings = nullptr;
        const std::vector<bool>* dateStyles = nullptr; // by cell format (the s attribute)
        bool date1904 = false;
    };

    // The reason, on failure, is in Chinese and names the cell but not the file. The byte
    // after the XML must be readable (a zero), as orcus's parser looks at it.
    static bool Parse(std::string_view xml, const Context& context, Workbook::Sheet& sheet, QString& reason);

    // Text as stored in the workbook's XML, with the "_xHHHH_" escapes producers write for
    // characters XML cannot hold turned back into those characters.
    static QString DecodeText(std::string_view utf8);
    // A day count as workbooks store it, with the 1900 and 1904 date systems' conventions.
    // False when the count is no date Excel can show.
    static bool SerialToDate(double serial, bool date1904, QDateTime& date);
    // "A", "B", ... "XFD" for the column index 0, 1, ... 16383.
    static QString ColumnName(int column);
};
