// Writing and reading a 60,000-row student register as .xls, each against its anchor in the
// same run: writing against libxlsxwriter's constant_memory mode writing the same cells bare
// (as .xlsx), reading against python3-xlrd touching every cell (a subprocess; its import time
// is measured separately and taken off).
#include "RecordKinds.h"
#include "Workbook.h"
#include "XlsReader.h"
#include "XlsWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Workbook::Cell;
using Workbook::Row;

constexpr int kRows = 60000;

QTemporaryDir& BenchDir()
{
    static QTemporaryDir dir;
    return dir;
}

QStringList StudentHeader()
{
    return FindRecordKind(QStringLiteral("学生信息"))->ColumnNames();
}

// Value pools, built once, so that generating a row costs little beside the writer.
struct Pools
{
    std::vector<QString> surnames, given, nations, duties, hobbies;
    QString male = QStringLiteral("男"), female = QStringLiteral("女"), boarding = QStringLiteral("是"),
            day = QStringLiteral("否"), regular = QStringLiteral("普通"), transfer = QStringLiteral("借读"),
            member = QStringLiteral("共青团员"), none = QStringLiteral("群众");

    Pools()
    {
        for (const char* s : {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡"})
            surnames.push_back(QString::fromUtf8(s));
        for (const char* s : {"伟", "芳", "娜", "敏", "静",   "丽", "强", "磊", "军",   "洋",   "勇",   "艳",  "杰",
                              "娟", "涛", "明", "超", "秀英", "霞", "平", "刚", "桂英", "子涵", "浩然", "欣怡"})
            given.push_back(QString::fromUtf8(s));
        for (const char* s : {"汉族", "回族", "满族", "壮族", "苗族"})
            nations.push_back(QString::fromUtf8(s));
        for (const char* s : {"", "班长", "学习委员", "体育委员", "文艺委员", "小组长"})
            duties.push_back(QString::fromUtf8(s));
        for (const char* s : {"篮球", "足球", "绘画", "书法", "钢琴", "阅读", "编程", "舞蹈", "围棋", "长跑"})
            hobbies.push_back(QString::fromUtf8(s));
    }
};

const Pools& ThePools()
{
    static const Pools pools;
    return pools;
}

Cell Text(const QString& text)
{
    Cell cell;
    cell.type = Cell::Text;
    cell.text = text;
    return cell;
}

Cell Integer(qint64 value)
{
    Cell cell;
    cell.type = Cell::Integer;
    cell.integer = value;
    return cell;
}

Cell Date(const QDate& value)
{
    Cell cell;
    cell.type = Cell::Date;
    cell.date = QDateTime(value, QTime(0, 0));
    return cell;
}

// Row i of the register. With uniqueTexts, phone and address differ on every row (so the
// shared string table grows with the rows, as in real registers); without, they repeat.
void StudentRow(int i, bool uniqueTexts, Row& row)
{
    const Pools& p = ThePools();
    const int key = uniqueTexts ? i : i % 500;
    row.resize(14);
    row[0] = Integer(1 + i / 50);
    row[1] = Text(p.surnames[size_t(i) % p.surnames.size()] + p.given[size_t(i * 7) % p.given.size()]);
    row[2] = Integer(20240000 + i);
    row[3] = Text(i % 2 ? p.male : p.female);
    row[4] = Date(QDate(2008, 1, 1).addDays(i % 1500));
    row[5] = i % 10 ? Cell() : Text(p.surnames[size_t(i) % 15] + QStringLiteral("小") + p.given[size_t(i) % 25]);
    row[6] = Text(p.nations[size_t(i) % p.nations.size()]);
    row[7] = Text(i % 20 ? p.regular : p.transfer);
    row[8] = Text(i % 3 ? p.day : p.boarding);
    row[9] = p.duties[size_t(i) % p.duties.size()].isEmpty() ? Cell() : Text(p.duties[size_t(i) % p.duties.size()]);
    row[10] = Text(p.hobbies[size_t(i) % p.hobbies.size()]);
    row[11] = Text(i % 4 ? p.member : p.none);
    row[12] = Text(QStringLiteral("138%1").arg(10000000 + key));
    row[13] = Text(QStringLiteral("浙江省杭州市西湖区文三路%1号").arg(key));
}

Workbook::SheetSource StudentSource(int rows, bool uniqueTexts)
{
    auto next = std::make_shared<int>(0);
    return {QStringLiteral("学生信息"), StudentHeader(), [next, rows, uniqueTexts](Row& row) {
                if (*next >= rows)
                    return false;
                StudentRow((*next)++, uniqueTexts, row);
                return true;
            }};
}

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

// Starts a new peak (VmHWM) at the current resident size.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_XlsWrite_Ours(benchmark::State& state)
{
    const QString path = BenchDir().filePath(QStringLiteral("write.xls"));
    for (auto _ : state) {
        QString error;
        if (!XlsWriter::Write(path, {StudentSource(kRows, true)}, error))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["cells"] = benchmark::Counter(double(kRows) * 14, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MiB"] = double(QFile(path).size()) / (1 << 20);
}
BENCHMARK(BM_XlsWrite_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the same cells, generated the same way, written by libxlsxwriter with
// constant_memory (texts as UTF-8, dates as numbers with a date format).
void BM_XlsxWrite_LibxlsxwriterConstantMemory(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(BenchDir().filePath(QStringLiteral("anchor.xlsx")));
    const QStringList header = StudentHeader();
    for (auto _ : state) {
        lxw_workbook_options options {};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "学生信息");
        lxw_format* dateFormat = workbook_add_format(book);
        format_set_num_format(dateFormat, "yyyy-mm-dd");
        for (int c = 0; c < header.size(); ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), header[c].toUtf8().constData(), nullptr);
        Row row;
        for (int i = 0; i < kRows; ++i) {
            StudentRow(i, true, row);
            const auto r = lxw_row_t(i + 1);
            for (size_t c = 0; c < row.size(); ++c) {
                const Cell& cell = row[c];
                switch (cell.type) {
                case Cell::Text:
                    worksheet_write_string(sheet, r, lxw_col_t(c), cell.text.toUtf8().constData(), nullptr);
                    break;
                case Cell::Integer:
                    worksheet_write_number(sheet, r, lxw_col_t(c), double(cell.integer), nullptr);
                    break;
                case Cell::Number:
                    worksheet_write_number(sheet, r, lxw_col_t(c), cell.number, nullptr);
                    break;
                case Cell::Date:
                    worksheet_write_number(sheet, r, lxw_col_t(c), double(QDate(1899, 12, 30).daysTo(cell.date.date())),
                                           dateFormat);
                    break;
                case Cell::Empty:
                    break;
                }
            }
        }
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("libxlsxwriter failed");
    }
    state.counters["cells"] = benchmark::Counter(double(kRows) * 14, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_XlsxWrite_LibxlsxwriterConstantMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak memory of writing, above what the process held before: it must not grow with the
// rows beyond the shared string table (args: rows, whether phone and address are unique).
void BM_XlsWritePeakMemory(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const bool unique = state.range(1) != 0;
    const QString path = BenchDir().filePath(QStringLiteral("memory.xls"));
    long before = 0, peak = 0;
    for (auto _ : state) {
        malloc_trim(0);
        before = StatusKiB("VmRSS");
        ResetPeakMemory();
        QString error;
        if (!XlsWriter::Write(path, {StudentSource(rows, unique)}, error))
            state.SkipWithError(error.toStdString().c_str());
        peak = StatusKiB("VmHWM");
    }
    state.counters["peak_above_start_MiB"] = double(peak - before) / 1024;
}
BENCHMARK(BM_XlsWritePeakMemory)
    ->Args({10000, 1})
    ->Args({60000, 1})
    ->Args({10000, 0})
    ->Args({60000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

const QString& ReadFixture()
{
    static const QString path = [] {
        const QString file = BenchDir().filePath(QStringLiteral("read.xls"));
        QString error;
        if (!XlsWriter::Write(file, {StudentSource(kRows, true)}, error))
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return file;
    }();
    return path;
}

void BM_XlsRead_Ours(benchmark::State& state)
{
    const QString& path = ReadFixture();
    size_t cells = 0;
    for (auto _ : state) {
        // Hand freed memory back first, so that every run pays for fresh memory as the first
        // read in a program does (on this machine class that is most of the cost).
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        XlsReader reader;
        Workbook::Sheet sheet;
        QString error;
        if (!reader.Open(path, error) || !reader.ReadSheet(QStringLiteral("学生信息"), sheet, error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        cells = 0;
        for (const Row& row : sheet.rows)
            cells += row.size();
        benchmark::DoNotOptimize(sheet);
    }
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_XlsRead_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

double RunSeconds(const QString& program, const QString& path, QString& failure)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), program, path});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        failure = QString::fromUtf8(process.readAllStandardError());
    return double(timer.nsecsElapsed()) / 1e9;
}

// The anchor: xlrd opening the same file and touching every cell's value. The reported time
// is the full run less the run that only imports xlrd.
void BM_XlsRead_Xlrd(benchmark::State& state)
{
    const QString& path = ReadFixture();
    const QString importOnly = QStringLiteral("import xlrd");
    const QString full = QStringLiteral("import sys, xlrd\n"
                                        "book = xlrd.open_workbook(sys.argv[1])\n"
                                        "n = 0\n"
                                        "for sheet in book.sheets():\n"
                                        "    for r in range(sheet.nrows):\n"
                                        "        for c in range(sheet.ncols):\n"
                                        "            sheet.cell_value(r, c)\n"
                                        "            n += 1\n");
    double fullSeconds = 0, importSeconds = 0;
    for (auto _ : state) {
        QString failure;
        importSeconds = RunSeconds(importOnly, path, failure);
        fullSeconds = RunSeconds(full, path, failure);
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            break;
        }
        state.SetIterationTime(fullSeconds - importSeconds);
    }
    state.counters["full_run_s"] = fullSeconds;
    state.counters["import_only_s"] = importSeconds;
}
BENCHMARK(BM_XlsRead_Xlrd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace
