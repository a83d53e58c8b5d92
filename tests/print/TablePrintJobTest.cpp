/*
 * Tests TablePrintJob by building jobs from a PrintTable and a RowListSource of string rows,
 * planning them and writing PDFs. The PDFs are then examined through PdfReader as page text, text
 * inside rectangles, font listings and rendered images. ColumnTexts cuts one vertical strip per
 * planned column width from each page, so a cell that wrapped into a neighbouring column, or was
 * clipped at its column's edge, goes missing from its own strip. ExpectInkWithinMargins renders
 * every page and looks for dark pixels beyond the margins. The cases cover long and wide lists,
 * over-tall rows, grouped pages, timetables, printer page ranges, cancelling and unwritable paths.
 */
#include "TablePrintJob.h"

#include "PdfCharacterMapFilter.h"
#include "PdfReader.h"
#include "RecordPrints.h"
#include "RowListSource.h"

#include <QFile>
#include <QPageRanges>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QDate kPrintDate(2015, 3, 7);
// A 12 mm margin in points: 12 / 25.4 × 72 ≈ 34.0. The strip and ink checks below take this as the
// job's margin.
constexpr qreal kMarginPoints = 12 / 25.4 * 72;

// Every column is left aligned, and the same two detail lines appear in every table built here.
PrintTable Table(const QString& title, const QStringList& captions)
{
    PrintTable table;
    table.title = title;
    table.details = {QStringLiteral("班级：全部"), QStringLiteral("学期：第一学期")};
    for (const QString& caption : captions)
        table.columns.push_back({caption, PrintAlignment::Left});
    return table;
}

// The table and rows are taken by value and moved into a job holding one table.
std::unique_ptr<TablePrintJob> Job(PrintTable table, QList<QStringList> rows)
{
    auto job = std::make_unique<TablePrintJob>(kPrintDate);
    job->AddTable(std::move(table), std::make_unique<RowListSource>(std::move(rows)));
    return job;
}

class TablePrintJobTest : public ::testing::Test
{
protected:
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    // Plans the job and writes it as a PDF; answers the PDF's reader.
    PdfReader Written(TablePrintJob& job, const QString& name = QStringLiteral("list.pdf"))
    {
        QString error;
        // Plan must come before WritePdf. EXPECT rather than ASSERT means a reader is returned
        // even when either step fails.
        EXPECT_TRUE(job.Plan(error)) << error.toStdString();
        EXPECT_EQ(job.WritePdf(PathOf(name), error), TablePrintJob::Outcome::Done) << error.toStdString();
        return PdfReader(PathOf(name));
    }

    // What the PDF shows inside each column of the first table below its header row, page after
    // page, without white space: a text cut off at its column's edge is missing from it.
    static QStringList ColumnTexts(const PdfReader& pdf, const TablePrintJob& job, const QStringList& captions)
    {
        // The table lies below the heading and its details, above the page number.
        constexpr qreal kTableTop = kMarginPoints + 36;
        // A 16-point band above the bottom margin keeps the page number out of the strips.
        constexpr qreal kTableBottom = kMarginPoints + 16;
        const QSizeF page = pdf.PageSize();
        QStringList texts;
        qreal left = kMarginPoints;
        // Widths come in device dots and are converted by × 72 / kDotsPerInch; a width of
        // kDotsPerInch dots is 72 points.
        const std::vector<qreal> widths = job.ColumnWidths(0);
        for (size_t column = 0; column < widths.size(); ++column) {
            const qreal points = widths[column] * 72 / TablePrintJob::kDotsPerInch;
            QString text;
            for (int number = 1; number <= pdf.Pages(); ++number) {
                QString part = PdfReader::Squeezed(pdf.Text(
                    number, QRectF(left + 1, kTableTop, points - 2, page.height() - kTableTop - kTableBottom)));
                const QString caption = PdfReader::Squeezed(captions[static_cast<qsizetype>(column)]);
                // The header row repeats on each page, so every strip must start with the caption.
                // The caption is cut off before the parts are joined, leaving one continuous run
                // of cells.
                EXPECT_TRUE(part.startsWith(caption)) << "no header on page " << number;
                text += part.mid(caption.size());
            }
            texts << text;
            left += points;
        }
        return texts;
    }

