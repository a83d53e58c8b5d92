/*
 * Drives a RecordBrowser pane, or a full MainWindow, against a real record database and asserts
 * what a person would see: page labels, grid rows and cells, column widths, fonts, search results
 * and warning messages. BrowserFixture prepares a semester once, then starts a fresh copy before
 * each test and stops it afterwards. Each test writes rows straight into the database through
 * DbConnection and DbRecordset, then shows a kind and acts through the widgets by their object
 * names. Insert, Show, Run and Search cover those steps, and a ScriptedPrompter records each
 * message so its title, text and icon can be checked.
 */
#include "RecordBrowser.h"

#include "BrowserFixture.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "MainWindow.h"
#include "PageState.h"
#include "PagingBar.h"
#include "ProgramState.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "TestApplication.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWheelEvent>

#include <memory>

namespace {

// One row to insert into a kind's table: the class goes to [班级], the name to [姓名] and the number
// to [学号], in that order in Insert's statement.
struct Student
{
    int classNumber;
    QString name;
    int number;
};

// Few enough to check by name; 学号 12 twice, and a name with an apostrophe.
const QList<Student> kNamedStudents = {
    {1, QStringLiteral("王五"), 12},   {1, QStringLiteral("李四"), 3}, {2, QStringLiteral("张三"), 12},
    {3, QStringLiteral("古丽'娜"), 7}, {3, QStringLiteral("艾米"), 5},
};

} // namespace

// Each test starts from the copy that init makes and from a grid of ten rows a page. Tests that
// need other sizes call SizeGrid again before inserting or showing anything.
class RecordBrowserTest : public QObject
{
    Q_OBJECT

private slots:
    // The semester is prepared once and copied for each test: preparing storage hashes a password.
    void initTestCase()
    {
        // Prepare fills this list with a line for each step that failed, so a broken setup is
        // reported with its reasons instead of a bare false.
        QStringList failures;
        QVERIFY2(m_pane.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        // Start must succeed before the pointers below are read, because State, Prompter and
        // Browser belong to the copy it starts. A new copy each time keeps one test's rows out of
        // the next.
        QVERIFY(m_pane.Start());
        // The three raw pointers are borrowed from the fixture and are valid only between Start
        // here and Stop in cleanup.
        m_state = m_pane.State();
        m_prompter = m_pane.Prompter();
        m_browser = m_pane.Browser();
        // 20-pixel rows in a 240-pixel grid: ten rows a page.
        SizeGrid(566, 240, 20);
    }

    // Stop runs after every test, including failed ones, so the next init starts from the prepared
    // semester again.
    void cleanup() { m_pane.Stop(); }

    // Each row inserts 25 records, numbered 1 to 25, into the kind, runs the commands in order and
    // checks the label, the row count and the first and last 学号. At ten rows a page, 25 records
    // make 3 pages: 1–10, 11–20 and 21–25, so the last page holds 5 rows.
    void pageCommandsWalkThePages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("firstNumber");
        QTest::addColumn<int>("rows");
        const QString students = QStringLiteral("学生信息");
        QTest::newRow("first page") << students << QStringList() << "1/3 ＆25条" << 1 << 10;
        QTest::newRow("next") << students << QStringList {"下一页"} << "2/3 ＆25条" << 11 << 10;
        QTest::newRow("next twice") << students << QStringList {"下一页", "下一页"} << "3/3 ＆25条" << 21 << 5;
        // A third 下一页 on page 3 stays on page 3. It neither wraps nor empties the grid.
        QTest::newRow("next past the end")
            << students << QStringList {"下一页", "下一页", "下一页"} << "3/3 ＆25条" << 21 << 5;
        QTest::newRow("last") << students << QStringList {"尾页"} << "3/3 ＆25条" << 21 << 5;
        // 上一页 on page 1 stays on page 1.
        QTest::newRow("previous on page 1") << students << QStringList {"上一页"} << "1/3 ＆25条" << 1 << 10;
        // After 尾页 and then 首页 the label reads only "1/3", with no record count, unlike the label
        // shown when the kind is first opened.
        QTest::newRow("first without count") << students << QStringList {"尾页", "首页"} << "1/3" << 1 << 10;
        // After 尾页, a jump to text that is not a number lands on page 1 and shows the count again.
        QTest::newRow("jump to no number") << students << QStringList {"尾页", "跳转:abc"} << "1/3 ＆25条" << 1 << 10;
        // A jump past the last page clamps to page 3.
        QTest::newRow("jump past the end") << students << QStringList {"跳转:99"} << "3/3 ＆25条" << 21 << 5;
        // A negative vertical delta (toward the user) moves forward one page, and a positive one
        // moves back. Both cases end on page 2.
        QTest::newRow("wheel toward the user") << students << QStringList {"wheel:-120"} << "2/3 ＆25条" << 11 << 10;
        QTest::newRow("wheel away from the user")
            << students << QStringList {"尾页", "wheel:120"} << "2/3 ＆25条" << 11 << 10;
        // A class record kind pages the same way as the student list.
        QTest::newRow("class records page too")
            << QStringLiteral("考勤管理") << QStringList {"下一页", "下一页"} << "3/3 ＆25条" << 21 << 5;
    }

