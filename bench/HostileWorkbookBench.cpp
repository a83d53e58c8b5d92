// Small workbooks made to unfold into far more than any real one holds, as a teacher might be
// sent one: each is refused, and the benchmark shows how long that takes and the peak memory
// (VmHWM, reset through clear_refs before the read, and its growth over the resident size
// before it), with the CPU time of all the process's threads. Each must be refused within 2 s
// and 200 MB.
//
// The .xlsx shapes: one row of 16,384 cells and then a million one-cell rows (imported as a
// record kind, which refuses its header), nesting ten million elements deep, a hundred million
// empty shared strings, a million rows of sixteen empty cells, a hundred million cell formats,
// ten million sheets. The .xls shape: rows of one cell each in the last column, which a reader
// that makes rows as wide as their last cell turns into 256 cells a row.

#include "Biff8.h"
#include "DbConnection.h"
#include "FileServices.h"
#include "RecordExchange.h"
#include "RecordKinds.h"
#include "RequireDone.h"
#include "Workbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <malloc.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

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

// A part's XML handed out a piece at a time: write(piece) is called until the generator ends.
using Generator = std::function<void(const std::function<void(std::string_view)>& write)>;

// A zip archive of deflated entries, each deflated as its generator produces it, so that no
// part is ever whole in memory.
bool WriteZip(const QString& path, const std::vector<std::pair<std::string, Generator>>& entries)
{
    std::string out, directory;
    for (const auto& [name, generate] : entries) {
        z_stream stream {};
        deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        std::string compressed;
        uLong crc = crc32(0, Z_NULL, 0);
        unsigned long size = 0;
        char buffer[1 << 16];
        auto feed = [&](std::string_view piece, int flush) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
            stream.avail_in = static_cast<uInt>(piece.size());
            do {
                stream.next_out = reinterpret_cast<Bytef*>(buffer);
                stream.avail_out = sizeof buffer;
                deflate(&stream, flush);
                compressed.append(buffer, sizeof buffer - stream.avail_out);
            } while (stream.avail_out == 0);
        };
        generate([&](std::string_view piece) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
            size += piece.size();
            feed(piece, Z_NO_FLUSH);
        });
        feed({}, Z_FINISH);
        deflateEnd(&stream);
        const unsigned long offset = out.size();
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 8);
        Put32(out, 0);
        Put32(out, crc);
        Put32(out, compressed.size());
        Put32(out, size);
        Put16(out, static_cast<unsigned>(name.size()));
        Put16(out, 0);
        out += name;
        out += compressed;
        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, 8);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, compressed.size());
        Put32(directory, size);
        Put16(directory, static_cast<unsigned>(name.size()));
        Put32(directory, 0);
        Put32(directory, 0);
        Put32(directory, 0);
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
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(out.data(), static_cast<qint64>(out.size())) == qint64(out.size());
}

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

Generator Text(std::string text)
{
    return [text](const auto& write) { write(text); };
}

// Writes piece count times, in runs, so that the generator's own calls cost little.
void Repeat(const std::function<void(std::string_view)>& write, std::string_view piece, quint64 count)
{
    std::string run;
    for (int i = 0; i < 4096; ++i)
        run += piece;
    for (; count >= 4096; count -= 4096)
        write(run);
    for (; count > 0; --count)
        write(piece);
}

