/*
 * Drives TimetableWindow through its grid and the chooser laid over it, with a scripted prompter
 * and modal runner, and compares what the grid shows with what TimetableFiles reads back from the
 * semester's timetable database. Each test gets a fresh semester from the fixture and a new
 * prompter and runner in init, then builds and shows the window through Open. cleanup destroys the
 * window before stopping the semester, because a window destroyed with a choice still open saves
 * it. Most tests seed tables with TimetableFiles::Store before Open, edit by mouse or tab change,
 * and then check both the grid and the stored rows.
 */
#include "TimetableWindow.h"

#include "GridToolsTest.h"
#include "PdfReader.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "SemesterFixture.h"
#include "TestApplication.h"
#include "TimetableFiles.h"
#include "TimetableGrid.h"
#include "TimetableGridDriver.h"
#include "TimetableStore.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

// Table names in the timetable database; kParameters is also the third tab's text and the title of
// the prompt it opens.
const QString kPersonal = QStringLiteral("个人课表");
const QString kClass = QStringLiteral("班级课表");
const QString kParameters = QStringLiteral("参数设定");
// The fourteen first-column labels: index 4 ("   ") and index 9 (empty) are the separator rows, so
// lesson 05 sits in grid row 5 and lesson 09 in grid row 10.
const QStringList kLabels
    = {" 01 ", " 02 ", " 03 ", " 04 ", "   ", " 05 ", " 06 ", " 07 ", " 08 ", "", " 09 ", " 10 ", " 11 ", " 12 "};

// Each row is its label followed by seven empty cells, eight columns in all, the shape the grid
// shows and the tables store.
QList<QStringList> EmptyRows()
{
    QList<QStringList> rows;
    for (const QString& label : kLabels)
        rows << (QStringList {label} << QStringList(7));
    return rows;
}

// Takes the rows by value so that calls can be nested, as in WithCell(WithCell(...)), without
// touching the caller's list.
QList<QStringList> WithCell(QList<QStringList> rows, int row, int column, const QString& value)
{
    rows[row][column] = value;
    return rows;
}

} // namespace

