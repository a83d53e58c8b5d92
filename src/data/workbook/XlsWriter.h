#pragma once

#include "Workbook.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Writes an Excel 97-2003 workbook: BIFF8 records in the "Workbook" stream of an OLE2 compound
// file. Rows are pulled from each SheetSource one at a time; while they come, the cell records
// go to a spill store (memory, then a temporary file) and the texts to the shared string
// table, because the table has to precede every sheet in the stream. Memory therefore grows
// with the number of distinct texts only, never with the number of rows.
//
// Integers are written as RK (or NUMBER beyond 30 bits), numbers as RK or NUMBER, texts as
// shared strings, dates as numbers whose cell format is "yyyy-mm-dd" (or "yyyy-mm-dd hh:mm:ss"
// when there is a time of day). Values the format cannot hold as numbers are kept as text
// rather than lost: integers beyond 2^53 and dates before 1900-03-01. Empty cells are not
// written.
class XlsWriter
{
public:
    // Writes all sheets to path, replacing any file there only once the workbook is complete.
    // Refuses sheets beyond 65,536 rows (header included) or 256 columns, and texts beyond
    // 32,767 characters; nothing is left at path then.
    static bool Write(const QString& path, const std::vector<Workbook::SheetSource>& sheets, QString& error);
    // The same workbook held whole in memory, for small ones; name is the file's name, for the
    // messages.
    static bool WriteToBytes(const QString& name, const std::vector<Workbook::SheetSource>& sheets, QByteArray& bytes,
                             QString& error);
};