// A workbook of one sheet, Sheet1, with the parts given; the others are plain.
QString Workbook(const QString& name, Generator sheet, Generator shared = {}, Generator styles = {},
                 Generator sheets = {})
{
    const QString path = Folder().filePath(name);
    const std::string main = kMain;
    std::vector<std::pair<std::string, Generator>> parts;
    parts.emplace_back("_rels/.rels",
                       Text("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/>"
                            "</Relationships>"));
    parts.emplace_back("xl/workbook.xml", [main, sheets](const auto& write) {
        write("<workbook xmlns=\"" + main
              + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>");
        if (sheets)
            sheets(write);
        write("</sheets></workbook>");
    });
    parts.emplace_back("xl/_rels/workbook.xml.rels",
                       Text("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                            "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                            "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>"));
    parts.emplace_back("xl/worksheets/sheet1.xml", [main, sheet](const auto& write) {
        write("<worksheet xmlns=\"" + main + "\"><sheetData>");
        sheet(write);
        write("</sheetData></worksheet>");
    });
    parts.emplace_back("xl/sharedStrings.xml", [main, shared](const auto& write) {
        write("<sst xmlns=\"" + main + "\">");
        if (shared)
            shared(write);
        write("</sst>");
    });
    parts.emplace_back("xl/styles.xml", [main, styles](const auto& write) {
        write("<styleSheet xmlns=\"" + main + "\"><cellXfs><xf/><xf numFmtId=\"14\"/>");
        if (styles)
            styles(write);
        write("</cellXfs></styleSheet>");
    });
    return WriteZip(path, parts) ? path : QString();
}

const std::string kFirstRow = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row>";

QString WideThenLong()
{
    static const QString path = Workbook(QStringLiteral("wide-then-long.xlsx"), [](const auto& write) {
        write("<row r=\"1\">");
        Repeat(write, "<c><v>1</v></c>", 16384);
        write("</row>");
        Repeat(write, "<row><c><v>1</v></c></row>", 1048575);
    });
    return path;
}

QString Deep()
{
    static const QString path = Workbook(QStringLiteral("deep.xlsx"), [](const auto& write) {
        write(kFirstRow + "<row r=\"2\">");
        Repeat(write, "<a>", 10000000);
        Repeat(write, "</a>", 10000000);
        write("</row>");
    });
    return path;
}

QString EmptySharedStrings()
{
    static const QString path = Workbook(
        QStringLiteral("shared-strings.xlsx"), [](const auto& write) { write(kFirstRow); },
        [](const auto& write) { Repeat(write, "<si/>", 100000000); });
    return path;
}

QString EmptyCells()
{
    static const QString path = Workbook(QStringLiteral("cells.xlsx"), [](const auto& write) {
        write(kFirstRow);
        std::string row = "<row>";
        for (int c = 0; c < 16; ++c)
            row += "<c/>";
        row += "</row>";
        Repeat(write, row, 1048575);
    });
    return path;
}

QString CellFormats()
{
    static const QString path = Workbook(
        QStringLiteral("formats.xlsx"), [](const auto& write) { write(kFirstRow); }, {},
        [](const auto& write) { Repeat(write, "<xf/>", 100000000); });
    return path;
}

QString ManySheets()
{
    static const QString path = Workbook(
        QStringLiteral("sheets.xlsx"), [](const auto& write) { write(kFirstRow); }, {}, {},
        [](const auto& write) { Repeat(write, "<sheet name=\"s\" sheetId=\"2\" r:id=\"rId9\"/>", 10000000); });
    return path;
}

// An .xls whose sheet has 65,535 rows of one number each, in column 256.
QString LastColumnRows()
{
    static const QString path = [] {
        namespace Rec = Biff8::Record;
        std::string stream;
        auto record = [&](uint16_t type, const std::string& data) {
            Put16(stream, type);
            Put16(stream, static_cast<unsigned>(data.size()));
            stream += data;
        };
        auto bof = [&](uint16_t kind) {
            std::string data;
            Put16(data, Biff8::kVersionBiff8);
            Put16(data, kind);
            data.append(12, '\0');
            record(Rec::Bof, data);
        };
        bof(Biff8::kSubstreamGlobals);
        const size_t boundSheet = stream.size();
        std::string entry;
        Put32(entry, 0);
        entry += '\0'; // visible
        entry += '\0'; // worksheet
        entry += '\x06';
        entry += '\0';
        entry += "Sheet1";
        record(Rec::BoundSheet, entry);
        record(Rec::Eof, {});
        const uint32_t sheetStart = static_cast<uint32_t>(stream.size());
        for (int i = 0; i < 4; ++i)
            stream[boundSheet + 4 + static_cast<size_t>(i)] = static_cast<char>((sheetStart >> (8 * i)) & 0xff);
        bof(Biff8::kSubstreamWorksheet);
        for (unsigned row = 0; row < 65535; ++row) {
            std::string rk;
            Put16(rk, row);
            Put16(rk, 255);
            Put16(rk, 15);
            Put32(rk, (1u << 2) | 2u);
            record(Rec::Rk, rk);
        }
        record(Rec::Eof, {});

        gsf_init();
        const QString file = Folder().filePath(QStringLiteral("last-column.xls"));
        GError* error = nullptr;
        GsfOutput* output = gsf_output_stdio_new(QFile::encodeName(file).constData(), &error);
        GsfOutfile* ole = gsf_outfile_msole_new(output);
        GsfOutput* book = gsf_outfile_new_child(ole, "Workbook", FALSE);
        gsf_output_write(book, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
        gsf_output_close(book);
        g_object_unref(book);
        gsf_output_close(GSF_OUTPUT(ole));
        g_object_unref(ole);
        g_object_unref(output);
        return file;
    }();
    return path;
}

double StatusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0; // the kernel reports kB
    }
    return -1;
}

