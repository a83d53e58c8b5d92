/*
 * Qt Test cases that drive a RecordBrowser through BrowserFixture: sorting by header clicks and by
 * the search bar across pages, quick search by pinyin, number and text, the paging keys, exporting
 * and copying what is shown, the empty-register hint, and the shortcut names. Before each test,
 * init starts the fixture, inserts the seven absence rows into 考勤管理 and shows that kind at three
 * rows a page. cleanup stops the fixture after each test. The helpers find widgets by object name
 * and read the shown page through the probe that Pane() returns.
 */
#include "BrowserFixture.h"
#include "ProgramState.h"
#include "RecordBrowser.h"
#include "RecordStore.h"
#include "RecordToolbar.h"
#include "ScriptedPrompter.h"
#include "TestApplication.h"
#include "Workbook.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

namespace {

// Fixes the year at 2015, so only month and day vary and every date shows as 2015-M-D, e.g. Day(3,
// 9) shows as 2015-3-9.
QDate Day(int month, int day)
{
    return QDate(2015, month, day);
}

// Seven absences, three rows a page: every order crosses pages. Names, numbers and dates are
// inserted out of every order, and each sorts differently as text than as what it is.
const QList<QVariantList> kAbsences = {
    {1, QStringLiteral("王五"), 100, Day(3, 10), QStringLiteral("病假"), QStringLiteral("a")},
    {2, QStringLiteral("艾米"), 2, Day(3, 9), QStringLiteral("事假"), QStringLiteral("b")},
    {1, QStringLiteral("张三"), 10, Day(11, 1), QStringLiteral("病假"), QStringLiteral("c")},
    {2, QStringLiteral("李四"), 9, Day(2, 28), QStringLiteral("旷课"), QStringLiteral("d")},
    {1, QStringLiteral("曾小明"), 31, Day(3, 1), QStringLiteral("病假"), QStringLiteral("e")},
    {2, QStringLiteral("白雪"), 1000, Day(12, 31), QStringLiteral("事假"), QStringLiteral("f")},
    {1, QStringLiteral("陈晨"), 5, Day(1, 5), QStringLiteral("病假"), QStringLiteral("g")},
};

// A student of the register: class, name and number, the other eleven columns empty.
QVariantList Student(int classNumber, const QString& name, int number)
{
    // Five values are given here, so the loop appends nine empty strings to reach the fourteen
    // columns the register row takes.
    QVariantList row {classNumber, name, number, QStringLiteral("男"), Day(9, 1)};
    while (row.size() < 14)
        row << QString();
    return row;
}

// Surnames read otherwise than their most common reading, and Latin names.
const QList<QVariantList> kStudents = {
    Student(1, QStringLiteral("张梓轩"), 1201),  Student(1, QStringLiteral("曾小明"), 1202),
    Student(1, QStringLiteral("单田芳"), 1203),  Student(2, QStringLiteral("解放"), 1204),
    Student(2, QStringLiteral("仇英"), 1205),    Student(2, QStringLiteral("朴树"), 1206),
    Student(1, QStringLiteral("区志"), 1207),    Student(2, QStringLiteral("查理"), 1208),
    Student(2, QStringLiteral("Tom Lee"), 1209), Student(1, QStringLiteral("李Anna"), 1210),
};

} // namespace

class SortAndSearchTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; if Prepare fails, the failures it collected are joined one per
    // line as the failure message.
    void initTestCase()
    {
        QStringList failures;
        QVERIFY2(m_pane.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    // Runs before every test function and before every data row, so each case starts from the
    // state built here.
    void init()
    {
        QVERIFY(m_pane.Start());
        m_browser = m_pane.Browser();
        // Shortcuts act in the active window only.
        m_browser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_browser));
        // 20-pixel rows in a 100-pixel grid: three rows a page.
        m_pane.SizeGrid({606, 100}, 20);
        // Each test sees these seven rows in insertion order unless it sorts, filters or searches.
        QVERIFY(m_pane.State()->Records().Insert(QStringLiteral("考勤管理"), kAbsences));
        m_pane.State()->user.currentKind = QStringLiteral("考勤管理");
        m_pane.State()->user.currentAction = QStringLiteral("查看");
        // The current kind and action are set in the user state before ShowKind is called.
        m_browser->ShowKind(QStringLiteral("考勤管理"));
    }

    // Stops the fixture after each test, so the next init must Start it again.
    void cleanup() { m_pane.Stop(); }

    // An odd number of clicks on a header gives ascending order and an even number gives
    // descending, so three clicks give ascending again (see the order check in the test body).
    void headerClicksSortEveryPage_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("classFilter"); // empty for every class
        QTest::addColumn<QStringList>("shown"); // the column on every page, first to last

        // Names in the engine's pinyin order, which reads 曾 by its common reading ceng.
        QTest::newRow("姓名 ascending") << "姓名" << 1 << QString()
                                        << QStringList {"艾米", "白雪", "曾小明", "陈晨", "李四", "王五", "张三"};
        QTest::newRow("姓名 descending") << "姓名" << 2 << QString()
                                         << QStringList {"张三", "王五", "李四", "陈晨", "曾小明", "白雪", "艾米"};
        // As text, "1000" and "100" would sort before "2"; as numbers, 2 comes first.
        QTest::newRow("学号 as numbers") << "学号" << 1 << QString()
                                         << QStringList {"2", "5", "9", "10", "31", "100", "1000"};
        QTest::newRow("学号 descending") << "学号" << 2 << QString()
                                         << QStringList {"1000", "100", "31", "10", "9", "5", "2"};
        // As text, "2015-11-1" would sort before "2015-2-28"; as dates, 2015-2-28 comes before
        // 2015-11-1.
        QTest::newRow("日期 as dates") << "日期" << 1 << QString()
                                       << QStringList {"2015-1-5",  "2015-2-28", "2015-3-1",  "2015-3-9",
                                                       "2015-3-10", "2015-11-1", "2015-12-31"};
        QTest::newRow("日期 descending") << "日期" << 2 << QString()
                                         << QStringList {"2015-12-31", "2015-11-1", "2015-3-10", "2015-3-9",
                                                         "2015-3-1",   "2015-2-28", "2015-1-5"};
        // Class 1 holds 王五 100, 张三 10, 曾小明 31 and 陈晨 5, which sort as 5, 10, 31, 100 and fill two
        // pages.
        QTest::newRow("学号 within class 1") << "学号" << 1 << "1" << QStringList {"5", "10", "31", "100"};
        // Class 2 holds 艾米 3-9, 李四 2-28 and 白雪 12-31, which fit on one page in descending date
        // order.
        QTest::newRow("日期 within class 2, descending")
            << "日期" << 2 << "2" << QStringList {"2015-12-31", "2015-3-9", "2015-2-28"};
        QTest::newRow("three clicks turn back")
            << "学号" << 3 << QString() << QStringList {"2", "5", "9", "10", "31", "100", "1000"};
    }

    void headerClicksSortEveryPage()
    {
        QFETCH(QString, column);
        QFETCH(int, clicks);
        QFETCH(QString, classFilter);
        QFETCH(QStringList, shown);
        // The class filter is chosen before the clicks, so the sort applies to the filtered rows.
        if (!classFilter.isEmpty())
            ChooseClass(classFilter);
        for (int i = 0; i < clicks; ++i)
            ClickHeader(column);

        QHeaderView* header = m_browser->Grid()->horizontalHeader();
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), Pane().ColumnIndex(column));
        // With clicks = 3, 3 % 2 == 1, so the indicator is expected to be ascending.
        QCOMPARE(header->sortIndicatorOrder(), clicks % 2 == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
        // EveryPage leaves the browser on the last page, so the first-page button is clicked below
        // to check that paging back keeps the order.
        QCOMPARE(EveryPage(column), shown);
        // Back to the first page, the order holds.
        m_browser->findChild<QPushButton*>(QStringLiteral("按钮_首页"))->click();
        // Three rows a page, so the first page shows the first three of the expected order.
        QCOMPARE(Pane().Column(column), shown.mid(0, 3));
    }

    // The Part's own order, chosen in the search bar, shows as the header's arrow and pages alike;
    // 清空条件 drops it.
    void orderChoiceSortsAndShowsTheArrow()
    {
        // Choose only sets the combo boxes; the order takes effect when 按钮_查询 is clicked.
        Choose(QStringLiteral("组合框_字段名"), QStringLiteral("学号"));
        Choose(QStringLiteral("组合框_排序"), QStringLiteral("降序(DESC)"));
        m_browser->findChild<QPushButton*>(QStringLiteral("按钮_查询"))->click();
        QCOMPARE(EveryPage(QStringLiteral("学号")), (QStringList {"1000", "100", "31", "10", "9", "5", "2"}));
        QHeaderView* header = m_browser->Grid()->horizontalHeader();
        QCOMPARE(header->sortIndicatorSection(), Pane().ColumnIndex(QStringLiteral("学号")));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

        m_browser->findChild<QPushButton*>(QStringLiteral("按钮_清空条件"))->click();
        QVERIFY(!header->isSortIndicatorShown());
        // With the order dropped, the first page shows insertion order again, which is the 学号 of
        // the first three rows of kAbsences.
        QCOMPARE(Pane().Column(QStringLiteral("学号")), (QStringList {"100", "2", "10"}));
    }

    // Expected names are listed in the register's insertion order, because no sort is applied in
    // these cases.
    void quickSearchFindsByPinyinNumberAndText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("classFilter");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("initials") << "zzx" << QString() << QStringList {"张梓轩"};
        QTest::newRow("full pinyin") << "zhangzixuan" << QString() << QStringList {"张梓轩"};
        QTest::newRow("full pinyin with tones") << "zhāng" << QString() << QStringList {"张梓轩"};
        QTest::newRow("曾 zeng") << "zxm" << QString() << QStringList {"曾小明"};
        QTest::newRow("单 shan") << "shantianfang" << QString() << QStringList {"单田芳"};
        QTest::newRow("解 xie") << "xief" << QString() << QStringList {"解放"};
        QTest::newRow("仇 qiu") << "qiuying" << QString() << QStringList {"仇英"};
        QTest::newRow("朴 piao") << "piaoshu" << QString() << QStringList {"朴树"};
        QTest::newRow("区 ou") << "ouzhi" << QString() << QStringList {"区志"};
        // "zha" is a prefix of zhang in 张梓轩 and the full reading of 查 in 查理, so both names match.
        QTest::newRow("查 zha, and zha the start of zhang") << "zha" << QString() << QStringList {"张梓轩", "查理"};
        QTest::newRow("Latin name in any case") << "tom" << QString() << QStringList {"Tom Lee"};
        QTest::newRow("Latin inside a Chinese name") << "ANNA" << QString() << QStringList {"李Anna"};
        QTest::newRow("学号 equals") << "1207" << QString() << QStringList {"区志"};
        QTest::newRow("Chinese text inside a name") << "田芳" << QString() << QStringList {"单田芳"};
        // Every student has 男 in the fourth column, so this finds all five class-2 students.
        QTest::newRow("other columns: 性别") << "男"
                                             << "2" << QStringList {"解放", "仇英", "朴树", "查理", "Tom Lee"};
        // 张梓轩 also matches "zha" but is in class 1, so the class filter leaves only 查理.
        QTest::newRow("within the class filter") << "zha"
                                                 << "2" << QStringList {"查理"};
        QTest::newRow("a quote is only text") << "'" << QString() << QStringList {};
        QTest::newRow("nothing matches") << "xyzq" << QString() << QStringList {};
    }

    // Each row inserts the students, optionally filters by class, types into the quick-search box
    // after Ctrl+F and checks the page label and names.
    void quickSearchFindsByPinyinNumberAndText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, classFilter);
        QFETCH(QStringList, names);
        ShowStudents();
        if (!classFilter.isEmpty())
            ChooseClass(classFilter);
        QLineEdit* box = QuickBox();
        // Ctrl+F is sent to the grid; the check below shows that it moves focus to the
        // quick-search box.
        m_browser->Grid()->setFocus();
        QTest::keyClick(m_browser->Grid(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(box->hasFocus());
        // Test key events carry Latin letters only; other text goes in as an input method puts it.
        bool latin = true;
        // Only ASCII characters (code below 0x80) count as Latin, so "zhāng" with ā goes through
        // insert rather than key clicks.
        for (const QChar c : typed)
            latin = latin && c.unicode() < 0x80;
        if (latin)
            QTest::keyClicks(box, typed);
        else
            box->insert(typed);
        QTest::keyClick(box, Qt::Key_Return);
        // (n + 2) / 3 rounds n / 3 up to whole pages, e.g. five names give (5 + 2) / 3 = 2 and the
        // label "1/2 ＆5条"; no match gives "0/0 ＆0条".
        QCOMPARE(Pane().PageLabel(),
                 names.isEmpty() ? QStringLiteral("0/0 ＆0条")
                                 : QStringLiteral("1/%1 ＆%2条").arg((names.size() + 2) / 3).arg(names.size()));
        // The kind is passed so that EveryPage reads the page count of 学生信息, not of 考勤管理.
        QCOMPARE(EveryPage(QStringLiteral("姓名"), QStringLiteral("学生信息")), names);
        // A search, including one for a lone quote, must raise no prompt.
        QVERIFY(m_pane.Prompter()->calls().empty());
    }

    // A pause in typing searches; the sort and the class filter hold; emptying the box shows all.
    void quickSearchFollowsPauseSortAndFilter()
    {
        ShowStudents();
        // No Return is pressed, so QTRY_COMPARE waits for the search to run after the pause.
        QTest::keyClicks(QuickBox(), QStringLiteral("l"));
        QTRY_COMPARE(Pane().PageLabel(), QStringLiteral("1/1 ＆3条")); // 李Anna, 查理, Tom Lee
        // Two clicks give descending 学号: 1210 李Anna, 1209 Tom Lee, 1208 查理.
        ClickHeader(QStringLiteral("学号"));
        ClickHeader(QStringLiteral("学号"));
        QCOMPARE(Pane().Column(QStringLiteral("姓名")), (QStringList {"李Anna", "Tom Lee", "查理"}));
        // 李Anna is in class 1, so choosing class 2 leaves two rows in the same descending order.
        ChooseClass(QStringLiteral("2"));
        QCOMPARE(Pane().Column(QStringLiteral("姓名")), (QStringList {"Tom Lee", "查理"}));
        // Saves a screenshot of the browser; nothing is compared against it.
        m_browser->grab().save(QStringLiteral("/tmp/lumora-quick-search-sorted.png"));
        // Clearing the box shows all five class-2 students, still filtered and still descending:
        // 1209, 1208, 1206 on the first of two pages.
        QuickBox()->clear();
        QTRY_COMPARE(Pane().PageLabel(), QStringLiteral("1/2 ＆5条"));
        QCOMPARE(Pane().Column(QStringLiteral("学号")), (QStringList {"1209", "1208", "1206"}));
    }

    // PageUp and PageDown page the list; Ctrl+Home and Ctrl+End go to the first and last page.
    void pageKeys()
    {
        // Seven rows at three a page make three pages; each step presses a key on the grid and
        // checks the page label after it.
        const struct
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* label;
        } steps[] = {
            {Qt::Key_PageDown, Qt::NoModifier, "2/3 ＆7条"}, {Qt::Key_PageDown, Qt::NoModifier, "3/3 ＆7条"},
            {Qt::Key_PageUp, Qt::NoModifier, "2/3 ＆7条"},   {Qt::Key_Home, Qt::ControlModifier, "1/3"},
            {Qt::Key_End, Qt::ControlModifier, "3/3 ＆7条"},
        };
        for (const auto& step : steps) {
            QTest::keyClick(m_browser->Grid(), step.key, step.modifiers);
            QCOMPARE(Pane().PageLabel(), QString::fromUtf8(step.label));
        }
    }

    // 导出 (Ctrl+E) writes what is shown when a filter, a search or an order is in force, and says so
    // in the save dialog's title; the whole table otherwise.
    void exportWritesWhatIsShown_data()
    {
        // Each row sets a class filter, a quick search and clicks on 学号, then exports with Ctrl+E
        // and checks the dialog title and the 学号 written.
        QTest::addColumn<QString>("classFilter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("headerClicks"); // on 学号
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<qint64>>("numbers");

        // With nothing in force, the rows are written in insertion order, i.e. the 学号 of kAbsences
        // as inserted.
        QTest::newRow("nothing in force: the table")
            << QString() << QString() << 0 << "导出考勤管理" << QList<qint64> {100, 2, 10, 9, 31, 1000, 5};
        // Class 2 holds 学号 2, 9 and 1000; two clicks sort them descending to 1000, 9, 2, and the
        // title counts 3.
        QTest::newRow("class filter and order")
            << "2" << QString() << 2 << "导出考勤管理（当前显示的查询结果，共 3 条）" << QList<qint64> {1000, 9, 2};
        // 病假 matches 王五, 张三, 曾小明 and 陈晨; one click sorts their 学号 ascending to 5, 10, 31, 100.
        QTest::newRow("quick search") << QString() << "病假" << 1 << "导出考勤管理（当前显示的查询结果，共 4 条）"
                                      << QList<qint64> {5, 10, 31, 100};
    }

    void exportWritesWhatIsShown()
    {
        QFETCH(QString, classFilter);
        QFETCH(QString, typed);
        QFETCH(int, headerClicks);
        QFETCH(QString, title);
        QFETCH(QList<qint64>, numbers);
        if (!classFilter.isEmpty())
            ChooseClass(classFilter);
        if (!typed.isEmpty()) {
            QuickBox()->insert(typed);
            QTest::keyClick(QuickBox(), Qt::Key_Return);
        }
        for (int i = 0; i < headerClicks; ++i)
            ClickHeader(QStringLiteral("学号"));

        const QString workbook = m_pane.Root() + QStringLiteral("/导出.xlsx");
        // Queues the answer the scripted prompter gives to the save dialog, so the export writes
        // to this path without user input.
        m_pane.Prompter()->pushText(workbook);
        m_browser->Grid()->setFocus();
        QTest::keyClick(m_browser->Grid(), Qt::Key_E, Qt::ControlModifier);
        // The first recorded prompt must be the save-file request, and its title tells whether the
        // whole table or only the shown rows are exported.
        QCOMPARE(m_pane.Prompter()->calls().front().kind, PromptCall::Kind::SaveFile);
        QCOMPARE(m_pane.Prompter()->calls().front().title, title);
        Workbook::Sheet sheet;
        QString error;
        QVERIFY2(Workbook::ReadSheet(workbook, QStringLiteral("Sheet1"), sheet, error), qPrintable(error));
        QList<qint64> written;
        // Takes the third value, 学号, of each row read from Sheet1 as an integer, in the order
        // written.
        for (const Workbook::Row& row : sheet.rows)
            written << row.at(2).integer;
        QCOMPARE(written, numbers);
    }

    // Rows chosen with the mouse (a click, then Shift+click) and Ctrl+C: tab-separated under the
    // header row, in the order shown; a cell with a tab or a quote is quoted as spreadsheets read it.
    void copyingRowsGivesTabSeparatedText()
    {
        // The key {class 2, 2015-3-9} picks 艾米's row; its 原因 gets a tab and double quotes so the
        // quoting can be checked.
        QVERIFY(m_pane.State()->Records().UpdateCell(QStringLiteral("考勤管理"),
                                                     {QStringLiteral("2"), QStringLiteral("2015-3-9")},
                                                     QStringLiteral("原因"), QStringLiteral("发烧\t\"高\"")));
        // Ascending 学号 puts 艾米 2, 陈晨 5 and 李四 9 on the first page.
        ClickHeader(QStringLiteral("学号"));
        QTableWidget* grid = m_browser->Grid();
        // A click on row 0, then a Shift+click on row 2, selects the three shown rows.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          grid->visualRect(grid->model()->index(2, 1)).center());
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        // The cell with a tab is wrapped in quotes and each quote inside it is doubled, so "高"
        // becomes ""高"".
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("班级\t姓名\t学号\t日期\t状态\t原因\n"
                                "2\t艾米\t2\t2015-3-9\t事假\t\"发烧\t\"\"高\"\"\"\n"
                                "1\t陈晨\t5\t2015-1-5\t病假\tg\n"
                                "2\t李四\t9\t2015-2-28\t旷课\td\n"));
    }

    // An empty register says what to do first and where the template is; a search that finds
    // nobody does not.
    void anEmptyRegisterSaysWhatToDoFirst()
    {
        // 学生信息 holds no rows yet at this point, because ShowStudents has not been called.
        m_pane.State()->user.currentKind = QStringLiteral("学生信息");
        m_browser->ShowKind(QStringLiteral("学生信息"));
        auto* hint = m_browser->findChild<QLabel*>(QStringLiteral("标签_空表提示"));
        QVERIFY(hint->isVisible());
        // The hint names the template workbook path in the platform's native separators.
        QCOMPARE(hint->text(),
                 QStringLiteral("学生名单为空：点“导入”从 Excel 导入，或点“新增”逐个添加\n导入用的模板在：")
                     + QDir::toNativeSeparators(m_pane.State()->paths.templateWorkbook));
        m_browser->grab().save(QStringLiteral("/tmp/lumora-empty-register.png"));

        // Once rows are inserted the hint hides, and it stays hidden when a search finds nothing.
        ShowStudents();
        QVERIFY(!hint->isVisible());
        QuickBox()->insert(QStringLiteral("nobody"));
        QTest::keyClick(QuickBox(), Qt::Key_Return);
        QCOMPARE(Pane().PageLabel(), QStringLiteral("0/0 ＆0条"));
        QVERIFY(!hint->isVisible());
    }

    // The toolbar's tooltips and the 快捷键 list name the same keys, both from the actions table.
    void shortcutsAreNamedInTooltipsAndTheList()
    {
        // The list is expected to hold one line per shortcut, written as keys, a tab and the
        // command.
        const QString list = RecordToolbar::ShortcutList();
        const QList<QPair<QString, QString>> expected
            = {{"新增", "Ctrl+N"}, {"删除", "Del"}, {"打印", "Ctrl+P"}, {"导入", "Ctrl+I"}, {"导出", "Ctrl+E"}};
        for (const auto& [command, keys] : expected) {
            QVERIFY2(list.contains(keys + u'\t' + command), qPrintable(command));
            bool found = false;
            for (const QAction* action : m_browser->Toolbar()->actions()) {
                // Spaces are removed from the action text before comparing, so a label written
                // with spaces still matches the command.
                if (action->text().remove(u' ') == command) {
                    // The tooltip is the command followed by its keys in full-width parentheses,
                    // e.g. 导出（Ctrl+E）.
                    QCOMPARE(action->toolTip(), QStringLiteral("%1（%2）").arg(command, keys));
                    found = true;
                }
            }
            QVERIFY2(found, qPrintable(command));
        }
        // Ctrl+F and PgDown have no toolbar action and are checked in the list only.
        QVERIFY(list.contains(QStringLiteral("Ctrl+F\t快速查找")));
        QVERIFY(list.contains(QStringLiteral("PgDown\t下一页")));
    }