    void pageCommandsWalkThePages()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, commands);
        QFETCH(QString, label);
        QFETCH(int, firstNumber);
        QFETCH(int, rows);
        // The class cycles 1, 2, 3 and 学号 equals i, so the expected 学号 on a page runs from
        // firstNumber to firstNumber + rows − 1.
        for (int i = 1; i <= 25; ++i)
            Insert(kind, {(i - 1) % 3 + 1, QStringLiteral("学生%1").arg(i), i});
        Show(kind);
        for (const QString& command : commands)
            Run(command);
        QCOMPARE(Pane().PageLabel(), label);
        QCOMPARE(m_browser->Grid()->rowCount(), rows);
        QCOMPARE(Pane().Cell(0, QStringLiteral("学号")), QString::number(firstNumber));
        // The last row's 学号 checks that the page holds a contiguous run. For example, on page 3
        // rows 0 to 4 must read 21 to 25.
        QCOMPARE(Pane().Cell(rows - 1, QStringLiteral("学号")), QString::number(firstNumber + rows - 1));
    }

    // After the current kind is switched without the grid being rebuilt, the page commands, the
    // wheel and the search must still act on what the grid shows.
    void commandsLeaveAKindWhoseColumnsAreNotShown_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("next") << "下一页";
        QTest::newRow("wheel") << "wheel:-120";
        QTest::newRow("search") << "search";
    }

    void commandsLeaveAKindWhoseColumnsAreNotShown()
    {
        QFETCH(QString, command);
        for (int i = 1; i <= 25; ++i)
            Insert(QStringLiteral("考勤管理"), {1, QStringLiteral("学生%1").arg(i), 100 + i});
        for (int i = 1; i <= 25; ++i)
            Insert(QStringLiteral("学生信息"), {1, QStringLiteral("学生%1").arg(i), i});
        Show(QStringLiteral("学生信息"));
        // As after a selection the permission check refused: the kind changed, the grid did not.
        m_state->user.currentKind = QStringLiteral("考勤管理");
        if (command == u"search")
            Search(QStringLiteral("学号"), QStringLiteral("大于(>)"), QStringLiteral("无(*)"), QStringLiteral("0"));
        else
            Run(command);
        QCOMPARE(Pane().PageLabel(), QStringLiteral("1/3 ＆25条"));
        QCOMPARE(Pane().Cell(0, QStringLiteral("学号")), QStringLiteral("1"));
        // 14 is the student column count, as in columnWidthsFollowTheGrid. The 考勤管理 layout has 6,
        // so an unchanged count means the columns were not rebuilt.
        QCOMPARE(m_browser->Grid()->columnCount(), 14);
    }

    // A purely horizontal wheel delta must not turn the page. Only the vertical part moves between
    // pages, as the wheel rows in pageCommandsWalkThePages show.
    void horizontalWheelKeepsThePage()
    {
        for (int i = 1; i <= 25; ++i)
            Insert(QStringLiteral("学生信息"), {1, QStringLiteral("学生%1").arg(i), i});
        Show(QStringLiteral("学生信息"));
        QWidget* viewport = m_browser->Grid()->viewport();
        const QPointF at(10, 10);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QCOMPARE(Pane().PageLabel(), QStringLiteral("1/3 ＆25条"));
    }

    // The page count is the record count divided by ten, rounded up: 20 makes 2 pages and 21 makes
    // 3. No records shows "0/0 ＆0条" instead of a page 1 of 0.
    void pageCountFollowsTheRecords_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("label");
        QTest::newRow("exact pages") << 20 << "1/2 ＆20条";
        QTest::newRow("one more") << 21 << "1/3 ＆21条";
        QTest::newRow("none") << 0 << "0/0 ＆0条";
    }

    void pageCountFollowsTheRecords()
    {
        QFETCH(int, records);
        QFETCH(QString, label);
        for (int i = 1; i <= records; ++i)
            Insert(QStringLiteral("学生信息"), {1, QStringLiteral("学生"), i});
        Show(QStringLiteral("学生信息"));
        QCOMPARE(Pane().PageLabel(), label);
        // The grid holds at most one page, so it has 10 rows for 20 or 21 records and 0 for none.
        QCOMPARE(m_browser->Grid()->rowCount(), std::min(records, 10));
        // With exactly 20 records the last page is full and starts at 11. This checks that no
        // empty third page exists.
        if (records == 20) {
            Run(QStringLiteral("尾页"));
            QCOMPARE(Pane().PageLabel(), QStringLiteral("2/2 ＆20条"));
            QCOMPARE(Pane().Cell(0, QStringLiteral("学号")), QStringLiteral("11"));
        }
    }

    // 30 records with 学号 > 5 leave 25 (6 to 30). Sorted descending, page 1 starts at 30 and page 2
    // runs from 20 down to 11.
    void pagingStaysWithinTheSearchButJumpReadsTheTable()
    {
        for (int i = 1; i <= 30; ++i)
            Insert(QStringLiteral("学生信息"), {1, QStringLiteral("学生%1").arg(i), i});
        Show(QStringLiteral("学生信息"));
        Search(QStringLiteral("学号"), QStringLiteral("大于(>)"), QStringLiteral("降序(DESC)"), QStringLiteral("5"));
        QCOMPARE(Pane().PageLabel(), QStringLiteral("1/3 ＆25条"));
        QCOMPARE(Pane().Cell(0, QStringLiteral("学号")), QStringLiteral("30"));
        Run(QStringLiteral("下一页"));
        QCOMPARE(Pane().PageLabel(), QStringLiteral("2/3 ＆25条"));
        QCOMPARE(Pane().Cell(0, QStringLiteral("学号")), QStringLiteral("20"));
        QCOMPARE(Pane().Cell(9, QStringLiteral("学号")), QStringLiteral("11"));
        // The jump button goes to page 2 of the table in its plain order and shows 11 first. 下一页,
        // by contrast, stayed within the descending search. The label keeps the search's "＆25条".
        Run(QStringLiteral("跳转:2"));
        QCOMPARE(Pane().PageLabel(), QStringLiteral("2/3 ＆25条"));
        QCOMPARE(Pane().Cell(0, QStringLiteral("学号")), QStringLiteral("11"));
    }

    // Expected pixel widths for each kind at a 566-pixel viewport. Their sums are 552 for
    // attendance, 551 for students and 550 for five columns, so every layout fits within the
    // viewport. A kind with no columns yields none.
    void columnWidthsFollowTheGrid_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("attendance") << "考勤管理" << QList<int> {45, 92, 92, 92, 92, 139};
        QTest::newRow("students") << "学生信息" << QList<int> {31, 31, 70, 31, 70, 31, 31, 31, 31, 31, 31, 31, 31, 70};
        QTest::newRow("five columns") << "班会记录" << QList<int> {45, 110, 110, 110, 175};
        QTest::newRow("no kind") << "学期信息" << QList<int> {};
    }

    void columnWidthsFollowTheGrid()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, widths);
        // init sized the viewport to 566 pixels, and the widths below are expected only for that
        // width.
        QCOMPARE(m_browser->Grid()->viewport()->width(), 566);
        // RebuildColumns is called directly, without ShowKind, so only the column layout is tested
        // and no records are read.
        m_browser->RebuildColumns(kind);
        QList<int> actual;
        for (int column = 0; column < m_browser->Grid()->columnCount(); ++column)
            actual << m_browser->Grid()->columnWidth(column);
        QCOMPARE(actual, widths);
    }

    void datesReadYearMonthDay()
    {
        DbConnection connection;
        // Opened with no password and the last argument false, the same way Insert opens it.
        QVERIFY(connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
        DbRecordset records;
        records.Bind(connection);
        // A statement without rows answers no; the error text says how it went.
        static_cast<void>(records.Open(
            QStringLiteral("insert into [考勤管理] ([班级], [姓名], [学号], [日期], [状态]) values (?, ?, ?, ?, ?)"),
            {1, QStringLiteral("张三"), 1, QDate(2015, 3, 1), QStringLiteral("迟到")}));
        // An insert returns no rows, so Open's answer is ignored. An empty LastErrorText is what
        // shows that the insert succeeded.
        QCOMPARE(connection.LastErrorText(), QString());
        // The connection is closed before Show, so the browser opens the file without a second
        // open handle, which unreadableSourceIsReportedAndTheBarStaysUsable shows can make reads
        // fail.
        connection.Close();
        Show(QStringLiteral("考勤管理"));
        // The stored date is shown as year-month-day, with no leading zeros on the month or day.
        QCOMPARE(Pane().Cell(0, QStringLiteral("日期")), QStringLiteral("2015-3-1"));
        QCOMPARE(Pane().Cell(0, QStringLiteral("状态")), QStringLiteral("迟到"));
    }

    // A day whose midnight the zone skips (São Paulo, 2018-11-04) shows as that day; ctest runs
    // this under that zone too.
    void aDayWhoseMidnightIsSkippedShowsAsItself()
    {
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
        DbRecordset records;
        records.Bind(connection);
        // A statement without rows answers no; the error text says how it went.
        static_cast<void>(
            records.Open(QStringLiteral("insert into [考勤管理] ([班级], [姓名], [学号], [日期]) values (?, ?, ?, ?)"),
                         {1, QStringLiteral("张三"), 1, QDate(2018, 11, 4)}));
        QCOMPARE(connection.LastErrorText(), QString());
        connection.Close();
        Show(QStringLiteral("考勤管理"));
        // The skipped-midnight day must still show its own day number. It must not slip to the
        // previous day.
        QCOMPARE(Pane().Cell(0, QStringLiteral("日期")), QStringLiteral("2018-11-4"));
    }

    // Each row sizes the grid, inserts 20 records and checks the rows per page. The expected
    // counts are smaller than grid height divided by row height (297 / 17 is about 17, but 15 is
    // expected), so part of the height is not used for rows. A grid too short for one row still
    // shows one row a page.
    void pageSizeFollowsTheRowHeight_data()
    {
        QTest::addColumn<int>("gridHeight");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("rowsPerPage");
        QTest::newRow("17-pixel rows") << 297 << 17 << 15;
        QTest::newRow("22-pixel rows") << 297 << 22 << 11;
        QTest::newRow("too short for a page") << 40 << 17 << 1;
    }

    void pageSizeFollowsTheRowHeight()
    {
        QFETCH(int, gridHeight);
        QFETCH(int, rowHeight);
        QFETCH(int, rowsPerPage);
        SizeGrid(566, gridHeight, rowHeight);
        // RowHeight must pick up the default section size that SizeGrid set, through
        // MeasureRowHeight.
        QCOMPARE(m_browser->RowHeight(), rowHeight);
        for (int i = 1; i <= 20; ++i)
            Insert(QStringLiteral("学生信息"), {1, QStringLiteral("学生"), i});
        Show(QStringLiteral("学生信息"));
        // The page size is stored per kind in ProgramState, and the grid shows exactly that many
        // rows.
        QCOMPARE(m_state->Page(QStringLiteral("学生信息"))->rowsPerPage, rowsPerPage);
        QCOMPARE(m_browser->Grid()->rowCount(), rowsPerPage);
    }

    void sliderSetsTheFontAndReturnsToTheRoot()
    {
        // The spy is attached before the slider moves, so the one reset request that moving it
        // should emit is counted.
        QSignalSpy reset(m_browser, &RecordBrowser::navigationResetRequested);
        auto* slider = m_browser->findChild<QSlider*>(QStringLiteral("滑块条1"));
        // The slider starts at 2 with a 10-point grid font. At 5 the font is 13 points. Both
        // checked positions differ from the point size by 8.
        QCOMPARE(slider->value(), 2);
        QCOMPARE(m_browser->Grid()->font().pointSize(), 10);
        const int before = m_browser->RowHeight();
        slider->setValue(5);
        QCOMPARE(m_browser->Grid()->font().pointSize(), 13);
        QCOMPARE(reset.count(), 1);
        // A larger font must raise the measured row height, and the header's default section size
        // must follow it, so later page sizes use the new height.
        QVERIFY(m_browser->RowHeight() > before);
        QCOMPARE(m_browser->RowHeight(), m_browser->Grid()->verticalHeader()->defaultSectionSize());
        // The in-grid edit box is kept two pixels taller than a row.
        QCOMPARE(m_browser->findChild<QLineEdit*>(QStringLiteral("编辑框_修改"))->height(), m_browser->RowHeight() + 2);
    }

    // Each row runs one search over the five named students and checks the label, the names in
    // grid order and at most one message.
    void searchShowsTheMatchingStudents_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("message"); // the one message shown; empty for none
        // 学号 = 12 matches 王五 (class 1) and 张三 (class 2) and shows them in insertion order.
        QTest::newRow("number equal") << "学号"
                                      << "等于(=)"
                                      << "无(*)"
                                      << "12"
                                      << "1/1 ＆2条" << QStringList {"王五", "张三"} << "";
        // With condition 无(*) the value is not used, so "ignored" still lists all five, sorted by
        // name in descending order.
        QTest::newRow("name descending") << "姓名"
                                         << "无(*)"
                                         << "降序(DESC)"
                                         << "ignored"
                                         << "1/1 ＆5条" << QStringList {"张三", "王五", "李四", "古丽'娜", "艾米"}
                                         << "";
        // A value containing an apostrophe must match the stored name exactly.
        QTest::newRow("apostrophe") << "姓名"
                                    << "等于(=)"
                                    << "无(*)"
                                    << "古丽'娜"
                                    << "1/1 ＆1条" << QStringList {"古丽'娜"} << "";
        // 学号 < 8 matches 3, 5 and 7, listed in ascending order as 李四, 艾米, 古丽'娜.
        QTest::newRow("number below, ascending") << "学号"
                                                 << "小于(<)"
                                                 << "升序(ASC)"
                                                 << "8"
                                                 << "1/1 ＆3条" << QStringList {"李四", "艾米", "古丽'娜"} << "";
        // A 学号 value that is not a whole number empties the result and gives one warning that
        // names the rejected text.
        QTest::newRow("no number") << "学号"
                                   << "大于(>)"
                                   << "无(*)"
                                   << "abc"
                                   << "0/0 ＆0条" << QStringList {} << "学号必须是整数：abc";
    }

    void searchShowsTheMatchingStudents()
    {
        QFETCH(QString, field);
        QFETCH(QString, condition);
        QFETCH(QString, order);
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(QStringList, names);
        QFETCH(QString, message);
        for (const Student& student : kNamedStudents)
            Insert(QStringLiteral("学生信息"), student);
        Show(QStringLiteral("学生信息"));
        Search(field, condition, order, value);
        // Any search, including a rejected one, sets the current action to 查询.
        QCOMPARE(m_state->user.currentAction, QStringLiteral("查询"));
        QCOMPARE(Pane().PageLabel(), label);
        QCOMPARE(Pane().Column(QStringLiteral("姓名")), names);
        if (message.isEmpty()) {
            // For a valid search, no message of any kind is allowed.
            QVERIFY(m_prompter->calls().empty());
        } else {
            // A word where a number belongs finds nothing, and the person is told why.
            QCOMPARE(m_prompter->calls().size(), size_t(1));
            QCOMPARE(m_prompter->calls().front().text, message);
            QCOMPARE(m_prompter->calls().front().icon, MessageIcon::Warning);
        }
    }

    // The field searched on stays chosen for the next search, whether 查询 was clicked or Enter
    // pressed in the value box.
    void searchKeepsItsFieldAndRunsOnEnter_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("查询 clicked") << false;
        QTest::newRow("Enter in the value box") << true;
    }

    // Each pass sets only the field, condition and value, then searches by click or Enter. The
    // second pass checks that 姓名 stayed selected and that the field list was not rebuilt with a
    // different size.
    void searchKeepsItsFieldAndRunsOnEnter()
    {
        QFETCH(bool, enter);
        for (const Student& student : kNamedStudents)
            Insert(QStringLiteral("学生信息"), student);
        Show(QStringLiteral("学生信息"));
        auto* fields = m_browser->findChild<QComboBox*>(QStringLiteral("组合框_字段名"));
        for (const QString& name : {QStringLiteral("艾米"), QStringLiteral("李四")}) {
            fields->setCurrentIndex(fields->findText(QStringLiteral("姓名")));
            auto* conditions = m_browser->findChild<QComboBox*>(QStringLiteral("组合框_条件"));
            conditions->setCurrentIndex(conditions->findText(QStringLiteral("等于(=)")));
            auto* value = m_browser->findChild<QLineEdit*>(QStringLiteral("编辑框_查找"));
            value->setText(name);
            if (enter)
                QTest::keyClick(value, Qt::Key_Return);
            else
                QTest::mouseClick(m_browser->findChild<QPushButton*>(QStringLiteral("按钮_查询")), Qt::LeftButton);
            QCOMPARE(Pane().Column(QStringLiteral("姓名")), QStringList {name});
            QCOMPARE(fields->currentText(), QStringLiteral("姓名"));
            // 14 fields, the same as the student column count checked in
            // commandsLeaveAKindWhoseColumnsAreNotShown.
            QCOMPARE(fields->count(), 14);
        }
        QVERIFY(m_prompter->calls().empty());
    }

    // A search whose source cannot be read (the file is held by another program) says why, and
    // leaves the bar as it was: the next search, once the file is free, finds the students.
    void unreadableSourceIsReportedAndTheBarStaysUsable_data()
    {
        QTest::addColumn<bool>("classFilter");
        QTest::newRow("search") << false;
        QTest::newRow("class filter") << true;
    }

    void unreadableSourceIsReportedAndTheBarStaysUsable()
    {
        QFETCH(bool, classFilter);
        for (const Student& student : kNamedStudents)
            Insert(QStringLiteral("学生信息"), student);
        Show(QStringLiteral("学生信息"));
        // While this second connection holds the file open, the search or filter below is expected
        // to fail to read it. Closing it afterwards makes the file readable again for the retry.
        DbConnection holder;
        QVERIFY(holder.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
        auto* filter = m_browser->findChild<QComboBox*>(QStringLiteral("组合框1"));
        if (classFilter)
            emit filter->textActivated(QStringLiteral("3"));
        else
            Search(QStringLiteral("学号"), QStringLiteral("等于(=)"), QStringLiteral("无(*)"), QStringLiteral("12"));
        // It is closed only after the failed attempt and before any checks, so the retry below can
        // read the file.
        holder.Close();

        // Exactly one message, of which only the start of the text is fixed. The rest is the
        // underlying error, which is printed if the check fails.
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->calls().front().title, QStringLiteral("出错啦"));
        QVERIFY2(m_prompter->calls().front().text.startsWith(QStringLiteral("查询没有完成：记录数据库无法打开：")),
                 qPrintable(m_prompter->calls().front().text));
        QCOMPARE(Pane().PageLabel(), QStringLiteral("0/0 ＆0条"));
        auto* fields = m_browser->findChild<QComboBox*>(QStringLiteral("组合框_字段名"));
        QCOMPARE(fields->count(), 14);
        // After a failed class filter the field list shows 班级, and after a failed search it keeps
        // 学号. The lists keep their full counts of 14 fields and 4 conditions.
        QCOMPARE(fields->currentText(), classFilter ? QStringLiteral("班级") : QStringLiteral("学号"));
        QCOMPARE(m_browser->findChild<QComboBox*>(QStringLiteral("组合框_条件"))->count(), 4);

        Search(QStringLiteral("学号"), QStringLiteral("等于(=)"), QStringLiteral("无(*)"), QStringLiteral("12"));
        QCOMPARE(Pane().PageLabel(), QStringLiteral("1/1 ＆2条"));
        QCOMPARE(Pane().Column(QStringLiteral("姓名")), QStringList({"王五", "张三"}));
        // The retry succeeds without adding a second message, so the count stays at one.
        QCOMPARE(m_prompter->calls().size(), size_t(1));
    }

    // A screen reader reads a label's text; the choices without a label of their own say what
    // they are.
    void screenReadersHearTheBar()
    {
        for (const Student& student : kNamedStudents)
            Insert(QStringLiteral("学生信息"), student);
        Show(QStringLiteral("学生信息"));
        // Each combo without a label of its own must give a screen reader this name.
        const QList<QPair<QString, QString>> choices = {{QStringLiteral("组合框_字段名"), QStringLiteral("查询字段")},
                                                        {QStringLiteral("组合框_条件"), QStringLiteral("查询条件")},
                                                        {QStringLiteral("组合框_排序"), QStringLiteral("排序方式")}};
        for (const auto& [control, name] : choices) {
            QAccessibleInterface* choice
                = QAccessible::queryAccessibleInterface(m_browser->findChild<QComboBox*>(control));
            QVERIFY(choice);
            QCOMPARE(choice->text(QAccessible::Name), name);
        }
        auto* label = m_browser->findChild<QLabel*>(QStringLiteral("透明标签_分页提示"));
        // The label has no accessible name of its own, yet its accessible interface must still
        // report the visible text. Five students fit on one page, hence "1/1 ＆5条".
        QCOMPARE(label->accessibleName(), QString());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("1/1 ＆5条"));
    }

    void searchOnAClassRecordKind()
    {
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
        DbRecordset records;
        records.Bind(connection);
        // Three attendance rows on consecutive days of one month, each with its own 学号.
        for (int day = 1; day <= 3; ++day)
            // A statement without rows answers no; the error text says how it went.
            static_cast<void>(records.Open(
                QStringLiteral("insert into [考勤管理] ([班级], [姓名], [学号], [日期]) values (?, ?, ?, ?)"),
                {1, QStringLiteral("学生%1").arg(day), day, QDate(2015, 3, day)}));
        connection.Close();
        Show(QStringLiteral("考勤管理"));
        // A date can be typed in the same unpadded year-month-day form the grid shows. 大于 the
        // first day keeps the later two.
        Search(QStringLiteral("日期"), QStringLiteral("大于(>)"), QStringLiteral("无(*)"), QStringLiteral("2015-3-1"));
        QCOMPARE(Pane().PageLabel(), QStringLiteral("1/1 ＆2条"));
        QCOMPARE(Pane().Column(QStringLiteral("日期")), QStringList({"2015-3-2", "2015-3-3"}));
        // A date value that cannot be read as a date gives an empty result.
        Search(QStringLiteral("日期"), QStringLiteral("等于(=)"), QStringLiteral("无(*)"), QStringLiteral("昨天"));
        QCOMPARE(Pane().PageLabel(), QStringLiteral("0/0 ＆0条"));
    }

    // Condition 无(*) with a value is refused. For a text field the warning points at the prompt
    // and the condition list drops open. For a number field it does neither.
    void incompleteSearchIsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("dropsDown");
        QTest::newRow("text field") << "姓名"
                                    << "语法错误，请根据提示重新操作！" << true;
        QTest::newRow("number field") << "班级"
                                      << "语法错误，请重新操作！" << false;
    }

    void incompleteSearchIsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        QFETCH(bool, dropsDown);
        for (const Student& student : kNamedStudents)
            Insert(QStringLiteral("学生信息"), student);
        Show(QStringLiteral("学生信息"));
        Search(QStringLiteral("学号"), QStringLiteral("等于(=)"), QStringLiteral("无(*)"), QStringLiteral("12"));
        // The query from the valid 学号 = 12 search is kept so the refused search can be checked not
        // to replace it.
        const ListQuery before = m_browser->CurrentListQuery();
        Search(field, QStringLiteral("无(*)"), QStringLiteral("无(*)"), QStringLiteral("x"));
        QCOMPARE(m_prompter->calls().size(), std::size_t(1));
        QCOMPARE(m_prompter->calls().front().title, QStringLiteral("系统提示"));
        QCOMPARE(m_prompter->calls().front().text, message);
        QCOMPARE(m_prompter->calls().front().icon, MessageIcon::Warning);
        auto* conditions = m_browser->findChild<QComboBox*>(QStringLiteral("组合框_条件"));
        QCOMPARE(conditions->view()->isVisible(), dropsDown);
        // The open list is closed so it does not stay over later checks or tests.
        conditions->hidePopup();
        QCOMPARE(Pane().PageLabel(), QStringLiteral("1/1 ＆2条"));
        QCOMPARE(Pane().Column(QStringLiteral("姓名")), QStringList({"王五", "张三"}));
        QVERIFY(m_browser->CurrentListQuery() == before);
        // The page commands keep reading what the grid shows.
        Run(QStringLiteral("下一页"));
        QCOMPARE(Pane().Column(QStringLiteral("姓名")), QStringList({"王五", "张三"}));
    }

    // Every kind's filter lists 全部 first and then each class found in its table. Choosing an entry
    // lists that class, or everything for 全部.
    void classFilterListsOneClass_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("class 3") << "学生信息"
                                 << "3" << QStringList {"古丽'娜", "艾米"};
        QTest::newRow("all") << "学生信息"
                             << "全部" << QStringList {"王五", "李四", "张三", "古丽'娜", "艾米"};
        QTest::newRow("class of a record kind") << "宿舍管理"
                                                << "1" << QStringList {"王五", "李四"};
    }

    // The classes other than 全部 are sorted before comparison, so only the order of 全部 is fixed.
    void classFilterListsOneClass()
    {
        QFETCH(QString, kind);
        QFETCH(QString, entry);
        QFETCH(QStringList, names);
        for (const Student& student : kNamedStudents)
            Insert(kind, student);
        Show(kind);
        auto* filter = m_browser->findChild<QComboBox*>(QStringLiteral("组合框1"));
        QStringList entries;
        for (int i = 0; i < filter->count(); ++i)
            entries << filter->itemText(i);
        QCOMPARE(entries.value(0), QStringLiteral("全部"));
        entries.removeFirst();
        entries.sort();
        QCOMPARE(entries, QStringList({"1", "2", "3"}));
        // A prior 学号 = 12 search runs first. Class 3 then yields 古丽'娜 and 艾米, neither of whom has
        // 学号 12, so the class filter does not combine with that condition.
        Search(QStringLiteral("学号"), QStringLiteral("等于(=)"), QStringLiteral("无(*)"), QStringLiteral("12"));
        filter->setCurrentIndex(filter->findText(entry));
        emit filter->textActivated(entry);
        QCOMPARE(m_state->user.currentAction, QStringLiteral("查询"));
        QCOMPARE(Pane().Column(QStringLiteral("姓名")), names);
        // Choosing 全部 leaves the query without a class number, and any other choice sets one.
        QCOMPARE(!m_browser->CurrentListQuery().query.classNumber.has_value(), entry == u"全部");
    }

    // A class that exists only in 学生信息 must not remain in the filter once the empty 值日卫生 kind is
    // shown: the filter is rebuilt for each kind.
    void emptyTableLeavesOnlyAll()
    {
        Insert(QStringLiteral("学生信息"), {4, QStringLiteral("张三"), 1});
        Show(QStringLiteral("学生信息"));
        Show(QStringLiteral("值日卫生"));
        auto* filter = m_browser->findChild<QComboBox*>(QStringLiteral("组合框1"));
        QCOMPARE(filter->count(), 1);
        QCOMPARE(filter->itemText(0), QStringLiteral("全部"));
        QCOMPARE(Pane().PageLabel(), QStringLiteral("0/0 ＆0条"));
    }

    // 按钮_清空条件 resets the condition, order and value to their first entries, resets the class
    // filter to 全部 and reloads all five students.
    void clearingConditionsShowsTheWholeTable()
    {
        for (const Student& student : kNamedStudents)
            Insert(QStringLiteral("学生信息"), student);
        Show(QStringLiteral("学生信息"));
        Search(QStringLiteral("学号"), QStringLiteral("等于(=)"), QStringLiteral("降序(DESC)"), QStringLiteral("12"));
        QCOMPARE(Pane().PageLabel(), QStringLiteral("1/1 ＆2条"));
        m_browser->findChild<QPushButton*>(QStringLiteral("按钮_清空条件"))->click();
        QCOMPARE(Pane().PageLabel(), QStringLiteral("1/1 ＆5条"));
        QCOMPARE(m_browser->findChild<QComboBox*>(QStringLiteral("组合框_条件"))->currentIndex(), 0);
        QCOMPARE(m_browser->findChild<QComboBox*>(QStringLiteral("组合框_排序"))->currentIndex(), 0);
        QCOMPARE(m_browser->findChild<QLineEdit*>(QStringLiteral("编辑框_查找"))->text(), QString());
        QCOMPARE(m_browser->findChild<QComboBox*>(QStringLiteral("组合框1"))->currentText(), QStringLiteral("全部"));
    }

    // Inside MainWindow a font step on the slider returns the navigation to its root, leaves the
    // page label showing "-/-" and still applies the new font to the grid.
    void mainWindowShowsKindsAndReturnsToTheRootOnAFontStep()
    {
        for (const Student& student : kNamedStudents)
            Insert(QStringLiteral("学生信息"), student);
        m_browser->hide(); // the main window shows a pane of its own
        // These user settings are set before the window is built so that it opens as a logged-in
        // 管理员 outside guide mode.
        m_state->user.loggedIn = true;
        m_state->user.guideMode = false;
        m_state->user.group = QStringLiteral("管理员");
        ScriptedModalRunner runner;
        MainWindow window(*m_state, *m_prompter, runner);
        QVERIFY(window.SelectNavigationItem(QStringLiteral("学生信息")));
        auto* label = window.findChild<QLabel*>(QStringLiteral("透明标签_分页提示"));
        // The page size depends on the window's height here, not on the test.
        const PageState& page = *m_state->Page(QStringLiteral("学生信息"));
        // The window sets the page size from its own height, so the expected page count is read
        // back from the state. Five records need one page when rows per page is five or more.
        QCOMPARE(label->text(), QStringLiteral("1/%1 ＆5条").arg(page.pageCount));
        QCOMPARE(window.Browser()->Grid()->rowCount(), std::min(5, page.rowsPerPage));
        window.findChild<QSlider*>(QStringLiteral("滑块条1"))->setValue(5);
        QCOMPARE(window.Breadcrumb(), QStringLiteral("导航菜单 >.."));
        QCOMPARE(label->text(), QStringLiteral("-/-"));
        QCOMPARE(window.Browser()->Grid()->font().pointSize(), 13);
    }

    // Choosing a kind whose record database cannot be read says why, rather than showing an empty
    // table as if the class had no records.
    void anUnreadableRecordDatabaseIsReportedWhenAKindIsChosen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("damaged") << "damaged";
        QTest::newRow("missing") << "missing";
        QTest::newRow("held") << "held";
    }

    // Three ways of making the record database unreadable before the window opens. In each case a
    // real click on 学生信息 in the tree must produce one warning, not an empty grid.
    void anUnreadableRecordDatabaseIsReportedWhenAKindIsChosen()
    {
        QFETCH(QString, how);
        const QString database = m_state->user.semester.database;
        DbConnection holder;
        if (how == u"damaged") {
            QFile file(database);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Overwrites the first 4096 bytes with a fill byte, so the file exists but cannot be
            // opened as a database.
            QCOMPARE(file.write(QByteArray(4096, 'x')), qint64(4096));
        } else if (how == u"missing") {
            QVERIFY(QFile::remove(database));
        } else {
            QVERIFY(holder.OpenDatabaseFile(database, QString(), false));
        }
        m_state->user.loggedIn = true;
        m_state->user.guideMode = false;
        m_state->user.group = QStringLiteral("管理员");
        ScriptedModalRunner runner;
        MainWindow window(*m_state, *m_prompter, runner);
        window.show();
        auto* tree = window.findChild<QTreeWidget*>();
        QVERIFY(tree);
        const QList<QTreeWidgetItem*> found
            = tree->findItems(QStringLiteral("学生信息"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), qsizetype(1));
        // Every ancestor is expanded and the item is scrolled into view, so the click point below
        // lands on the item itself.
        for (QTreeWidgetItem* parent = found.front()->parent(); parent; parent = parent->parent())
            parent->setExpanded(true);
        tree->scrollToItem(found.front());
        const QPoint at = tree->visualItemRect(found.front()).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);

        // The click must select the item even though reading then fails.
        QCOMPARE(tree->currentItem(), found.front());
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->calls().front().title, QStringLiteral("出错啦"));
        QCOMPARE(m_prompter->calls().front().icon, MessageIcon::Warning);
        QVERIFY2(m_prompter->calls().front().text.startsWith(QStringLiteral("记录没有读出：记录数据库无法打开：")),
                 qPrintable(m_prompter->calls().front().text));
        // Reading must not create a replacement file where the database was removed.
        if (how == u"missing")
            QVERIFY2(!QFile::exists(database), "reading must not make an empty file in place of the missing one");
        grabToFile(window, QStringLiteral("/tmp/i18-unreadable-%1.png").arg(how));
    }

    // The page label reads in full (its whole text inside its own box and inside the bar) in the
    // pane at 900 pixels and in the main window at its narrowest: at once when a kind is shown, as
    // a person would see it before anything else runs, after a click on 尾页, and with the numbers
    // of a million records.
    void pageLabelReadsInFull_data()
    {
        QTest::addColumn<bool>("inMainWindow");
        QTest::newRow("pane at 900 pixels") << false;
        QTest::newRow("main window at its narrowest") << true;
    }

    // The label is checked three times: right after the kind is shown, after 尾页, and with very
    // large numbers. Each time its text and its placement inside its parent are checked.
    void pageLabelReadsInFull()
    {
        QFETCH(bool, inMainWindow);
        for (int i = 1; i <= 25; ++i)
            Insert(QStringLiteral("学生信息"), {1, QStringLiteral("学生%1").arg(i), i});
        ScriptedModalRunner runner;
        std::unique_ptr<MainWindow> window;
        QWidget* pane = m_browser;
        if (inMainWindow) {
            m_browser->hide(); // the main window shows a pane of its own
            m_state->user.loggedIn = true;
            m_state->user.guideMode = false;
            m_state->user.group = QStringLiteral("管理员");
            window = std::make_unique<MainWindow>(*m_state, *m_prompter, runner);
            // A width of 1 is below any minimum, so the window opens at its narrowest width.
            window->resize(1, 700);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            QVERIFY(window->SelectNavigationItem(QStringLiteral("学生信息")));
            pane = window->Browser();
        } else {
            QCOMPARE(m_browser->width(), 900);
            Show(QStringLiteral("学生信息"));
        }
        QWidget* shown = window ? static_cast<QWidget*>(window.get()) : m_browser;
        auto* label = pane->findChild<QLabel*>(QStringLiteral("透明标签_分页提示"));
        // The first arg fills %1 with window or pane and leaves %2 for the shot number given at
        // each save.
        const QString file = QStringLiteral("/tmp/i19-page-label-%1-%2.png")
                                 .arg(inMainWindow ? QStringLiteral("window") : QStringLiteral("pane"));
        QVERIFY2(label->text().startsWith(u"1/"), qPrintable(label->text()));
        QVERIFY2(ReadsInFull(*label), qPrintable(LabelGeometry(*label)));
        shown->grab().save(file.arg(1));

        QTest::mouseClick(pane->findChild<QPushButton*>(QStringLiteral("按钮_尾页")), Qt::LeftButton);
        QVERIFY2(label->text().endsWith(QStringLiteral(" ＆25条")), qPrintable(label->text()));
        QVERIFY2(ReadsInFull(*label), qPrintable(LabelGeometry(*label)));

        // The first three values appear as the page, page count and record count in the label
        // checked next.
        pane->findChild<PagingBar*>()->ShowPage({99999, 100000, 1000000, 10}, true);
        QCOMPARE(label->text(), QStringLiteral("99999/100000 ＆1000000条"));
        // Wider than the narrowest window leaves for it: the window widens, over a few layout passes.
        QTRY_VERIFY2(ReadsInFull(*label), qPrintable(LabelGeometry(*label)));
        shown->grab().save(file.arg(2));
    }