// User and system time of every thread of the process: the work the refusal took, which the
// wall time shows only on a machine with nothing else to do.
double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times the refusal and records the peak memory it took; a read that succeeds is an error.
void Refuse(benchmark::State& state, const QString& path, const std::function<bool(const QString&, QString&)>& read)
{
    if (path.isEmpty()) {
        state.SkipWithError("the workbook could not be generated");
        return;
    }
    state.counters["file_KiB"] = static_cast<double>(QFile(path).size()) / 1024.0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        const double before = StatusMiB("VmRSS");
        const double cpuBefore = ProcessCpuSeconds();
        state.ResumeTiming();
        QString error;
        const bool read_ok = read(path, error);
        state.PauseTiming();
        state.counters["process_cpu_s"] = ProcessCpuSeconds() - cpuBefore;
        state.counters["peak_MiB"] = StatusMiB("VmHWM");
        state.counters["growth_MiB"] = StatusMiB("VmHWM") - before;
        if (read_ok) {
            state.SkipWithError("the workbook was not refused");
            return;
        }
        state.SetLabel(error.left(60).toStdString());
        state.ResumeTiming();
    }
}

bool ReadSheet1(const QString& path, QString& error)
{
    Workbook::Sheet sheet;
    return Workbook::ReadSheet(path, QStringLiteral("Sheet1"), sheet, error);
}

// The import a teacher's 导入 runs, into an empty attendance table.
bool ImportAttendance(const QString& path, QString& error)
{
    const RecordKind& kind = *FindRecordKind(QStringLiteral("考勤管理"));
    const QString database = Folder().filePath(QStringLiteral("default.mdb"));
    if (!QFile::exists(database)) {
        FileServices::CreateBlankDatabase(database);
        DbConnection connection;
        RequireDone(connection.OpenDatabaseFile(database, {}, false), connection);
        RequireDone(connection.Execute(kind.CreateStatement()), connection);
    }
    const RecordExchange::Result result = RecordExchange::ImportRows(kind, database, path);
    error = result.error;
    return result.outcome == RecordExchange::Result::Done;
}

void BM_RefuseWideRowThenMillionRows(benchmark::State& state)
{
    Refuse(state, WideThenLong(), ImportAttendance);
}
BENCHMARK(BM_RefuseWideRowThenMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RefuseDeepNesting(benchmark::State& state)
{
    Refuse(state, Deep(), ReadSheet1);
}
BENCHMARK(BM_RefuseDeepNesting)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RefuseHundredMillionSharedStrings(benchmark::State& state)
{
    Refuse(state, EmptySharedStrings(), ReadSheet1);
}
BENCHMARK(BM_RefuseHundredMillionSharedStrings)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RefuseMillionRowsOfEmptyCells(benchmark::State& state)
{
    Refuse(state, EmptyCells(), ReadSheet1);
}
BENCHMARK(BM_RefuseMillionRowsOfEmptyCells)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RefuseHundredMillionCellFormats(benchmark::State& state)
{
    Refuse(state, CellFormats(), ReadSheet1);
}
BENCHMARK(BM_RefuseHundredMillionCellFormats)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RefuseTenMillionSheets(benchmark::State& state)
{
    Refuse(state, ManySheets(), ReadSheet1);
}
BENCHMARK(BM_RefuseTenMillionSheets)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RefuseXlsRowsInTheLastColumn(benchmark::State& state)
{
    Refuse(state, LastColumnRows(), ReadSheet1);
}
BENCHMARK(BM_RefuseXlsRowsInTheLastColumn)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
