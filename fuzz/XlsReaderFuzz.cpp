// Opens arbitrary bytes as an .xls workbook and reads every sheet: no crash, hang or leak,
// whatever the container or the records say. Bytes that do not begin like an OLE2 container
// are taken as a bare Workbook stream, so that mutations reach the record parser directly
// instead of mostly breaking the container.
#include "XlsReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    XlsReader reader;
    QString error;
    const bool container = bytes.startsWith("\xD0\xCF\x11\xE0");
    const QString name = QStringLiteral("fuzz.xls");
    if (!(container ? reader.OpenBytes(bytes, name, error) : reader.OpenWorkbookStream(bytes, name, error)))
        return 0;
    for (const QString& sheetName : reader.SheetNames()) {
        Workbook::Sheet sheet;
        reader.ReadSheet(sheetName, sheet, error);
    }
    return 0;
}