private:
    // A new probe is returned on each call, so each check reads the pane as it is now.
    RecordPaneProbe Pane() const { return m_pane.Pane(); }

    static void grabToFile(QWidget& window, const QString& path) { window.grab().save(path); }

    // True only when the label is visible, at least as large as its size hint in both directions,
    // and lies wholly inside its parent's rectangle, so no part of the text is cut off.
    static bool ReadsInFull(const QLabel& label)
    {
        const QSize needed = label.sizeHint();
        return label.isVisible() && label.width() >= needed.width() && label.height() >= needed.height()
            && label.parentWidget()->rect().contains(label.geometry());
    }

    // Builds the failure text: the label's text, geometry and size hint, and its parent's size.
    static QString LabelGeometry(const QLabel& label)
    {
        QString text;
        QDebug(&text) << label.text() << "at" << label.geometry() << "needs" << label.sizeHint() << "in"
                      << label.parentWidget()->size();
        return text;
    }

    // Sizes the grid so that its viewport is viewportWidth wide, with rows rowHeight high.
    void SizeGrid(int viewportWidth, int height, int rowHeight)
    {
        QTableWidget* grid = m_browser->Grid();
        // The first size guesses 40 pixels for the frame and scroll bar. After events run, the
        // second size adds the measured difference between grid and viewport widths, so the
        // viewport ends exactly viewportWidth wide.
        grid->setFixedSize(viewportWidth + 40, height);
        QCoreApplication::processEvents();
        grid->setFixedSize(viewportWidth + grid->width() - grid->viewport()->width(), height);
        QCoreApplication::processEvents();
        // A minimum of one pixel lets small default row heights apply instead of being raised to
        // the style's minimum.
        grid->verticalHeader()->setMinimumSectionSize(1);
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
        // The browser measures the new row height now. Page sizes are computed from this value
        // when a kind is next shown.
        m_browser->MeasureRowHeight();
    }

    // Each call opens and closes its own connection, so no handle is left open while the browser
    // reads. The kind is used directly as the table name, and the three values are bound as
    // parameters.
    void Insert(const QString& kind, const Student& student)
    {
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
        DbRecordset records;
        records.Bind(connection);
        // A statement without rows answers no; the error text says how it went.
        static_cast<void>(
            records.Open(QStringLiteral("insert into [%1] ([班级], [姓名], [学号]) values (?, ?, ?)").arg(kind),
                         {student.classNumber, student.name, student.number}));
        QCOMPARE(connection.LastErrorText(), QString());
        connection.Close();
    }

    // Sets the current kind and the 查看 action in the state first, then calls ShowKind, so the
    // browser starts from a plain view of that kind.
    void Show(const QString& kind)
    {
        m_state->user.currentKind = kind;
        m_state->user.currentAction = QStringLiteral("查看");
        m_browser->ShowKind(kind);
    }

    // "下一页" and the other button texts, "跳转:text" and "wheel:delta".
    void Run(const QString& command)
    {
        // The argument is the text after the first colon, and it is empty for a command without
        // one.
        const QString argument = command.section(u':', 1);
        if (command.startsWith(u"wheel")) {
            QWidget* viewport = m_browser->Grid()->viewport();
            const QPointF at(10, 10);
            // The argument becomes the vertical wheel delta, with no horizontal part. For example,
            // "wheel:-120" sends a delta of 0, −120.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, argument.toInt()), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            return;
        }
        // Maps each page command to its button's object name.
        static const QMap<QString, QString> buttons = {
            {QStringLiteral("首页"), QStringLiteral("按钮_首页")},
            {QStringLiteral("上一页"), QStringLiteral("按钮_上一页")},
            {QStringLiteral("下一页"), QStringLiteral("按钮_下一页")},
            {QStringLiteral("尾页"), QStringLiteral("按钮_尾页")},
            {QStringLiteral("跳转"), QStringLiteral("按钮_跳转")},
        };
        const QString name = command.section(u':', 0, 0);
        // The jump box is filled before the click, so 按钮_跳转 reads the target page from it.
        if (name == u"跳转")
            m_browser->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(argument);
        auto* button = m_browser->findChild<QPushButton*>(buttons.value(name));
        // A command with no matching button fails here and names the command.
        QVERIFY2(button, qPrintable(command));
        button->click();
    }

    void Search(const QString& field, const QString& condition, const QString& order, const QString& value)
    {
        // Selects the combo entry whose text matches exactly. If the text is missing, findText
        // gives −1, the current text becomes empty and the comparison fails.
        auto choose = [this](const char* name, const QString& text) {
            auto* combo = m_browser->findChild<QComboBox*>(QString::fromUtf8(name));
            combo->setCurrentIndex(combo->findText(text));
            QCOMPARE(combo->currentText(), text);
        };
        choose("组合框_字段名", field);
        choose("组合框_条件", condition);
        choose("组合框_排序", order);
        m_browser->findChild<QLineEdit*>(QStringLiteral("编辑框_查找"))->setText(value);
        // Values are set and then 按钮_查询 is clicked, the same path a person takes.
        // searchKeepsItsFieldAndRunsOnEnter covers the Enter key.
        m_browser->findChild<QPushButton*>(QStringLiteral("按钮_查询"))->click();
    }

    // Owns the prepared semester and each test's running copy. The three pointers below are
    // refreshed from it in init.
    BrowserFixture m_pane;
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    RecordBrowser* m_browser = nullptr;
};

LUMORA_TEST_MAIN(RecordBrowserTest)
#include "RecordBrowserTest.moc"
