/*
 * Tests the 打印 command on the record toolbar: the list shown is previewed, then saved as a PDF or
 * printed. Handlers pushed onto the scripted modal runner act, in the order pushed, inside the
 * preview and print dialogs as they open, while the scripted prompter supplies the file name and
 * the choice asked for 学生信息. The PDFs are written into a temporary directory and read back with
 * PdfReader to check their page counts, the order of the rows and the page texts. Rows are
 * inserted straight into the semester database, and Forbid writes a permission table to test the
 * refusal.
 */
#include "BrowserFixture.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "PdfReader.h"
#include "PermissionCheck.h"
#include "PrintPreviewWindow.h"
#include "ProgramState.h"
#include "RecordActions.h"
#include "RecordBrowser.h"
#include "RecordKinds.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "TestApplication.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

QDate Day(int day)
{
    return QDate(2015, 3, day);
}

// Fails the test, naming the button, if it is missing or disabled, so a handler never clicks a
// dead button.
void Click(QWidget& window, const QString& name)
{
    auto* button = window.findChild<QPushButton*>(name);
    QVERIFY2(button && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// The print dialog as the person leaves it: the printer set to print into a PDF file, then 打印.
void PrintIntoFile(QDialog& dialog, const QString& path)
{
    // The reference cast throws std::bad_cast if the dialog handed over is not a print dialog.
    auto& printDialog = dynamic_cast<QPrintDialog&>(dialog);
    QCOMPARE(printDialog.windowTitle(), QStringLiteral("打印"));
    printDialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    printDialog.printer()->setOutputFileName(path);
    // Accepting the dialog stands for pressing its print button, so the printer writes into the
    // PDF file.
    printDialog.done(QDialog::Accepted);
}

} // namespace

// 打印 on the record toolbar: the list shown, previewed, then saved as a PDF or printed.
class PrintCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        QVERIFY2(m_pane.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        QVERIFY(m_pane.Start());
        m_state = m_pane.State();
        m_prompter = m_pane.Prompter();
        m_runner = m_pane.Runner();
        m_browser = m_pane.Browser();
        QVERIFY(QTest::qWaitForWindowExposed(m_browser));
        m_pane.SizeGrid({606, 240}, 20);
        // The temporary directory must exist before any test writes its PDFs into it.
        QVERIFY(m_output.isValid());
    }

    void cleanup() { m_pane.Stop(); }

    // A search with a sort: the PDF holds the rows found, every one, in the order shown, and no
    // other; the name typed gets its .pdf.
    void printsTheSearchedAndSortedListAsPdf()
    {
        // Thirty students numbered 1990 to 2019, classes alternating 1 and 2 by parity, and days
        // cycling through the month.
        for (int number = 1990; number < 2020; ++number)
            Insert(
                QStringLiteral("考勤管理"),
                {number % 2 + 1, QStringLiteral("学生%1").arg(number), number, Day(number % 28 + 1), "病假", "感冒"});
        Show(QStringLiteral("考勤管理"));
        // A search for 学号 greater than 2000 sorted descending puts 2019 first, in column 2 (学号).
        m_browser->findChild<QComboBox*>(QStringLiteral("组合框_字段名"))->setCurrentText(QStringLiteral("学号"));
        m_browser->findChild<QComboBox*>(QStringLiteral("组合框_条件"))->setCurrentText(QStringLiteral("大于(>)"));
        m_browser->findChild<QComboBox*>(QStringLiteral("组合框_排序"))->setCurrentText(QStringLiteral("降序(DESC)"));
        m_browser->findChild<QLineEdit*>(QStringLiteral("编辑框_查找"))->setText(QStringLiteral("2000"));
        Click(*m_browser, QStringLiteral("按钮_查询"));
        QCOMPARE(m_browser->Grid()->item(0, 2)->text(), QStringLiteral("2019"));
        Screenshot(*m_browser, QStringLiteral("record-toolbar-print.png"));

        // The name is given without an extension; the file written is 考勤.pdf.
        const QString chosen = m_output.filePath(QStringLiteral("考勤"));
        m_prompter->pushText(chosen);
        QString pageNumber;
        // The handler reads the page label, saves the PDF, which asks for the queued file name,
        // and closes the preview.
        m_runner->push([&](QDialog& preview) {
            pageNumber = preview.findChild<QLabel*>(QStringLiteral("标签_页码"))->text();
            Screenshot(preview, QStringLiteral("print-preview-attendance.png"));
            Click(preview, QStringLiteral("按钮_保存PDF"));
            Click(preview, QStringLiteral("按钮_关闭"));
        });
        ClickPrint();

        QCOMPARE(m_runner->titles(), QStringList {QStringLiteral("打印预览 - 考勤管理")});
        QCOMPARE(pageNumber, QStringLiteral("第 1 页 / 共 1 页"));
        QCOMPARE(m_state->user.currentAction, QStringLiteral("打印"));
        const std::vector<PromptCall>& calls = m_prompter->calls();
        QCOMPARE(calls.front().kind, PromptCall::Kind::SaveFile);
        QCOMPARE(calls.front().title, QStringLiteral("保存为PDF"));
        QCOMPARE(calls.front().filters, QStringList {QStringLiteral("PDF文件（*.pdf）")});
        QCOMPARE(m_prompter->lastMessage()->icon, MessageIcon::Information);
        QVERIFY(m_prompter->lastMessage()->text.contains(QStringLiteral("考勤.pdf")));

        const PdfReader pdf(chosen + QStringLiteral(".pdf"));
        QCOMPARE(pdf.Pages(), 1);
        const QString text = PdfReader::Squeezed(pdf.Text(1));
        QVERIFY(text.contains(QStringLiteral("考勤管理")));
        QVERIFY(text.contains(QStringLiteral("学期：第一学期")));
        for (const QString& caption : FindRecordKind(QStringLiteral("考勤管理"))->ColumnNames())
            QVERIFY2(text.contains(caption), qPrintable(caption));
        qsizetype from = 0;
        // Each name is searched from the previous find, so 2019 down to 2001, 19 rows, must appear
        // in that order.
        for (int number = 2019; number > 2000; --number) {
            const qsizetype at = text.indexOf(QStringLiteral("学生%1").arg(number), from);
            QVERIFY2(at >= 0, qPrintable(QString::number(number)));
            from = at;
        }
        // 2000 itself fails the strict greater-than and must not be printed.
        QVERIFY(!text.contains(QStringLiteral("学生2000")));
    }

    // A long list: the preview holds ten pages at a time and turns over the whole list; the PDF
    // and the printer get every page.
    void longListPreviewsTenPagesAtATime()
    {
        QList<QVariantList> rows;
        // Five hundred rows go in through one connection, enough for more than ten pages.
        for (int number = 0; number < 500; ++number)
            rows << QVariantList {1,     QStringLiteral("学生%1").arg(number), number, Day(number % 28 + 1), "病假",
                                  "感冒"};
        InsertAll(QStringLiteral("考勤管理"), rows);
        Show(QStringLiteral("考勤管理"));

        const QString saved = m_output.filePath(QStringLiteral("saved.pdf"));
        const QString printed = m_output.filePath(QStringLiteral("printed.pdf"));
        m_prompter->pushText(saved);
        QStringList labels;
        QList<int> previewPages;
        m_runner->push([&](QDialog& preview) {
            auto* widget = preview.findChild<QPrintPreviewWidget*>(QStringLiteral("打印预览"));
            auto* label = preview.findChild<QLabel*>(QStringLiteral("标签_页码"));
            const auto look = [&] {
                labels << label->text();
                previewPages << widget->pageCount();
            };
            look();
            // Ten clicks from page 1 reach page 11, beyond the first ten, so the preview holds the
            // next batch; one step back returns to page 10 and the first ten pages.
            for (int page = 1; page <= 10; ++page)
                Click(preview, QStringLiteral("按钮_下一页"));
            look();
            Screenshot(preview, QStringLiteral("print-preview-page11.png"));
            Click(preview, QStringLiteral("按钮_上一页"));
            look();
            Click(preview, QStringLiteral("按钮_保存PDF"));
            Click(preview, QStringLiteral("按钮_打印"));
        });
        // A second handler answers the print dialog that 按钮_打印 opens.
        m_runner->push([&](QDialog& dialog) { PrintIntoFile(dialog, printed); });
        ClickPrint();

        const int pages = PdfReader(saved).Pages();
        QVERIFY(pages > 10);
        QCOMPARE(labels,
                 (QStringList {QStringLiteral("第 1 页 / 共 %1 页").arg(pages),
                               QStringLiteral("第 11 页 / 共 %1 页").arg(pages),
                               QStringLiteral("第 10 页 / 共 %1 页").arg(pages)}));
        QCOMPARE(previewPages, (QList<int> {10, pages - 10, 10}));
        const PdfReader printedPdf(printed);
        QCOMPARE(printedPdf.Pages(), pages);
        const QString lastPage = PdfReader::Squeezed(printedPdf.Text(pages));
        // Squeezed text drops the spaces of the footer, so the last page reads 第N页/共N页.
        QVERIFY(lastPage.contains(QStringLiteral("第%1页/共%1页").arg(pages)));
        QCOMPARE(lastPage, PdfReader::Squeezed(PdfReader(saved).Text(pages)));
    }

    // 学生信息 asks first: the list, or the roster, a page per class, here sent to the printer.
    void studentsPrintAsTheListOrTheRoster()
    {
        // 张三 (102) is inserted before 李四 (101) and class 2 first, yet the roster puts 李四 ahead on
        // class 1's page.
        Insert(QStringLiteral("学生信息"), Student(2, "赵六", 201, "女"));
        Insert(QStringLiteral("学生信息"), Student(1, "张三", 102, "男"));
        Insert(QStringLiteral("学生信息"), Student(1, "李四", 101, "女"));
        Show(QStringLiteral("学生信息"));

        // Cancelling the choice opens no preview.
        m_prompter->pushCancel();
        ClickPrint();
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->calls()[0].kind, PromptCall::Kind::Choice);
        QCOMPARE(m_prompter->calls()[0].choices,
                 QStringList({QStringLiteral("学生信息列表"), QStringLiteral("班级花名册")}));
        QVERIFY(m_runner->titles().isEmpty());

        const QString printed = m_output.filePath(QStringLiteral("printer.pdf"));
        // Choice 1 is 班级花名册: one page per class, so two classes give two pages.
        m_prompter->pushChoice(1);
        int pages = 0;
        m_runner->push([&](QDialog& preview) {
            pages = preview.findChild<QPrintPreviewWidget*>(QStringLiteral("打印预览"))->pageCount();
            Click(preview, QStringLiteral("按钮_打印"));
            QVERIFY(!preview.isVisible()); // printed, the preview closes
        });
        m_runner->push([&](QDialog& dialog) { PrintIntoFile(dialog, printed); });
        ClickPrint();
        QCOMPARE(m_runner->titles(), QStringList({QStringLiteral("打印预览 - 班级花名册"), QStringLiteral("打印")}));
        QCOMPARE(pages, 2);
        const PdfReader pdf(printed);
        QCOMPARE(pdf.Pages(), 2);
        const QString first = PdfReader::Squeezed(pdf.Text(1));
        QVERIFY(first.contains(QStringLiteral("班级：1")));
        QVERIFY(first.indexOf(QStringLiteral("李四")) < first.indexOf(QStringLiteral("张三")));
        QVERIFY(PdfReader::Squeezed(pdf.Text(2)).contains(QStringLiteral("赵六")));

        // Handlers left over are dropped before choice 0, the plain list, whose preview is simply
        // closed.
        m_runner->clear();
        m_prompter->pushChoice(0);
        m_runner->push([](QDialog& preview) { Click(preview, QStringLiteral("按钮_关闭")); });
        ClickPrint();
        QCOMPARE(m_runner->titles(), QStringList {QStringLiteral("打印预览 - 学生信息")});
    }

    // Nothing is previewed without the right to print, nor for a list without rows.
    void printNeedsTheRightAndRows()
    {
        // 宿舍管理 holds no rows, so printing stops at a message without a preview.
        Show(QStringLiteral("宿舍管理"));
        ClickPrint();
        QVERIFY(m_runner->titles().isEmpty());
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("没有可打印的记录。"));

        Insert(QStringLiteral("考勤管理"), {1, "甲", 5, Day(7), "病假", "a"});
        // 课代表 is forbidden 打印 on 考勤管理, so the only prompt is the refusal.
        m_state->user.group = QStringLiteral("课代表");
        Forbid(QStringLiteral("课代表"), QStringLiteral("打印"), QStringLiteral("考勤管理"));
        Show(QStringLiteral("考勤管理"));
        ClickPrint();
        QVERIFY(m_runner->titles().isEmpty());
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("权限不够，请联系管理员调整权限！"));
    }