private:
    RecordPaneProbe Pane() const { return m_pane.Pane(); }

    // Looked up by object name on each call rather than kept in a member.
    QLineEdit* QuickBox() const { return m_browser->findChild<QLineEdit*>(QStringLiteral("编辑框_快速查找")); }

    // Inserts the ten students and shows 学生信息; tests that use it read that kind, not the absences
    // set up in init.
    void ShowStudents()
    {
        QVERIFY(m_pane.State()->Records().Insert(QStringLiteral("学生信息"), kStudents));
        m_pane.State()->user.currentKind = QStringLiteral("学生信息");
        m_browser->ShowKind(QStringLiteral("学生信息"));
    }

    // setCurrentIndex does not emit textActivated, which Qt emits only on user interaction, so the
    // signal is emitted by hand to make the browser apply the filter. A failing QCOMPARE here
    // returns from this helper only.
    void ChooseClass(const QString& classNumber)
    {
        auto* filter = m_browser->findChild<QComboBox*>(QStringLiteral("组合框1"));
        filter->setCurrentIndex(filter->findText(classNumber));
        QCOMPARE(filter->currentText(), classNumber);
        emit filter->textActivated(classNumber);
    }

    // Unlike ChooseClass, it emits no signal; the chosen values take effect only when the caller
    // clicks 按钮_查询.
    void Choose(const QString& name, const QString& text)
    {
        auto* combo = m_browser->findChild<QComboBox*>(name);
        combo->setCurrentIndex(combo->findText(text));
        QCOMPARE(combo->currentText(), text);
    }

    // Clicks the middle of the column's header section; sectionViewportPosition gives the
    // section's position in the viewport, taking scrolling into account.
    void ClickHeader(const QString& column)
    {
        QHeaderView* header = m_browser->Grid()->horizontalHeader();
        const int index = Pane().ColumnIndex(column);
        const QPoint at(header->sectionViewportPosition(index) + header->sectionSize(index) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    // The column on every page, walked with 下一页 from the first.
    QStringList EveryPage(const QString& column, const QString& kind = QStringLiteral("考勤管理"))
    {
        const int pages = m_pane.State()->Page(kind)->pageCount;
        QStringList texts = Pane().Column(column);
        for (int page = 1; page < pages; ++page) {
            m_browser->findChild<QPushButton*>(QStringLiteral("按钮_下一页"))->click();
            texts += Pane().Column(column);
        }
        return texts;
    }

    BrowserFixture m_pane;
    // Set in each init from the fixture's browser.
    RecordBrowser* m_browser = nullptr;
};

LUMORA_TEST_MAIN(SortAndSearchTest)
#include "SortAndSearchTest.moc"
