#pragma once

#include "Workbook.h"

#include <QString>

#include <vector>

// Writes Office Open XML workbooks (.xlsx) with libxlsxwriter in its constant-memory mode: rows
// are streamed from the sources to disk as they come, so memory does not grow with the row
// count. The workbook is written beside the target under a temporary name and renamed over it
// only when complete. Sheet names are expected to be checked already (Workbook does).
class XlsxWriter
{
public:
    static bool Write(const QString& path, const std::vector<Workbook::SheetSource>& sheets, QString& error);
};
