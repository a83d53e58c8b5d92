// Reading and writing a 100,000-row, 14-column student register as .xlsx, each against its
// anchor in the same run:
// - reading: our reader against orcus loading the same file into its document model (which,
//   unlike ours, drops inline-string cells, so it does less for the constant-memory file);
//   once for the file our writer makes (inline strings) and once for one with a shared string
//   table, as Excel and most producers write;
// - writing: Workbook::WriteWorkbook against libxlsxwriter's constant_memory mode writing the
//   same cells bare from ready UTF-8 and doubles;
// - the peak memory of writing 10,000 and 100,000 rows (VmHWM, reset through clear_refs before
//   the write, less the resident size before it), for both.
#include "RecordKinds.h"
#include "Workbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <xlsxwriter.h>

#include <fstream>
#include <string>
#include <vector>

// The anchor needs orcus's spreadsheet model, which only the benchmark links.
#if __has_include(<orcus/orcus_xlsx.hpp>) && __has_include(<orcus/spreadsheet/document.hpp>)
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
// Defined only when both orcus headers are found; every orcus benchmark below is compiled only
// under it.
#define LUMORA_BENCH_ORCUS_MODEL 1
#endif

namespace {

using Workbook::Cell;
using Workbook::Row;

// Every full-size file and run uses this many data rows, and ReadOurs skips the run when a sheet
// comes back with any other count.
constexpr int kRows = 100000;
constexpr int kColumns = 14;

// Built on first call and kept until the program exits, so every file written here outlives the
// benchmarks that read it.
QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// The register's values, in QString for our writer and in UTF-8 for the bare one, so that
// producing a row costs both writers about the same.
struct Values
{
    // Column names taken from the student record kind; the UTF-8 copy below keeps the same order
    // for libxlsxwriter.
    QStringList header;
    std::vector<std::string> headerUtf8;
    std::vector<QString> names, addresses, phones, hobbies, duties;
    // Each UTF-8 vector is converted element by element from its QString vector, so index k names
    // the same text in both.
    std::vector<std::string> namesUtf8, addressesUtf8, phonesUtf8, hobbiesUtf8, dutiesUtf8;
    // Fixed values, with the same texts repeated in the static UTF-8 strings in WriteBare so that
    // both writers emit identical cells.
    QString male = QStringLiteral("男"), female = QStringLiteral("女"), han = QStringLiteral("汉族"),
            dayStudent = QStringLiteral("走读生"), boarder = QStringLiteral("住校生"), yes = QStringLiteral("是"),
            no = QStringLiteral("否"), member = QStringLiteral("团员"), masses = QStringLiteral("群众"),
            none = QStringLiteral("无");

    Values()
    {
        header = FindRecordKind(QStringLiteral("学生信息"))->ColumnNames();
        const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
        const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超霞平刚浩然欣怡子涵");
        const QStringList cities = {QStringLiteral("保定市莲池区"), QStringLiteral("石家庄市长安区"),
                                    QStringLiteral("唐山市路北区"), QStringLiteral("邯郸市丛台区")};
        const QStringList roads = {QStringLiteral("东风中路"), QStringLiteral("建设北大街"), QStringLiteral("中山西路"),
                                   QStringLiteral("朝阳南大街"), QStringLiteral("裕华东路")};
        // 2000 names, addresses and phones. A name is surname i % 20 plus two of the 26 given
        // characters: i = 0 takes given[0] and given[5], i = 1 takes given[7] and given[18].
        for (int i = 0; i < 2000; ++i) {
            names.push_back(QString(surnames[i % surnames.size()]) + given[(i * 7) % given.size()]
                            + given[(i * 13 + 5) % given.size()]);
            addresses.push_back(QStringLiteral("河北省%1%2%3号院%4单元%5室")
                                    .arg(cities[i % cities.size()], roads[(i / 4) % roads.size()])
                                    .arg(i % 400 + 1)
                                    .arg(i % 6 + 1)
                                    .arg(101 + i % 1500));
            // Phone i is "13" followed by 800000000 + 4999 * i, so the 2000 numbers are all
            // distinct and all have eleven digits (i = 1999 gives 13809993001).
            phones.push_back(QStringLiteral("13%1").arg(800000000 + i * 4999LL));
        }
        // 1400 consecutive days from 2006-01-01, indexed like BirthSerial so that both writers
        // give row i the same birth date.
        for (int i = 0; i < 1400; ++i)
            births.push_back(QDateTime(QDate(2006, 1, 1).addDays(i), QTime(0, 0)));
        for (const char* hobby : {"篮球", "足球、长跑", "绘画", "书法、围棋", "钢琴", "阅读", "编程", "舞蹈"})
            hobbies.push_back(QString::fromUtf8(hobby));
        for (const char* duty : {"无", "班长", "学习委员", "体育委员", "文艺委员", "小组长"})
            duties.push_back(QString::fromUtf8(duty));
        // QString::toStdString converts to UTF-8, which libxlsxwriter takes as it is.
        auto utf8 = [](const std::vector<QString>& from, std::vector<std::string>& to) {
            for (const QString& text : from)
                to.push_back(text.toStdString());
        };
        utf8(names, namesUtf8);
        utf8(addresses, addressesUtf8);
        utf8(phones, phonesUtf8);
        utf8(hobbies, hobbiesUtf8);
        utf8(duties, dutiesUtf8);
        for (const QString& column : header)
            headerUtf8.push_back(column.toStdString());
    }

