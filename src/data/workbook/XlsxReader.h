#pragma once

#include "Workbook.h"
#include "XlsxPackage.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Reads Office Open XML workbooks (.xlsx), transitional and strict alike. The parts are read
// from their XML as it is inflated, never whole: every cell kind that Excel, WPS and libraries
// write is kept, and elements count by their namespace, not their prefix. Errors are Chinese
// sentences naming the file; a part holding more than WorkbookLimits allows is refused with the
// limit it met.
class XlsxReader
{
public:
    XlsxReader();
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    bool Open(const QString& path, QString& error);
    QStringList SheetNames() const;
    bool ReadSheet(const QString& sheetName, Workbook::Sheet& sheet, QString& error,
                   const Workbook::ReadProgress& progress = {});

private:
    struct SheetPart
    {
        QString name;
        std::string part; // empty when the workbook names no part for the sheet
    };

    bool OpenWorkbook(const QString& path, QString& reason);
    bool ReadSheetPart(const QString& sheetName, Workbook::Sheet& sheet, const Workbook::ReadProgress& progress,
                       QString& reason);
    bool LoadSharedStrings(QString& reason);
    bool LoadStyles(QString& reason);
    bool Fail(const QString& reason, QString& error) const;

    QString m_fileName;
    XlsxPackage m_package;
    bool m_open = false;
    std::vector<SheetPart> m_sheets;
    bool m_date1904 = false;
    std::string m_sharedStringsPart, m_stylesPart;
    bool m_sharedStringsLoaded = false, m_stylesLoaded = false;
    std::vector<QString> m_sharedStrings;
    std::vector<bool> m_dateStyles;
};
