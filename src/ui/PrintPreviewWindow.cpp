/*
 * Shows a table print job in a modal preview window with paging, zoom, printing and PDF export.
 * Preview plans the job, turns away an empty one and runs the window through the ModalRunner; the
 * preview widget repaints through the job whenever it asks. Large jobs are previewed one block of
 * pages at a time, so m_firstPage and the printer's page ranges change together in LimitPreviewTo,
 * and CurrentPage and ShowPage translate between the widget's block-relative pages and the job's.
 * Print and SaveAsPdf hand the job a progress callback and restore the preview block afterwards.
 */
#include "PrintPreviewWindow.h"

#include "ModalRunner.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "TablePrintJob.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

const QString kHintTitle = QStringLiteral("系统提示");

QPushButton* Button(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // The accessible name drops a trailing ellipsis, so the print and PDF buttons are announced
    // without it.
    button->setAccessibleName(QString(text).remove(u'…'));
    return button;
}

// The job's progress through a progress window, which the person may cancel.
TablePrintJob::Progress Advancing(ProgressMonitor& monitor)
{
    // The lambda holds the monitor by reference, so the function must not outlive it; each use
    // here ends inside the monitor's scope.
    return [&monitor](int done, int all) { return monitor.Advance(done, all); };
}

} // namespace

PrintPreviewWindow::PrintPreviewWindow(TablePrintJob& job, Prompter& prompter, ModalRunner& runner,
                                       const QString& pdfDirectory, QWidget* parent)
    : QDialog(parent)
    , m_job(job)
    , m_prompter(prompter)
    , m_runner(runner)
    , m_pdfDirectory(pdfDirectory)
    , m_printer(QPrinter::HighResolution)
{
    setWindowTitle(QStringLiteral("打印预览 - ") + job.Title());
    resize(900, 720);
    // The printer starts from the job's paper, so the preview pages match the job's plan.
    m_printer.setPageLayout(job.PageLayout());
    m_printer.setDocName(job.Title());
    m_printer.setCreator(QStringLiteral("Lumora"));

    auto* previous = Button(QStringLiteral("按钮_上一页"), QStringLiteral("上一页"), this);
    auto* next = Button(QStringLiteral("按钮_下一页"), QStringLiteral("下一页"), this);
    m_pageNumber = new QLabel(this);
    m_pageNumber->setObjectName(QStringLiteral("标签_页码"));
    // Room for the longest page numbers, so that the bar does not shift as the pages turn.
    m_pageNumber->setMinimumWidth(
        m_pageNumber->fontMetrics().horizontalAdvance(QStringLiteral("第 88888 页 / 共 88888 页")));
    auto* zoomIn = Button(QStringLiteral("按钮_放大"), QStringLiteral("放大"), this);
    auto* zoomOut = Button(QStringLiteral("按钮_缩小"), QStringLiteral("缩小"), this);
    auto* wholePage = Button(QStringLiteral("按钮_整页"), QStringLiteral("整页"), this);
    auto* print = Button(QStringLiteral("按钮_打印"), QStringLiteral("打印…"), this);
    auto* pdf = Button(QStringLiteral("按钮_保存PDF"), QStringLiteral("保存为PDF…"), this);
    auto* close = Button(QStringLiteral("按钮_关闭"), QStringLiteral("关闭"), this);
    auto* bar = new QHBoxLayout;
    for (QWidget* control : std::initializer_list<QWidget*> {previous, next, m_pageNumber, zoomIn, zoomOut, wholePage})
        bar->addWidget(control);
    bar->addStretch(1);
    for (QWidget* control : std::initializer_list<QWidget*> {print, pdf, close})
        bar->addWidget(control);

    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("打印预览"));
    m_preview->setAccessibleName(QStringLiteral("打印预览"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_preview, 1);

    // paintRequested comes on every updatePreview; an error is kept rather than shown, so the page
    // label can carry it instead of the page numbers.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        // The job was planned before the window opened; a failure now is a file that went away.
        QString error;
        if (m_job.Paint(*printer, error) == TablePrintJob::Outcome::Failed)
            m_previewError = error;
    });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PrintPreviewWindow::ShowPageNumber);
    connect(previous, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() + 1); });
    connect(zoomIn, &QPushButton::clicked, m_preview, [this] { m_preview->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, m_preview, [this] { m_preview->zoomOut(); });
    connect(wholePage, &QPushButton::clicked, m_preview, &QPrintPreviewWidget::fitInView);
    connect(print, &QPushButton::clicked, this, &PrintPreviewWindow::Print);
    connect(pdf, &QPushButton::clicked, this, &PrintPreviewWindow::SaveAsPdf);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The error check below relies on the paint having run inside LimitPreviewTo's updatePreview.
    m_preview->fitToWidth();
    LimitPreviewTo(1);
    if (!m_previewError.isEmpty())
        m_pageNumber->setText(QStringLiteral("预览没有完成：") + m_previewError);
}

PrintPreviewWindow::~PrintPreviewWindow() = default;

void PrintPreviewWindow::Preview(TablePrintJob& job, Prompter& prompter, ModalRunner& runner,
                                 const QString& pdfDirectory, QWidget* parent)
{
    QString error;
    // Plan must succeed before the window is built, since the constructor needs the page count and
    // layout.
    if (!job.Plan(error)) {
        ReportFailure(prompter, parent, QStringLiteral("无法打印"), error);
        return;
    }
    if (job.RowCount() == 0) {
        prompter.ShowMessage(parent, kHintTitle, QStringLiteral("没有可打印的记录。"), MessageIcon::Warning);
        return;
    }
    PrintPreviewWindow window(job, prompter, runner, pdfDirectory, parent);
    runner.Run(window);
}