    // Every page rendered: nothing is drawn beyond the margins, where a column too wide for the
    // paper would run.
    void ExpectInkWithinMargins(const PdfReader& pdf, const QString& screenshot)
    {
        constexpr int kDpi = 30;
        const QList<QImage> images = pdf.Render(m_dir.path(), kDpi);
        ASSERT_EQ(images.size(), pdf.Pages());
        // At 30 dpi the margin is 34.0 × 30 / 72 ≈ 14.2, truncated to 14, minus 1 gives 13 pixels.
        const int margin = static_cast<int>(kMarginPoints * kDpi / 72) - 1; // less a pixel of smoothing
        for (qsizetype page = 0; page < images.size(); ++page) {
            const QImage image = images[page].convertToFormat(QImage::Format_Grayscale8);
            int left = image.width();
            int right = -1;
            for (int y = 0; y < image.height(); ++y) {
                const uchar* line = image.constScanLine(y);
                for (int x = 0; x < image.width(); ++x) {
                    // Any grey value below 200 counts as ink. left and right keep the outermost
                    // inked columns over all rows.
                    if (line[x] < 200) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            SCOPED_TRACE(page + 1);
            // right stays -1 only when no pixel on the page counted as ink.
            ASSERT_GE(right, 0) << "a blank page";
            EXPECT_GE(left, margin);
            EXPECT_LT(right, image.width() - margin);
        }
        // A screenshot is saved only when LUMORA_SCREENSHOT_DIR is set: the first page, rendered
        // at 72 dpi into its own temporary directory.
        const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!directory.isEmpty()) {
            QTemporaryDir large;
            EXPECT_TRUE(pdf.Render(large.path(), 72).value(0).save(directory + u'/' + screenshot));
        }
    }

    // Each of texts is found in text, in that order.
    static void ExpectInOrder(const QString& text, const QStringList& texts)
    {
        qsizetype from = 0;
        for (const QString& expected : texts) {
            // Empty cells are skipped, such as the blank former names. Setting from to at + 1
            // makes each repeated text need its own later occurrence.
            if (expected.isEmpty())
                continue;
            // The expected text is squeezed the same way as the page text, so white space never
            // decides a match.
            const qsizetype at = text.indexOf(PdfReader::Squeezed(expected), from);
            ASSERT_GE(at, 0) << "missing or out of order: " << expected.toStdString();
            from = at + 1;
        }
    }

    QTemporaryDir m_dir;
};

// A list of many rows: a page for every so many of them, each with the heading, the date, the
// header row and its number; every cell in its own column; the font embedded.
TEST_F(TablePrintJobTest, LongListRepeatsItsHeadingOnNumberedPages)
{
    const QStringList captions = {QStringLiteral("班级"), QStringLiteral("姓名"), QStringLiteral("学号"),
                                  QStringLiteral("日期"), QStringLiteral("状态"), QStringLiteral("原因")};
    QList<QStringList> rows;
    // 150 rows: classes cycle 1 to 3, dates run 2015-3-1 to 2015-3-28 unpadded, and statuses
    // alternate.
    for (int i = 0; i < 150; ++i)
        rows << QStringList {QString::number(i % 3 + 1),
                             QStringLiteral("学生%1").arg(i),
                             QString::number(20150000 + i),
                             QStringLiteral("2015-3-%1").arg(i % 28 + 1),
                             i % 2 ? QStringLiteral("病假") : QStringLiteral("事假"),
                             QStringLiteral("原因%1号").arg(i)};
    const auto job = Job(Table(QStringLiteral("考勤管理"), captions), rows);
    const PdfReader pdf = Written(*job);

    ASSERT_GT(job->PageCount(), 2);
    EXPECT_EQ(pdf.Pages(), job->PageCount());
    EXPECT_EQ(job->PageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_LT(pdf.PageSize().width(), pdf.PageSize().height());
    for (int page = 1; page <= pdf.Pages(); ++page) {
        const QString text = PdfReader::Squeezed(pdf.Text(page));
        SCOPED_TRACE(page);
        // Each page must carry the heading, both details, the unpadded print date and "第n页/共m页"
        // with the real page count.
        for (const QString& part : QStringList {QStringLiteral("考勤管理"), QStringLiteral("班级：全部"),
                                                QStringLiteral("学期：第一学期"), QStringLiteral("打印日期：2015-3-7"),
                                                QStringLiteral("第%1页/共%2页").arg(page).arg(pdf.Pages())})
            EXPECT_TRUE(text.contains(part)) << part.toStdString();
        ExpectInOrder(text, captions);
    }
    const QStringList columns = ColumnTexts(pdf, *job, captions);
    // Each column strip must hold that column's cells in row order across all pages, so no cell
    // landed in another column.
    for (int column = 0; column < captions.size(); ++column) {
        QStringList cells;
        for (const QStringList& row : rows)
            cells << row[column];
        ExpectInOrder(columns[column], cells);
    }

    const QString fonts = pdf.Fonts();
    EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansCJK"))) << fonts.toStdString();
    // The first two lines of the font listing are skipped. Each remaining line must show the words
    // yes, then yes or no, then yes, which this test reads as an embedded font.
    for (const QString& line : fonts.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))))
                << "not embedded: " << line.toStdString();
        }
    }
    // The rendered first page must be narrower than it is tall, confirming portrait.
    const QList<QImage> images = pdf.Render(m_dir.path());
    ASSERT_EQ(images.size(), pdf.Pages());
    EXPECT_LT(images[0].width(), images[0].height());
}

