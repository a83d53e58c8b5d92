/*
 * Checks what TodayPage shows for a given day from stored records, the personal timetable and the
 * semester, and that a click on each of its lines emits listRequested with the kind to open. The
 * first test builds the page alone and refreshes it for fixed days; the second opens the fixture's
 * main window and follows a click into the work area. Each test starts a fresh state from the
 * fixture and drops the page before stopping it.
 */
#include "TodayPage.h"

#include "LinkLabel.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "ProgramState.h"
#include "RecordBrowser.h"
#include "RecordStore.h"
#include "SemesterCatalog.h"
#include "TestApplication.h"
#include "TimetableStore.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// A Monday.
const QDate kToday(2015, 3, 2);

} // namespace

// 今日: the day's absences, duty, lessons, the funds' balance and the week's records, each line
// opening its list.
class TodayPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        QVERIFY2(m_fixture.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        // The prompter and runner belong to the fixture and are only borrowed here.
        m_state = m_fixture.Start();
        QVERIFY(m_state);
        m_prompter = m_fixture.Prompter();
        m_runner = m_fixture.Runner();
    }

    void cleanup()
    {
        // The page goes before the state it reads is stopped; m_window is only cleared here, not
        // deleted.
        m_page.reset();
        m_fixture.Stop();
        m_window = nullptr;
    }

    void showsTheDayAndOpensEachList()
    {
        // Two absences on kToday and one the day before, which the day line leaves out.
        Insert(QStringLiteral("考勤管理"),
               {{1, "张三", 101, kToday, "病假", ""},
                {1, "李四", 102, kToday, "迟到", ""},
                {1, "王五", 103, kToday.addDays(-1), "事假", ""}});
        // Duty is by weekday: only the two 星期一 rows belong to kToday.
        Insert(QStringLiteral("值日卫生"),
               {{1, "李四", 102, "星期一", "拖地"},
                {1, "王五", 103, "星期一", "擦窗"},
                {1, "张三", 101, "星期二", "扫地"}});
        // The balance over all dates: 100 in, 12.35 out, giving 87.65.
        Insert(QStringLiteral("收支明细"),
               {{1, kToday.addDays(-20), 100, "收入", "班费"}, {1, kToday, 12.35, "支出", "文具"}});
        // Row index 0 and 2 in column 1 give 第1节 and 第3节 on kToday; column 2 is the next day.
        QList<QStringList> timetable = TimetableStore::EmptyTimetable();
        timetable[0][1] = QStringLiteral("语文");
        timetable[2][1] = QStringLiteral("数学");
        timetable[0][2] = QStringLiteral("英语");
        QString error;
        QVERIFY2(TimetableStore::WriteTimetable(m_state->user.semester.timetableDatabase, QStringLiteral("个人课表"),
                                                timetable, error),
                 qPrintable(error));

        // The semester starts seven days before kToday, so kToday is in week 2.
        const Outcome added = m_state->Semesters().Add(
            {1, QStringLiteral("第一学期"), QStringLiteral("老师"), QDate(2015, 2, 23), QDate(2015, 7, 10), 20});
        QVERIFY2(added.Ok(), qPrintable(added.Error()));
        m_page = std::make_unique<TodayPage>(*m_state);
        m_page->resize(760, 480);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        // Refreshed for a fixed day rather than the current date.
        m_page->Refresh(kToday);
        // The semester began on the Monday a week before.
        QCOMPARE(m_page->findChild<QLabel*>(QStringLiteral("标签_今日"))->text(),
                 QStringLiteral("今日　2015年3月2日 星期一　第2周"));
        QCOMPARE(m_page->LineText(QStringLiteral("今日_缺勤")), QStringLiteral("张三（病假）、李四（迟到）"));
        QCOMPARE(m_page->LineText(QStringLiteral("今日_值日")), QStringLiteral("李四（拖地）、王五（擦窗）"));
        QCOMPARE(m_page->LineText(QStringLiteral("今日_课程")), QStringLiteral("第1节 语文；第3节 数学"));
        QCOMPARE(m_page->LineText(QStringLiteral("今日_班费")), QStringLiteral("87.65 元"));
        // The week runs from Monday: Sunday's absence belongs to the week before.
        QCOMPARE(m_page->LineText(QStringLiteral("本周_考勤管理")), QStringLiteral("考勤管理：2 条"));
        // Only the expense falls in the week; the income is twenty days earlier.
        QCOMPARE(m_page->LineText(QStringLiteral("本周_收支明细")), QStringLiteral("收支明细：1 条"));
        Screenshot(*m_page, QStringLiteral("today.png"));

        QSignalSpy opened(m_page.get(), &TodayPage::listRequested);
        for (const char* line : {"今日_缺勤", "今日_课程", "本周_收支明细"})
            QTest::mouseClick(m_page->findChild<LinkLabel*>(QString::fromUtf8(line)), Qt::LeftButton);
        // Three clicks, three signals, each carrying the kind of list to open; the lessons line
        // asks for 查看课表.
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened[0].value(0).toString(), QStringLiteral("考勤管理"));
        QCOMPARE(opened[1].value(0).toString(), QStringLiteral("查看课表"));
        QCOMPARE(opened[2].value(0).toString(), QStringLiteral("收支明细"));

        // Nothing today: each line says so.
        m_page->Refresh(kToday.addDays(1));
        QCOMPARE(m_page->LineText(QStringLiteral("今日_缺勤")), QStringLiteral("无"));
        // The next day has no absence, and its lessons come from column 2.
        QCOMPARE(m_page->LineText(QStringLiteral("今日_课程")), QStringLiteral("第1节 英语"));
    }

    // In the main window: 今日 in the navigation shows the page; a line opens its kind's list.
    void aLineOpensItsListInTheMainWindow()
    {
        // Dated QDate::currentDate(), since the main window's page is not given a day here.
        Insert(QStringLiteral("考勤管理"), {{1, "张三", 101, QDate::currentDate(), "病假", ""}});
        m_window = m_fixture.OpenWindow();
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QVERIFY(m_window->SelectNavigationItem(QStringLiteral("今日")));
        auto* workArea = m_window->findChild<QTabWidget*>(QStringLiteral("选择夹1"));
        // Picking 今日 shows the work area's tab 2.
        QCOMPARE(workArea->currentIndex(), 2);
        QVERIFY(m_window->Today()->isVisible());
        QCOMPARE(m_window->Today()->LineText(QStringLiteral("今日_缺勤")), QStringLiteral("张三（病假）"));
        QTest::mouseClick(m_window->Today()->findChild<LinkLabel*>(QStringLiteral("今日_缺勤")), Qt::LeftButton);
        // The line switches the work area to tab 0 and makes its kind the current one.
        QCOMPARE(workArea->currentIndex(), 0);
        QCOMPARE(m_window->Breadcrumb(), QStringLiteral("导航菜单 > 班级常规 > 考勤管理"));
        QCOMPARE(m_state->user.currentKind, QStringLiteral("考勤管理"));
    }

private:
    // Any refused insert fails the test with the store's reason.
    void Insert(const QString& kind, const QList<QVariantList>& rows)
    {
        const Outcome inserted = m_state->Records().Insert(kind, rows);
        QVERIFY2(inserted.Ok(), qPrintable(inserted.Error()));
    }

    // Only saves a picture when the screenshot directory is set.
    static void Screenshot(QWidget& window, const QString& name)
    {
        const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!directory.isEmpty())
            QVERIFY(window.grab().save(directory + u'/' + name));
    }

    MainWindowFixture m_fixture;
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    ScriptedModalRunner* m_runner = nullptr;
    std::unique_ptr<TodayPage> m_page;
    MainWindow* m_window = nullptr;
};

LUMORA_TEST_MAIN(TodayPageTest)
#include "TodayPageTest.moc"
