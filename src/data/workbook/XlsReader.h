#pragma once

#include "Workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// Reads Excel 97-2003 workbooks from their BIFF8 records (the "Workbook" stream of the OLE2
// container, or a "Book" stream that holds BIFF8). Cells become typed values: a number whose cell format shows a date
// or a time (a built-in date or time format, or a format code with y, m, d, h or s outside quotes and brackets) is a
// Date (serial days in the 1900 or 1904 date system; a time alone falls on 1899-12-30); other integral numbers are
// Integer, the rest Number; texts are Text, an empty text is Empty. TRUE and FALSE read as Integer 1 and 0. A formula
// cell reads as its cached result; a formula whose result is an error value, or that has no result saved, is an error
// naming the cell, as is an error value typed into a cell.
class XlsReader
{
public:
    XlsReader();
    ~XlsReader();
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    // Opens and indexes the workbook (globals, sheet list, shared strings, formats); false +
    // error on failure.
    bool Open(const QString& path, QString& error);
    // The same for a file's bytes held in memory; fileName stands for the file in messages.
    bool OpenBytes(const QByteArray& bytes, const QString& fileName, QString& error);
    // The bare Workbook stream (BIFF8 records) without its container, for tests and fuzzing
    // that build records by hand.
    bool OpenWorkbookStream(const QByteArray& stream, const QString& fileName, QString& error);

    // The worksheets in the workbook's order, hidden ones included; chart and macro sheets
    // hold no table and are left out.
    QStringList SheetNames() const;

    // Reads one sheet: first row -> header (as text), the rest -> typed rows (Workbook::Row).
    bool ReadSheet(const QString& sheetName, Workbook::Sheet& sheet, QString& error,
                   const Workbook::ReadProgress& progress = {});

    // What a file holds, by its container and its first record, for a message that says what is
    // wrong whatever the file's name promised.
    enum class Content
    {
        Workbook97, // BIFF8, which this reader reads
        TooOld, // Excel 2.x to 5.0/95
        Encrypted,
        OtherDocument, // an OLE2 container without a workbook
        Damaged, // an OLE2 container that does not open
        Unknown, // no OLE2 container and no old workbook
    };
    static Content Inspect(const QString& path);
    // The refusal of an Excel 2.x to 5.0/95 file.
    static QString TooOldReason();

private:
    struct SheetEntry
    {
        QString name;
        uint32_t offset = 0;
    };
    struct Source; // the container and the window on its Workbook stream

    void Reset(const QString& fileName);
    bool OpenContainer(QString& error);
    bool ReadGlobals(QString& error);
    QString Failure(const QString& reason) const;

    QString m_fileName;
    std::unique_ptr<Source> m_source;
    std::vector<SheetEntry> m_sheets;
    std::vector<QString> m_sharedStrings;
    std::vector<bool> m_dateXf; // by cell format (XF) index
    bool m_1904 = false;
};