private:
    void ClickPrint()
    {
        // The action must exist, be enabled and carry its text with the surrounding spaces before
        // it is clicked.
        QAction* print = m_pane.Pane().ToolbarAction(RecordActionId::Print);
        QVERIFY(print && print->isEnabled());
        QCOMPARE(print->text(), QStringLiteral(" 打印 "));
        m_pane.Pane().ClickToolbar(RecordActionId::Print);
    }

    void Show(const QString& kind)
    {
        m_state->user.currentKind = kind;
        m_browser->ShowKind(kind);
        // Clearing the prompter after showing leaves only the prompts caused after it.
        m_prompter->clear();
    }

    // Fourteen values in the table's column order; only class, name, number and sex vary.
    static QVariantList Student(int classNumber, const QString& name, int number, const QString& sex)
    {
        return {classNumber, name, number, sex, QDate(2003, 5, 1), "", "汉族", "", "否", "", "", "", "1390000", "某地"};
    }

    // No column list is given, so the values must follow the table's own column order, one
    // placeholder each.
    void Insert(const QString& kind, const QVariantList& values)
    {
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        Run(m_state->user.semester.database, QStringLiteral("insert into [%1] values (%2)").arg(kind, marks.join(u',')),
            values);
    }

    // Many rows through one connection.
    void InsertAll(const QString& kind, const QList<QVariantList>& rows)
    {
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
        for (const QVariantList& values : rows) {
            QStringList marks;
            for (qsizetype i = 0; i < values.size(); ++i)
                marks << QStringLiteral("?");
            DbRecordset records;
            records.Bind(connection);
            // A statement without rows answers no; the error text says how it went.
            static_cast<void>(
                records.Open(QStringLiteral("insert into [%1] values (%2)").arg(kind, marks.join(u',')), values));
            QVERIFY2(connection.LastErrorText().isEmpty(), qPrintable(connection.LastErrorText()));
        }
        connection.Close();
    }

    // Creates the group's permission table and a row for action holding 禁止 under kind's column; a
    // second call for the same group in one test would fail on the create.
    void Forbid(const QString& group, const QString& action, const QString& kind)
    {
        const QString database = m_state->user.semester.permissionDatabase;
        Run(database, QStringLiteral("create table [%1] (%2)").arg(group, PermissionTable::ColumnDefinitions()), {});
        Run(database, QStringLiteral("insert into [%1] (权限, [%2]) values (?, ?)").arg(group, kind),
            {action, QStringLiteral("禁止")});
    }

    // Each statement opens and closes its own connection, and any error text fails the test with
    // that text.
    static void Run(const QString& database, const QString& statement, const QVariantList& values)
    {
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(database, QString(), false));
        DbRecordset records;
        records.Bind(connection);
        // A statement without rows answers no; the error text says how it went.
        static_cast<void>(records.Open(statement, values));
        QVERIFY2(connection.LastErrorText().isEmpty(), qPrintable(connection.LastErrorText()));
        connection.Close();
    }

    // Screenshots are saved only when LUMORA_SCREENSHOT_DIR is set, and a failed save then fails
    // the test.
    static void Screenshot(QWidget& window, const QString& name)
    {
        const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!directory.isEmpty())
            QVERIFY(window.grab().save(directory + u'/' + name));
    }

    BrowserFixture m_pane;
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    ScriptedModalRunner* m_runner = nullptr;
    RecordBrowser* m_browser = nullptr;
    // One temporary directory serves every test of this object and goes when the object is
    // destroyed.
    QTemporaryDir m_output;
};

LUMORA_TEST_MAIN(PrintCommandTest)
#include "PrintCommandTest.moc"