void PrintPreviewWindow::LimitPreviewTo(int firstPage)
{
    // Other paper from the print dialog may make fewer pages.
    m_firstPage = std::clamp(firstPage, 1, std::max(m_job.PageCount(), 1));
    QPageRanges ranges;
    // Empty ranges mean every page, which jobs within one block get; with blocks of 50 and 120
    // pages, a block starting at 101 shows 101 to 120.
    if (m_job.PageCount() > kPagesAtOnce)
        ranges.addRange(m_firstPage, std::min(m_firstPage + kPagesAtOnce - 1, m_job.PageCount()));
    m_printer.setPageRanges(ranges);
    m_preview->updatePreview();
}

int PrintPreviewWindow::CurrentPage() const
{
    // The widget counts from 1 within the block, and a value below 1 is taken as 1: block start 51
    // with widget page 3 gives page 53.
    return m_firstPage + std::max(m_preview->currentPage(), 1) - 1;
}

void PrintPreviewWindow::ShowPage(int page)
{
    if (page < 1 || page > m_job.PageCount())
        return;
    if (page < m_firstPage || page >= m_firstPage + kPagesAtOnce)
        LimitPreviewTo((page - 1) / kPagesAtOnce * kPagesAtOnce + 1);
    m_preview->setCurrentPage(page - m_firstPage + 1);
    // The widget tells of a new page only when it scrolls there itself.
    ShowPageNumber();
}

void PrintPreviewWindow::ShowPageNumber()
{
    // While an error is shown, the label keeps it instead of page numbers.
    if (m_previewError.isEmpty())
        m_pageNumber->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(CurrentPage()).arg(m_job.PageCount()));
}

void PrintPreviewWindow::Print()
{
    // The dialog starts at every page, not at those of the preview.
    m_printer.setPageRanges(QPageRanges());
    m_printer.setPrintRange(QPrinter::AllPages);
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // The From and To fields are bounded to the job's pages, never below 1.
    dialog.setMinMax(1, std::max(m_job.PageCount(), 1));
    if (m_runner.Run(dialog) != QDialog::Accepted) {
        // After a cancel the block ranges cleared for the dialog are put back.
        LimitPreviewTo(m_firstPage);
        return;
    }
    QString error;
    TablePrintJob::Outcome outcome;
    {
        // The inner scope closes the progress window before any message appears.
        const std::unique_ptr<ProgressMonitor> progress = m_prompter.BeginProgress(
            this, QStringLiteral("打印"), QStringLiteral("正在打印“%1”……").arg(m_job.Title()));
        // Printed into a PDF file, the pages go through the job's own PDF writing, which gives
        // the file text that reads back as printed.
        if (m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty())
            outcome = m_job.WritePdf(m_printer.outputFileName(), m_printer.pageLayout(), m_printer.pageRanges(), error,
                                     Advancing(*progress));
        else
            outcome = m_job.Paint(m_printer, error, Advancing(*progress));
    }
    // Only a finished print closes the window; after a cancel or failure it stays open.
    switch (outcome) {
    case TablePrintJob::Outcome::Done:
        accept();
        break;
    case TablePrintJob::Outcome::Cancelled:
        m_prompter.ShowMessage(this, {}, QStringLiteral("打印已取消。"), MessageIcon::Information);
        break;
    case TablePrintJob::Outcome::Failed:
        ReportFailure(m_prompter, this, QStringLiteral("没有打印"), error);
        break;
    }
    // The print dialog may have changed the paper; the preview shows what was chosen.
    LimitPreviewTo(m_firstPage);
}

void PrintPreviewWindow::SaveAsPdf()
{
    const std::optional<QString> chosen = m_prompter.AskSaveFile(this, QStringLiteral("保存为PDF"), m_pdfDirectory,
                                                                 {QStringLiteral("PDF文件（*.pdf）")});
    if (!chosen || chosen->isEmpty())
        return;
    QString path = *chosen;
    // The extension is added when missing, checked case-insensitively: "report" becomes
    // "report.pdf", while "A.PDF" is kept.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    TablePrintJob::Outcome outcome;
    {
        const std::unique_ptr<ProgressMonitor> progress = m_prompter.BeginProgress(
            this, QStringLiteral("保存为PDF"), QStringLiteral("正在写入“%1”……").arg(QDir::toNativeSeparators(path)));
        // This WritePdf overload takes no layout or ranges, unlike the one used when the print
        // dialog targets a PDF file.
        outcome = m_job.WritePdf(path, error, Advancing(*progress));
    }
    switch (outcome) {
    case TablePrintJob::Outcome::Done:
        m_prompter.ShowMessage(this, {}, QStringLiteral("已保存为“%1”。").arg(QDir::toNativeSeparators(path)),
                               MessageIcon::Information);
        break;
    case TablePrintJob::Outcome::Cancelled:
        m_prompter.ShowMessage(this, {}, QStringLiteral("保存已取消，没有写入文件。"), MessageIcon::Information);
        break;
    case TablePrintJob::Outcome::Failed:
        ReportFailure(m_prompter, this, QStringLiteral("PDF没有保存，没有写入文件。"), error);
        break;
    }
}
