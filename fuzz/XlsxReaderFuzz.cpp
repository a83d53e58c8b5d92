// Reads fuzzed .xlsx files through Workbook: the sheet names, then every sheet.
//
// An input starting with "PK" is taken as the whole file, which exercises the archive checks
// (sizes, ratios, CRCs, truncation). Any other input is split at NUL bytes into the parts of
// a workbook (the first sheet, the shared strings, the styles, the workbook, its
// relationships), which are packed into a valid archive with correct CRCs, so that mutations
// reach the XML readers instead of stopping at the CRC check. Parts left out get defaults.
#include "Workbook.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const char* const kDefaultParts[] = {
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
    R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>x</t></is></c></row>)"
    R"(</sheetData></worksheet>)",
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>a</t></si></sst>)",
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs>)"
    R"(<xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)",
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
    R"(<sheet name="Sheet1" sheetId="1" r:id="rId1"/><sheet name="S2" sheetId="2" r:id="rId2"/></sheets></workbook>)",
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="a/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="a/worksheet" Target="/xl/worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId3" Type="a/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId4" Type="a/styles" Target="styles.xml"/></Relationships>)",
};
const char* const kPartNames[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                  "xl/workbook.xml", "xl/_rels/workbook.xml.rels"};

void Put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void Put32(std::string& out, unsigned long value)
{
    Put16(out, static_cast<unsigned>(value & 0xffff));
    Put16(out, static_cast<unsigned>((value >> 16) & 0xffff));
}

// A zip archive of stored (uncompressed) entries.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string out, directory;
    for (const auto& [name, data] : entries) {
        const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        const unsigned long offset = out.size();
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 0); // stored
        Put32(out, 0);
        Put32(out, crc);
        Put32(out, data.size());
        Put32(out, data.size());
        Put16(out, static_cast<unsigned>(name.size()));
        Put16(out, 0);
        out += name;
        out += data;
        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, data.size());
        Put32(directory, data.size());
        Put16(directory, static_cast<unsigned>(name.size()));
        Put32(directory, 0); // extra and comment lengths
        Put32(directory, 0); // disk, internal attributes
        Put32(directory, 0); // external attributes
        Put32(directory, offset);
        directory += name;
    }
    const unsigned long directoryOffset = out.size();
    out += directory;
    Put32(out, 0x06054b50);
    Put32(out, 0);
    Put16(out, static_cast<unsigned>(entries.size()));
    Put16(out, static_cast<unsigned>(entries.size()));
    Put32(out, directory.size());
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

std::string PackParts(std::string_view input)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (size_t i = 0; i < std::size(kPartNames); ++i) {
        std::string part = kDefaultParts[i];
        if (!input.empty() || i == 0) {
            const size_t end = std::min(input.find('\0'), input.size());
            part.assign(input.substr(0, end));
            input.remove_prefix(std::min(end + 1, input.size()));
        }
        entries.emplace_back(kPartNames[i], std::move(part));
    }
    return StoredZip(entries);
}

const QString& TemporaryPath()
{
    static const QString path = [] {
        const QString file = QDir::temp().filePath(QStringLiteral("lumora-xlsx-fuzz-%1.xlsx").arg(getpid()));
        std::atexit([] { QFile::remove(TemporaryPath()); });
        return file;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string file = input.substr(0, 2) == "PK" ? std::string(input) : PackParts(input);
    {
        QFile out(TemporaryPath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(file.data(), static_cast<qint64>(file.size()));
    }
    QStringList names;
    QString error;
    if (Workbook::SheetNames(TemporaryPath(), names, error)) {
        for (const QString& name : names) {
            Workbook::Sheet sheet;
            Workbook::ReadSheet(TemporaryPath(), name, sheet, error);
        }
    }
    return 0;
}