class TimetableWindowTest : public QObject, public TimetableGridDriver
{
    Q_OBJECT

private slots:
    // The fixture is prepared once for the whole class; every reason it gives for failing goes
    // into the message.
    void initTestCase()
    {
        QStringList failures;
        QVERIFY2(m_semester.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    // New prompter and runner each test, so calls() and lastMessage() only hold what this test
    // caused.
    void init()
    {
        m_state = m_semester.Start();
        QVERIFY(m_state);
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_runner = std::make_unique<ScriptedModalRunner>();
    }

    void cleanup()
    {
        // The window goes first: its destruction may still write to the database that Stop takes
        // away.
        m_window.reset();
        m_semester.Stop();
    }

    // The parameter table is already stored when the window opens, but the personal table stays
    // empty until the first chosen cell.
    void aNewSemesterShowsFourteenEmptyRowsAndStoresThemAtTheFirstEdit()
    {
        Open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("查看课表"));
        QCOMPARE(Tabs()->count(), 3);
        QCOMPARE(Tabs()->tabText(2), kParameters);
        QCOMPARE(Tabs()->currentIndex(), 0);
        QStringList headers;
        for (int column = 0; column < Grid()->columnCount(); ++column)
            headers << Grid()->horizontalHeaderItem(column)->text();
        QCOMPARE(headers, TimetableStore::ColumnTitles());
        QCOMPARE(Grid()->columnWidth(0), 47);
        QCOMPARE(Grid()->columnWidth(7), 87);
        QCOMPARE(GridTexts(), EmptyRows());
        // 19 pixels, or what the chooser laid over a row needs to show a whole line.
        const int rowHeight = std::max(19, Chooser()->minimumSizeHint().height());
        for (int row = 0; row < Grid()->rowCount(); ++row)
            QCOMPARE(Grid()->rowHeight(row), rowHeight);
        // The entries come from the parameter table, checked in the next line against what is
        // stored.
        QCOMPARE(ChooserEntries(), QStringList({"1班", "2班", "3班"}));
        QCOMPARE(TimetableFiles::Values(Database(), kParameters), QStringList({"1班", "2班", "3班"}));
        QVERIFY(TimetableFiles::Rows(Database(), kPersonal).isEmpty());
        QVERIFY(!Chooser()->isVisible());
        QVERIFY(!Chooser()->isEditable());

        // A single click and then a double click on row 0, column 1, the first lesson's first day.
        DoubleClick(0, 1);
        QVERIFY(Chooser()->isVisible());
        // Over the cell, as high as the row.
        QCOMPARE(Chooser()->geometry(), Grid()->visualItemRect(Grid()->item(0, 1)).adjusted(0, 0, 1, 1));
        QCOMPARE(Chooser()->height(), rowHeight);
        // Index 1 is "2班"; the focus leaving the chooser closes it and stores the whole table.
        Chooser()->setCurrentIndex(1);
        LeaveChooser();

        QVERIFY(!Chooser()->isVisible());
        const QList<QStringList> saved = WithCell(EmptyRows(), 0, 1, QStringLiteral("2班"));
        QCOMPARE(GridTexts(), saved);
        // All fourteen rows, the separators with their three spaces and their empty label.
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), saved);
        QVERIFY(TimetableFiles::Rows(Database(), kClass).isEmpty());
        // Neither opening nor saving asked the person anything.
        QVERIFY(m_prompter->calls().empty());
    }

    // The label column, both separator rows, and a point one row below the last, which CellCenter
    // places past the grid's rows.
    void excludedCellsAreNeitherChosenNorCleared_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("period label") << 2 << 0;
        QTest::newRow("morning separator") << 4 << 3;
        QTest::newRow("afternoon separator") << 9 << 3;
        QTest::newRow("below the last row") << 14 << 3;
    }

    void excludedCellsAreNeitherChosenNorCleared()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        // The separators hold text so that a right click clearing them would show in both the grid
        // and the table.
        const QList<QStringList> stored = WithCell(WithCell(EmptyRows(), 4, 3, QStringLiteral("x")), 9, 3, "y");
        QCOMPARE(TimetableFiles::Store(Database(), kPersonal, stored), QString());
        Open();
        // Only a double click here, no selecting click first, unlike DoubleClick.
        QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(row, column));
        QVERIFY(!Chooser()->isVisible());
        // A right press, which empties an ordinary cell.
        QTest::mousePress(Grid()->viewport(), Qt::RightButton, Qt::NoModifier, CellCenter(row, column));
        QCOMPARE(GridTexts(), stored);
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), stored);
    }

    void aRightClickEmptiesTheCellAndSaves()
    {
        // Only the class table is seeded; the personal one stays absent to show the clear touches
        // one table.
        const QList<QStringList> stored = WithCell(WithCell(EmptyRows(), 12, 5, "3班"), 1, 2, "1班");
        QCOMPARE(TimetableFiles::Store(Database(), kClass, stored), QString());
        Open();
        // Tab 1 shows the class timetable in the same grid.
        Tabs()->setCurrentIndex(1);
        QCOMPARE(GridTexts(), stored);
        QTest::mousePress(Grid()->viewport(), Qt::RightButton, Qt::NoModifier, CellCenter(12, 5));
        const QList<QStringList> cleared = WithCell(stored, 12, 5, QString());
        QCOMPARE(GridTexts(), cleared);
        QCOMPARE(TimetableFiles::Rows(Database(), kClass), cleared);
        // Saving went only to the table on show.
        QVERIFY(TimetableFiles::Rows(Database(), kPersonal).isEmpty());
    }

    void theChooserCoversTheCellAfterAHorizontalScroll()
    {
        Open();
        // Narrow enough for a horizontal scroll bar; processEvents lets the new layout settle
        // before the maximum is read.
        m_window->resize(300, 399);
        QCoreApplication::processEvents();
        Grid()->horizontalScrollBar()->setValue(Grid()->horizontalScrollBar()->maximum());
        QVERIFY(Grid()->horizontalScrollBar()->value() > 0);
        const QPoint at = CellCenter(6, 7);
        QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(Chooser()->isVisible());
        // The chooser follows the scrolled cell's visual rect, not the unscrolled position.
        QCOMPARE(Chooser()->geometry(), Grid()->visualItemRect(Grid()->item(6, 7)).adjusted(0, 0, 1, 1));
        auto* grid = qobject_cast<TimetableGrid*>(Grid());
        QVERIFY(grid);
        // LastHit records the row, column and viewport x of the double click; x equals the point
        // given, not shifted by the scroll.
        QCOMPARE(grid->LastHit().row, 6);
        QCOMPARE(grid->LastHit().column, 7);
        QCOMPARE(grid->LastHit().x, at.x());
    }

    // The answer is split on "|", keeping empty parts: "||" gives three empty entries. An empty
    // answer or a cancel (no value) leaves the seeded three.
    void theParameterTabReplacesTheList_data()
    {
        QTest::addColumn<std::optional<QString>>("input");
        QTest::addColumn<QStringList>("entries");
        const QStringList seeded = {"1班", "2班", "3班"};
        QTest::newRow("subjects") << std::optional<QString>("语文|数学|英语") << QStringList {"语文", "数学", "英语"};
        QTest::newRow("two bars in a row") << std::optional<QString>("语文||英语") << QStringList {"语文", "", "英语"};
        QTest::newRow("only bars") << std::optional<QString>("||") << QStringList {"", "", ""};
        QTest::newRow("one entry") << std::optional<QString>("7班") << QStringList {"7班"};
        QTest::newRow("empty input") << std::optional<QString>("") << seeded;
        QTest::newRow("cancelled") << std::optional<QString>() << seeded;
    }

    void theParameterTabReplacesTheList()
    {
        QFETCH(std::optional<QString>, input);
        QFETCH(QStringList, entries);
        Open();
        // The queued answer is used when tab 2 is picked, which asks at once.
        m_prompter->pushText(input);
        Tabs()->setCurrentIndex(2);

        QCOMPARE(m_prompter->calls().size(), size_t(1));
        const PromptCall& asked = m_prompter->calls().front();
        QCOMPARE(asked.kind, PromptCall::Kind::Text);
        QCOMPARE(asked.title, kParameters);
        // The current entries joined by "|" are offered as the starting text; the prompt's text
        // runs to three lines.
        QCOMPARE(asked.initialText, QStringLiteral("1班|2班|3班"));
        QCOMPARE(asked.text.split(u'\n').size(), 3);
        QVERIFY(asked.text.startsWith(QStringLiteral("请输入组合框中欲加入的信息，请用|符号进行分割！")));
        QCOMPARE(ChooserEntries(), entries);
        // After the prompt the first entry is chosen and tab 0 is back on show.
        QCOMPARE(Chooser()->currentIndex(), 0);
        // The chooser's new list is stored as the parameter table too.
        QCOMPARE(TimetableFiles::Values(Database(), kParameters), entries);
        QCOMPARE(Tabs()->currentIndex(), 0);
    }

    void theParameterTabReturnsToThePersonalTimetable()
    {
        const QList<QStringList> classRows = WithCell(EmptyRows(), 0, 1, QStringLiteral("语文"));
        const QList<QStringList> personalRows = WithCell(EmptyRows(), 0, 2, QStringLiteral("1班"));
        QCOMPARE(TimetableFiles::Store(Database(), kClass, classRows), QString());
        QCOMPARE(TimetableFiles::Store(Database(), kPersonal, personalRows), QString());
        Open();
        Tabs()->setCurrentIndex(1);
        QCOMPARE(GridTexts(), classRows);
        // Cancelled, yet the window still goes back to tab 0 and reloads the personal rows.
        m_prompter->pushCancel();
        Tabs()->setCurrentIndex(2);
        QCOMPARE(Tabs()->currentIndex(), 0);
        QCOMPARE(GridTexts(), personalRows);

        // The next edit goes to the personal timetable.
        DoubleClick(3, 4);
        Chooser()->setCurrentIndex(2);
        LeaveChooser();
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), WithCell(personalRows, 3, 4, QStringLiteral("3班")));
        QCOMPARE(TimetableFiles::Rows(Database(), kClass), classRows);
    }

    // Picking tab 1 closes the open chooser and stores its choice into the personal table, the one
    // it was opened on; the grid then shows the still-empty class table.
    void aChoiceOpenWhenAnotherTabIsPickedStaysWithItsTable()
    {
        Open();
        DoubleClick(2, 2);
        Chooser()->setCurrentIndex(1);
        Tabs()->setCurrentIndex(1);
        QVERIFY(!Chooser()->isVisible());
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), WithCell(EmptyRows(), 2, 2, QStringLiteral("2班")));
        QVERIFY(TimetableFiles::Rows(Database(), kClass).isEmpty());
        QCOMPARE(GridTexts(), EmptyRows());
    }

    // reject closes the window once, with closed emitted a single time, and the pending choice is
    // stored first.
    void closingHandsBackAnOpenChoiceAndSaysSo()
    {
        Open();
        QSignalSpy closed(m_window.get(), &TimetableWindow::closed);
        DoubleClick(13, 7);
        Chooser()->setCurrentIndex(2);
        m_window->reject();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), WithCell(EmptyRows(), 13, 7, QStringLiteral("3班")));
    }

    void aWindowDestroyedWithAnOpenChoiceSavesIt()
    {
        Open();
        DoubleClick(13, 7);
        Chooser()->setCurrentIndex(2);
        // Destruction alone, without closing, still stores the choice.
        m_window.reset();
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), WithCell(EmptyRows(), 13, 7, QStringLiteral("3班")));
    }

    // As a person uses it: a double click on the cell, a click on the chooser opens its list, a
    // click on an entry chooses it, and a click on another cell stores the timetable.
    void theChooserWorksWithTheMouse()
    {
        // The window must be active for clicks sent through its window handle to reach the
        // widgets; the double click is mapped from viewport to window coordinates.
        Open();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           Grid()->viewport()->mapTo(m_window.get(), CellCenter(2, 3)));
        QVERIFY(Chooser()->isVisible());
        // A click on the chooser opens its list; the QTRY macros wait for the popup to show and
        // hide.
        ClickThroughWindow(Chooser(), Chooser()->rect().center());
        QAbstractItemView* list = Chooser()->view();
        QTRY_VERIFY(list->isVisible());
        // Entry 1 is "2班", chosen by clicking its row in the list.
        ClickThroughWindow(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
        QTRY_VERIFY(!list->isVisible());
        QVERIFY(Chooser()->isVisible());
        // A click on another cell takes the focus away, which closes the chooser and stores the
        // table.
        ClickThroughWindow(Grid()->viewport(), CellCenter(5, 5));
        QTRY_VERIFY(!Chooser()->isVisible());
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), WithCell(EmptyRows(), 2, 3, QStringLiteral("2班")));
    }

    void aFailedSaveIsReportedAndKeepsTheTable()
    {
        const QList<QStringList> stored = WithCell(EmptyRows(), 0, 1, QStringLiteral("1班"));
        QCOMPARE(TimetableFiles::Store(Database(), kPersonal, stored), QString());
        Open();
        DbConnection holder; // the database is opened exclusively
        // Held open until after the right press, so the save the press starts fails; closed again
        // so the table can be read back.
        QVERIFY(holder.OpenDatabaseFile(Database(), QString(), false));
        QTest::mousePress(Grid()->viewport(), Qt::RightButton, Qt::NoModifier, CellCenter(0, 1));
        holder.Close();

        // The failure is shown as a warning titled 出错啦.
        QVERIFY(m_prompter->lastMessage().has_value());
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
        QCOMPARE(m_prompter->lastMessage()->icon, MessageIcon::Warning);
        // The stored table keeps its "1班" while the grid keeps the emptied cell.
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), stored);
        QCOMPARE(GridTexts(), EmptyRows());
    }

    // 打印: both timetables as saved, a page each, the choice still open saved first; here into a
    // PDF from the preview.
    void printPreviewsBothTimetablesAPageEach()
    {
        // The class timetable holds 体育 in row 5, column 7, so the second page can be told from the
        // first.
        QCOMPARE(TimetableFiles::Store(Database(), kClass, WithCell(EmptyRows(), 5, 7, QStringLiteral("体育"))),
                 QString());
        Open();
        // An open choice of "3班" that printing must store before reading the tables.
        DoubleClick(0, 1);
        Chooser()->setCurrentIndex(2);

        QTemporaryDir output;
        const QString path = output.filePath(QStringLiteral("课表.pdf"));
        // The path answers the text prompt the PDF save asks for.
        m_prompter->pushText(path);
        int pages = 0;
        // Runs in place of the modal preview: reads its page count, saves a screenshot when a
        // directory is set, and clicks the save button.
        m_runner->push([&](QDialog& preview) {
            pages = preview.findChild<QPrintPreviewWidget*>(QStringLiteral("打印预览"))->pageCount();
            const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
            if (!directory.isEmpty())
                QVERIFY(preview.grab().save(directory + QStringLiteral("/print-preview-timetable.png")));
            QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("按钮_保存PDF")), Qt::LeftButton);
        });
        const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!directory.isEmpty())
            QVERIFY(m_window->grab().save(directory + QStringLiteral("/timetable-window-print.png")));
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("按钮_打印")), Qt::LeftButton);

        // A single modal was run, the preview titled after the personal timetable.
        QCOMPARE(m_runner->titles(), QStringList {QStringLiteral("打印预览 - 个人课表")});
        QCOMPARE(pages, 2);
        // The choice left open was stored as printing began.
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), WithCell(EmptyRows(), 0, 1, QStringLiteral("3班")));
        const PdfReader pdf(path);
        QCOMPARE(pdf.Pages(), 2);
        // Portrait pages: narrower than high.
        QCOMPARE(pdf.PageSize().width() < pdf.PageSize().height(), true);
        // Each page's text is squeezed before the contains checks, so the checks do not depend on
        // spacing.
        const QString personal = PdfReader::Squeezed(pdf.Text(1));
        const QString classes = PdfReader::Squeezed(pdf.Text(2));
        for (const QString& part : TimetableStore::ColumnTitles()
                 + QStringList {QStringLiteral("个人课表"), QStringLiteral("学期：第一学期"), QStringLiteral("01"),
                                QStringLiteral("12"), QStringLiteral("3班"), QStringLiteral("第1页/共2页")})
            QVERIFY2(personal.contains(part), qPrintable(part));
        QVERIFY(classes.contains(QStringLiteral("班级课表")));
        QVERIFY(classes.contains(QStringLiteral("体育")));
        QVERIFY(classes.contains(QStringLiteral("第2页/共2页")));
    }

private:
    // Builds the window on the test's state, prompter and runner; waiting until it is exposed
    // makes the cells' visual rects usable.
    void Open()
    {
        m_window = std::make_unique<TimetableWindow>(*m_state, *m_prompter, *m_runner);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    QString Database() const { return m_state->user.semester.timetableDatabase; }
    QTabBar* Tabs() const { return m_window->findChild<QTabBar*>(QStringLiteral("选择夹1")); }

    // Gives TimetableGridDriver the window to search for the grid and the chooser.
    QWidget* Window() const override { return m_window.get(); }

    SemesterFixture m_semester;
    ProgramState* m_state = nullptr;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<ScriptedModalRunner> m_runner;
    std::unique_ptr<TimetableWindow> m_window;
};

LUMORA_TEST_MAIN(GridToolsTest, TimetableWindowTest)
#include "TimetableWindowTest.moc"