// Fourteen columns with long addresses, hobbies and a web address: landscape, within the paper's
// width, every long text wrapped within its own column.
TEST_F(TablePrintJobTest, WideListTurnsLandscapeAndWrapsLongTextsInTheirColumns)
{
    const QStringList captions = {QStringLiteral("班级"),     QStringLiteral("姓名"),     QStringLiteral("学号"),
                                  QStringLiteral("性别"),     QStringLiteral("出生日期"), QStringLiteral("曾用名"),
                                  QStringLiteral("民族"),     QStringLiteral("学生类型"), QStringLiteral("是否住校"),
                                  QStringLiteral("所任职务"), QStringLiteral("特长爱好"), QStringLiteral("政治面貌"),
                                  QStringLiteral("联系方式"), QStringLiteral("家庭地址")};
    QList<QStringList> rows;
    // Twelve rows with a long hobby text holding a URL and a long address; the former name column
    // is left empty.
    for (int i = 0; i < 12; ++i)
        rows << QStringList {
            QString::number(i % 2 + 1),
            QStringLiteral("欧阳%1").arg(i),
            QString::number(2015030100 + i),
            QStringLiteral("女"),
            QStringLiteral("2003-12-%1").arg(i + 10),
            QString(),
            QStringLiteral("汉族"),
            QStringLiteral("走读生"),
            QStringLiteral("否"),
            QStringLiteral("学习委员"),
            QStringLiteral("书法、围棋和长跑，作品见https://example.org/students/works/%1/index.html").arg(i),
            QStringLiteral("共青团员"),
            QStringLiteral("1380013%1").arg(8000 + i),
            QStringLiteral("广东省广州市天河区体育西路%1号金海花园小区十二栋三单元一零二室").arg(i)};
    const auto job = Job(Table(QStringLiteral("学生信息"), captions), rows);
    const PdfReader pdf = Written(*job);

    // Fourteen columns are expected to turn the page to landscape.
    EXPECT_EQ(job->PageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_GT(pdf.PageSize().width(), pdf.PageSize().height());
    qreal width = 0;
    for (const qreal column : job->ColumnWidths(0))
        width += column;
    // The planned widths must fit the body width, with 0.01 allowed for rounding.
    EXPECT_LE(width, TablePrintJob::BodySize(job->PageLayout()).width() + 0.01);
    const QStringList columns = ColumnTexts(pdf, *job, captions);
    for (int column = 0; column < captions.size(); ++column) {
        SCOPED_TRACE(captions[column].toStdString());
        QStringList cells;
        for (const QStringList& row : rows)
            cells << row[column];
        ExpectInOrder(columns[column], cells);
    }
    ExpectInkWithinMargins(pdf, QStringLiteral("print-wide-list-page1.png"));
}

// A row with more text than a page holds goes on over the next pages, nothing lost; the rows
// around it stay whole.
TEST_F(TablePrintJobTest, RowTallerThanAPageGoesOnOverTheNextPages)
{
    QString story;
    // The story is 300 sentences long, far more than one page holds.
    for (int i = 0; i < 300; ++i)
        story += QStringLiteral("第%1句：这位同学今天在班会上发言，内容很长。").arg(i);
    const QList<QStringList> rows = {{QStringLiteral("开头"), QStringLiteral("短的一行")},
                                     {QStringLiteral("中间"), story},
                                     {QStringLiteral("结尾"), QStringLiteral("最后一行")}};
    const QStringList captions = {QStringLiteral("主题"), QStringLiteral("详情")};
    const auto job = Job(Table(QStringLiteral("谈话记录"), captions), rows);
    const PdfReader pdf = Written(*job);

    // At least three pages: the middle row must run over them while the short rows stay whole.
    ASSERT_GE(pdf.Pages(), 3);
    EXPECT_EQ(pdf.Pages(), job->PageCount());
    const QStringList columns = ColumnTexts(pdf, *job, captions);
    ExpectInOrder(columns[0], {QStringLiteral("开头"), QStringLiteral("中间"), QStringLiteral("结尾")});
    // The whole story must appear in order in the detail column across pages, proving the
    // continuation lost nothing.
    ExpectInOrder(columns[1], {QStringLiteral("短的一行"), story, QStringLiteral("最后一行")});
}

// Grouped rows: each group on a page of its own, named there, a large group too (the type gets
// smaller for it); a job of no rows has its header page.
TEST_F(TablePrintJobTest, EachGroupTakesOnePage)
{
    PrintTable table = Table(QStringLiteral("班级花名册"), {QStringLiteral("学号"), QStringLiteral("姓名")});
    // Rows have three fields for two columns; the first field is the group key, shown as "班级："
    // plus its value.
    table.grouped = true;
    table.groupCaption = QStringLiteral("班级");
    table.groupOnOnePage = true;
    table.points = 11;
    QList<QStringList> rows;
    QStringList largeClass;
    for (int i = 0; i < 3; ++i)
        rows << QStringList {QStringLiteral("1"), QString::number(100 + i), QStringLiteral("一班%1").arg(i)};
    // Class 2 has 55 students. The test expects them to fit on one page by shrinking the type
    // below the 11 points set above.
    for (int i = 0; i < 55; ++i) {
        rows << QStringList {QStringLiteral("2"), QString::number(200 + i), QStringLiteral("二班%1").arg(i)};
        largeClass << rows.last()[2];
    }
    rows << QStringList {QStringLiteral("3"), QStringLiteral("300"), QStringLiteral("三班独一人")};
    const auto job = Job(table, rows);
    const PdfReader pdf = Written(*job);

    // Three groups give exactly three pages, with page n naming class n.
    ASSERT_EQ(pdf.Pages(), 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(PdfReader::Squeezed(pdf.Text(page)).contains(QStringLiteral("班级：%1").arg(page))) << page;
    ExpectInOrder(PdfReader::Squeezed(pdf.Text(2)), largeClass);
    ExpectInkWithinMargins(pdf, QStringLiteral("print-roster-page1.png"));

    // A job with no rows must still produce one page showing its header row.
    const auto empty = Job(Table(QStringLiteral("宿舍管理"), {QStringLiteral("房号")}), {});
    const PdfReader emptyPdf = Written(*empty, QStringLiteral("empty.pdf"));
    EXPECT_EQ(emptyPdf.Pages(), 1);
    EXPECT_TRUE(PdfReader::Squeezed(emptyPdf.Text(1)).contains(QStringLiteral("房号")));
}

TEST_F(TablePrintJobTest, TimetablesTakeAPortraitPageEach)
{
    // The labels as the timetable windows keep them, with the breaks after the morning and the
    // afternoon.
    const QStringList labels
        = {" 01 ", " 02 ", " 03 ", " 04 ", "   ", " 05 ", " 06 ", " 07 ", " 08 ", "", " 09 ", " 10 ", " 11 ", " 12 "};
    QList<QStringList> personal;
    for (int row = 0; row < labels.size(); ++row) {
        QStringList cells {labels[row]};
        for (int day = 1; day <= 7; ++day)
            cells << (labels[row].trimmed().isEmpty() ? QString() : QStringLiteral("%1班").arg((row + day) % 3 + 1));
        personal << cells;
    }
    QList<QStringList> classTable = personal;
    // The class table differs from the personal one in a single cell, so the second page can be
    // told apart by "语文".
    classTable[0][1] = QStringLiteral("语文");
    const auto job
        = RecordPrints::Timetables({{QStringLiteral("个人课表"), personal}, {QStringLiteral("班级课表"), classTable}},
                                   {QStringLiteral("学期：第一学期")}, kPrintDate);
    const PdfReader pdf = Written(*job);

    ASSERT_EQ(pdf.Pages(), 2);
    EXPECT_LT(pdf.PageSize().width(), pdf.PageSize().height());
    const QString first = PdfReader::Squeezed(pdf.Text(1));
    const QString second = PdfReader::Squeezed(pdf.Text(2));
    EXPECT_TRUE(first.contains(QStringLiteral("个人课表")));
    EXPECT_TRUE(second.contains(QStringLiteral("班级课表")));
    EXPECT_TRUE(second.contains(QStringLiteral("语文")));
    // Expected order on page 1: the period header, the day header ending in 星期日, the labels 01,
    // 04, 05, 12 with the breaks between them, then the page number.
    ExpectInOrder(first,
                  {QStringLiteral("节次"), QStringLiteral("星期日"), QStringLiteral("01"), QStringLiteral("04"),
                   QStringLiteral("05"), QStringLiteral("12"), QStringLiteral("第1页/共2页")});
    ExpectInkWithinMargins(pdf, QStringLiteral("print-timetable-page1.png"));
}

// A printer's page range: only those pages, numbered as in the whole job.
TEST_F(TablePrintJobTest, PaintsOnlyThePagesOfTheDevicesRange)
{
    QList<QStringList> rows;
    for (int i = 0; i < 200; ++i)
        rows << QStringList {QStringLiteral("第%1行").arg(i)};
    const auto job = Job(Table(QStringLiteral("作业记录"), {QStringLiteral("结果")}), rows);
    QString error;
    ASSERT_TRUE(job->Plan(error));
    ASSERT_GE(job->PageCount(), 4);

    QFile file(PathOf(QStringLiteral("range.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    {
        // Pages are written through the character-map filter over the file, at the job's layout,
        // with only pages 2 and 3 requested from the device.
        PdfCharacterMapFilter filter(file, PdfCharacterMapFilter::PrintFontCorrections());
        ASSERT_TRUE(filter.open(QIODevice::WriteOnly));
        QPdfWriter writer(&filter);
        writer.setResolution(1200);
        writer.setPageLayout(job->PageLayout());
        QPageRanges ranges;
        ranges.addRange(2, 3);
        writer.setPageRanges(ranges);
        ASSERT_EQ(job->Paint(writer, error), TablePrintJob::Outcome::Done) << error.toStdString();
    }
    file.close();
    const PdfReader pdf(file.fileName());
    ASSERT_EQ(pdf.Pages(), 2);
    // Pages from a range keep their numbers within the whole job: the first printed page reads
    // "第2页".
    EXPECT_TRUE(PdfReader::Squeezed(pdf.Text(1)).contains(QStringLiteral("第2页/共%1页").arg(job->PageCount())));
    EXPECT_TRUE(PdfReader::Squeezed(pdf.Text(2)).contains(QStringLiteral("第3页/共%1页").arg(job->PageCount())));
}

// A cancelled PDF leaves the file that was there; one that cannot be written says why and leaves
// nothing behind.
TEST_F(TablePrintJobTest, UnfinishedPdfLeavesTheFileAsItWas)
{
    QList<QStringList> rows;
    for (int i = 0; i < 200; ++i)
        rows << QStringList {QStringLiteral("第%1行").arg(i)};
    const auto job = Job(Table(QStringLiteral("作业记录"), {QStringLiteral("结果")}), rows);
    QString error;
    ASSERT_TRUE(job->Plan(error));

    const QString path = PathOf(QStringLiteral("kept.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old file");
    }
    std::vector<int> seen;
    // The callback receives pages done and the total, and returning false stops the job. done
    // takes the values 0, 1 and 2, and at 2 the job is cancelled.
    const auto stopAtThirdPage = [&seen](int done, int all) {
        seen.push_back(done);
        EXPECT_GT(all, 3);
        return done < 2;
    };
    EXPECT_EQ(job->WritePdf(path, error, stopAtThirdPage), TablePrintJob::Outcome::Cancelled);
    EXPECT_EQ(seen, (std::vector<int> {0, 1, 2}));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // After cancelling, the file already at the path still holds its earlier contents.
    EXPECT_EQ(old.readAll(), QByteArray("the old file"));

    const QString nowhere = PathOf(QStringLiteral("missing/folder/list.pdf"));
    error.clear();
    // The folder does not exist, so writing fails with a message and no file is created.
    EXPECT_EQ(job->WritePdf(nowhere, error), TablePrintJob::Outcome::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));
}

} // namespace
