#pragma once

#include <QDialog>
#include <QPrinter>

class ModalRunner;
class Prompter;
class QLabel;
class QPrintPreviewWidget;
class QPushButton;
class TablePrintJob;

// "打印预览": the pages of a print job as they will come out, before they go to a printer or into
// a PDF file. 打印 opens the print dialog through the modal runner and prints the pages chosen
// there; 保存为PDF asks for a file through the Prompter and writes the job with Qt's PDF writer.
// Either reports a failure with its reason and never a success it did not have.
//
// Qt's own preview dialog asks for its file and its printer with dialogs of its own, past the
// Prompter and the modal runner; this one holds Qt's preview widget and asks through the seams.
// The widget keeps a recording of every page it shows, close to a megabyte for a full page of a
// wide list, so it is given kPagesAtOnce pages of the job at a time: 上一页 and 下一页 go on over
// the whole job and bring in the pages they reach.
class PrintPreviewWindow : public QDialog
{
    Q_OBJECT

public:
    // The job must be planned, and outlive the window.
    PrintPreviewWindow(TablePrintJob& job, Prompter& prompter, ModalRunner& runner, const QString& pdfDirectory,
                       QWidget* parent = nullptr);
    ~PrintPreviewWindow() override;

    // Plans the job and shows its preview modally. A job whose rows cannot be read, or that has no
    // rows to print, is not previewed: the person is told why.
    static void Preview(TablePrintJob& job, Prompter& prompter, ModalRunner& runner, const QString& pdfDirectory,
                        QWidget* parent);

    static constexpr int kPagesAtOnce = 10;

    void Print();
    void SaveAsPdf();
    // Turns to a page of the job, counted from 1.
    void ShowPage(int page);
    // The job's page shown, from 1.
    int CurrentPage() const;
    QPrintPreviewWidget* PreviewWidget() const { return m_preview; }

private:
    void ShowPageNumber();
    // The preview's pages: all of a short job, else kPagesAtOnce from firstPage on.
    void LimitPreviewTo(int firstPage);

    TablePrintJob& m_job;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    QString m_pdfDirectory;
    QPrinter m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QLabel* m_pageNumber = nullptr;
    QString m_previewError;
    int m_firstPage = 1; // the job's page that the preview's first page is
};