    // Built once in the constructor; FillRow only picks one by index, so no QDateTime is built per
    // row.
    std::vector<QDateTime> births; // made once: building a local QDateTime looks up the time zone
    // Spreadsheet day serial of birth i, cycling through the same 1400 days as births: i = 1400
    // wraps back to 38718.
    static double BirthSerial(int i) { return 38718.0 + i % 1400; } // 2006-01-01 onwards

    // Row is reused across calls: resize keeps it at kColumns and every cell is assigned, so
    // nothing from the previous row survives.
    void FillRow(int i, Row& row) const
    {
        const size_t k = static_cast<size_t>(i);
        row.resize(kColumns);
        row[0] = Cell::FromInteger(1 + i / 50);
        row[1] = Cell::FromText(names[k % names.size()]);
        row[2] = Cell::FromInteger(20240000 + i);
        row[3] = Cell::FromText(i % 2 ? male : female);
        row[4] = Cell::FromDate(births[k % births.size()]);
        row[5] = Cell::FromText(none);
        row[6] = Cell::FromText(han);
        row[7] = Cell::FromText(i % 3 ? dayStudent : boarder);
        row[8] = Cell::FromText(i % 3 ? no : yes);
        row[9] = Cell::FromText(duties[k % duties.size()]);
        row[10] = Cell::FromText(hobbies[k % hobbies.size()]);
        row[11] = Cell::FromText(i % 4 ? masses : member);
        row[12] = Cell::FromText(phones[k % phones.size()]);
        // The address index is multiplied by 31 so that addresses do not line up with names: row 1
        // takes address 31.
        row[13] = Cell::FromText(addresses[(k * 31) % addresses.size()]);
    }
};

// First call builds the pools; the benchmarks call it before their loops so that building them is
// not timed.
const Values& TheValues()
{
    static const Values values;
    return values;
}

// Streams rows through a callback that hands out rows 0 to rows − 1 and then returns false to end
// the sheet; next is captured by reference, so the callback is only valid during this call.
bool WriteOurs(const QString& path, int rows, QString& error)
{
    const Values& values = TheValues();
    int next = 0;
    return Workbook::WriteWorkbook(path,
                                   {{QStringLiteral("Sheet1"), values.header,
                                     [&](Row& row) {
                                         if (next >= rows)
                                             return false;
                                         values.FillRow(next++, row);
                                         return true;
                                     }}},
                                   error);
}

// The same cells straight into libxlsxwriter: what our writer adds is measured against this.
bool WriteBare(const std::string& path, int rows, bool constantMemory)
{
    const Values& v = TheValues();
    lxw_workbook_options options {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    // A null workbook means the file could not be created; reporting false lets callers skip.
    if (!workbook)
        return false;
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet1");
    // Header goes in row 0, so data row i lands in spreadsheet row i + 1, as in our writer.
    for (lxw_col_t c = 0; c < kColumns; ++c)
        worksheet_write_string(sheet, 0, c, v.headerUtf8[c].c_str(), nullptr);
    // Static so the strings are built once, not on every write.
    static const std::string male = "男", female = "女", none = "无", han = "汉族", dayStudent = "走读生",
                             boarder = "住校生", yes = "是", no = "否", member = "团员", masses = "群众";
    for (int i = 0; i < rows; ++i) {
        const size_t k = static_cast<size_t>(i);
        const lxw_row_t r = static_cast<lxw_row_t>(i + 1);
        worksheet_write_number(sheet, r, 0, 1 + i / 50, nullptr);
        worksheet_write_string(sheet, r, 1, v.namesUtf8[k % v.names.size()].c_str(), nullptr);
        worksheet_write_number(sheet, r, 2, 20240000 + i, nullptr);
        worksheet_write_string(sheet, r, 3, (i % 2 ? male : female).c_str(), nullptr);
        // Dates are numbers carrying the yyyy-mm-dd format, the bare equivalent of Cell::FromDate.
        worksheet_write_number(sheet, r, 4, Values::BirthSerial(i), date);
        worksheet_write_string(sheet, r, 5, none.c_str(), nullptr);
        worksheet_write_string(sheet, r, 6, han.c_str(), nullptr);
        worksheet_write_string(sheet, r, 7, (i % 3 ? dayStudent : boarder).c_str(), nullptr);
        worksheet_write_string(sheet, r, 8, (i % 3 ? no : yes).c_str(), nullptr);
        worksheet_write_string(sheet, r, 9, v.dutiesUtf8[k % v.duties.size()].c_str(), nullptr);
        worksheet_write_string(sheet, r, 10, v.hobbiesUtf8[k % v.hobbies.size()].c_str(), nullptr);
        worksheet_write_string(sheet, r, 11, (i % 4 ? masses : member).c_str(), nullptr);
        worksheet_write_string(sheet, r, 12, v.phonesUtf8[k % v.phones.size()].c_str(), nullptr);
        worksheet_write_string(sheet, r, 13, v.addressesUtf8[(k * 31) % v.addresses.size()].c_str(), nullptr);
    }
    // Closing is what writes and packages the file, so its result is the write's result.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// The register as our writer makes it (inline strings), generated once.
const QString& InlineFile()
{
    // The static lambda runs once; on failure it stores an empty path, which ReadOurs and
    // ReadOrcus turn into a skipped benchmark.
    static const QString path = [] {
        const QString file = Folder().filePath(QStringLiteral("inline.xlsx"));
        QString error;
        return WriteOurs(file, kRows, error) ? file : QString();
    }();
    return path;
}

// The same register with a shared string table, as Excel writes it.
const QString& SharedFile()
{
    static const QString path = [] {
        const QString file = Folder().filePath(QStringLiteral("shared.xlsx"));
        // Written with the shared string table, unlike InlineFile, so both readers are also
        // measured on the layout other producers use.
        return WriteBare(file.toStdString(), kRows, false) ? file : QString();
    }();
    return path;
}

void ReadOurs(benchmark::State& state, const QString& path)
{
    if (path.isEmpty()) {
        state.SkipWithError("the workbook could not be generated");
        return;
    }
    for (auto _ : state) {
        Workbook::Sheet sheet;
        QString error;
        // A wrong row count also fails the run, so a reader that silently drops rows cannot report
        // a faster time.
        if (!Workbook::ReadSheet(path, QStringLiteral("Sheet1"), sheet, error) || sheet.rows.size() != kRows) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(sheet);
    }
    // Reports rows per second over all iterations.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_XlsxReadOurs_InlineStrings(benchmark::State& state)
{
    ReadOurs(state, InlineFile());
}
BENCHMARK(BM_XlsxReadOurs_InlineStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XlsxReadOurs_SharedStrings(benchmark::State& state)
{
    ReadOurs(state, SharedFile());
}
BENCHMARK(BM_XlsxReadOurs_SharedStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef LUMORA_BENCH_ORCUS_MODEL
void ReadOrcus(benchmark::State& state, const QString& path)
{
    if (path.isEmpty()) {
        state.SkipWithError("the workbook could not be generated");
        return;
    }
    const std::string file = QFile::encodeName(path).toStdString();
    for (auto _ : state) {
        // The document is sized to the full spreadsheet grid of 1048576 rows by 16384 columns so
        // that no cell of the file falls outside it.
        orcus::spreadsheet::document document({1048576, 16384});
        orcus::spreadsheet::import_factory factory(document);
        orcus::orcus_xlsx loader(&factory);
        // Loading fills the document model; the document is then kept alive through DoNotOptimize
        // so the load is not discarded.
        loader.read_file(file);
        benchmark::DoNotOptimize(document);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_XlsxReadAnchorOrcusDocument_InlineStrings(benchmark::State& state)
{
    ReadOrcus(state, InlineFile());
}
BENCHMARK(BM_XlsxReadAnchorOrcusDocument_InlineStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XlsxReadAnchorOrcusDocument_SharedStrings(benchmark::State& state)
{
    ReadOrcus(state, SharedFile());
}
BENCHMARK(BM_XlsxReadAnchorOrcusDocument_SharedStrings)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

void BM_XlsxWriteOurs(benchmark::State& state)
{
    // Every iteration overwrites the same file.
    const QString path = Folder().filePath(QStringLiteral("written.xlsx"));
    // Builds the shared values before timing starts.
    TheValues();
    for (auto _ : state) {
        QString error;
        if (!WriteOurs(path, kRows, error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_XlsxWriteOurs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_XlsxWriteAnchorLibxlsxwriterConstantMemory(benchmark::State& state)
{
    const std::string path = QFile::encodeName(Folder().filePath(QStringLiteral("bare.xlsx"))).toStdString();
    TheValues();
    for (auto _ : state) {
        if (!WriteBare(path, kRows, true)) {
            state.SkipWithError("libxlsxwriter failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_XlsxWriteAnchorLibxlsxwriterConstantMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Returns the field's value in MiB, or −1 when the field is missing; stod stops at the " kB" unit
// after the number.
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

// The peak resident size during one write, above the resident size before it. Writing "5" to
// clear_refs resets the peak to the current size, so earlier benchmarks do not count.
template <typename Write> void PeakMemory(benchmark::State& state, Write write)
{
    TheValues();
    for (auto _ : state) {
        // Returns freed heap to the system first, so that memory left over from earlier benchmarks
        // does not lower the growth measured.
        malloc_trim(0);
        {
            // Scoped so the stream is closed, and the reset done, before the resident size is
            // read.
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        // Read after the reset, so the peak starts at this value and growth measures only what the
        // write adds.
        const double before = StatusMiB("VmRSS");
        // The benchmark's argument is the number of rows to write.
        if (!write(static_cast<int>(state.range(0)))) {
            state.SkipWithError("the write failed");
            return;
        }
        state.counters["peak_MiB"] = StatusMiB("VmHWM");
        // VmHWM is read a second time here; it can only have risen since the line above, so growth
        // is measured against the later peak.
        state.counters["growth_MiB"] = StatusMiB("VmHWM") - before;
    }
}

void BM_XlsxWriteOurs_PeakMemory(benchmark::State& state)
{
    PeakMemory(state, [](int rows) {
        QString error;
        return WriteOurs(Folder().filePath(QStringLiteral("memory.xlsx")), rows, error);
    });
}
// One write per row count is enough, since the peak does not average across iterations.
BENCHMARK(BM_XlsxWriteOurs_PeakMemory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XlsxWriteAnchorLibxlsxwriterConstantMemory_PeakMemory(benchmark::State& state)
{
    PeakMemory(state, [](int rows) {
        return WriteBare(QFile::encodeName(Folder().filePath(QStringLiteral("memory-bare.xlsx"))).toStdString(), rows,
                         true);
    });
}
// Same row counts as ours, so the two growth figures compare directly at 10,000 and 100,000 rows.
BENCHMARK(BM_XlsxWriteAnchorLibxlsxwriterConstantMemory_PeakMemory)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
