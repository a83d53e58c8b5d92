/*
 * Drives StatisticsPage as a user would, through its combo boxes, date edits, header clicks and
 * buttons. It then reads back the page's table, chart, exported workbook and printed PDF. A
 * SemesterFixture is prepared once per run and started afresh before each test. Each test then
 * gets the same students, attendance and fund rows through RecordStore, and every expected figure
 * below is worked out from them. Prompts and dialogs go through the scripted prompter and modal
 * runner: a test pushes the answers and dialog actions before clicking, and the page uses them up
 * as it asks.
 */
#include "StatisticsPage.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "PdfReader.h"
#include "PermissionTable.h"
#include "ProgramState.h"
#include "RecordStore.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "SemesterFixture.h"
#include "SheetCells.h"
#include "TestApplication.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Every record date in these tests falls in 2015.
QDate Day(int month, int day)
{
    return QDate(2015, month, day);
}

// A missing or disabled button fails the test instead of being clicked.
void Click(QWidget& window, const QString& name)
{
    auto* button = window.findChild<QPushButton*>(name);
    QVERIFY2(button && button->isEnabled(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Picks an entry of a choice by keys, as a person does with the keyboard.
void Choose(QComboBox* choice, const QString& text)
{
    QVERIFY2(choice->findText(text) >= 0, qPrintable(text));
    choice->setFocus();
    // Each key press must move the index, so an entry the keys cannot reach fails instead of
    // looping. The direction comes from where the wanted entry sits against the current one.
    while (choice->currentText() != text) {
        const int before = choice->currentIndex();
        QTest::keyClick(choice, choice->findText(text) > before ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY(choice->currentIndex() != before);
    }
}

} // namespace

// 统计分析: a statistic's table and chart, the class and date filters, sorting, the export and
// the print with its chart.
class StatisticsPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        // Prepare builds the semester once for the whole run; failures lists every step that went
        // wrong.
        QVERIFY2(m_semester.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        m_state = m_semester.Start();
        QVERIFY(m_state);
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_runner = std::make_unique<ScriptedModalRunner>();
        // Three students in class 1 and one in class 2. Every expected table and chart value is
        // worked out from these rows and the attendance and fund rows below.
        Insert(QStringLiteral("学生信息"),
               {Student(1, "张三", 101), Student(1, "李四", 102), Student(1, "王五", 103), Student(2, "赵六", 201)});
        Insert(QStringLiteral("考勤管理"),
               {{1, "张三", 101, Day(3, 2), "病假", ""},
                {1, "张三", 101, Day(3, 20), "事假", ""},
                {1, "李四", 102, Day(3, 2), "迟到", ""},
                {1, "张三", 101, Day(5, 6), "病假", ""},
                {2, "赵六", 201, Day(3, 31), "病假", ""}});
        Insert(QStringLiteral("收支明细"),
               {{1, Day(3, 1), 100, "收入", "班费"},
                {1, Day(3, 10), 12.35, "支出", "文具"},
                {1, Day(4, 8), 30, "支出", "春游"},
                {1, Day(5, 2), 0.5, "支出", "胶水"}});
        m_page = std::make_unique<StatisticsPage>(*m_state, *m_prompter, *m_runner);
        m_page->resize(1100, 520);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        // The page is shown and exposed before Refresh, so its table and chart are filled on a
        // visible widget.
        m_page->Refresh();
        QVERIFY(m_output.isValid());
    }

    void cleanup()
    {
        // The page, built over the prompter and runner, is destroyed before them, and the semester
        // is stopped last.
        m_page.reset();
        m_runner.reset();
        m_prompter.reset();
        m_semester.Stop();
    }

    // The class filter and a custom range apply to the table and the chart alike.
    void classAndRangeApplyToTableAndChart()
    {
        Choose(Choice("组合框_统计项目"), QStringLiteral("考勤：每位学生"));
        QCOMPARE(Column(QStringLiteral("姓名")), (QStringList {"张三", "李四", "王五", "赵六", ""}));
        // The 合计 row sits under the 班级 column. 病假 counts 张三's two days and 赵六's one, giving 3;
        // with 事假 1 and 迟到 1 that makes 5 in all.
        QCOMPARE(Row(4), (QStringList {"合计", "", "", "3", "1", "1", "5"}));
        // Choosing class 1 drops 赵六; the chart's bar sets are the three absence kinds still
        // present.
        Choose(Choice("组合框_班级"), QStringLiteral("1"));
        QCOMPARE(Column(QStringLiteral("姓名")), (QStringList {"张三", "李四", "王五", ""}));
        QCOMPARE(BarSets(), (QStringList {"病假", "事假", "迟到"}));

        Choose(Choice("组合框_时间"), QStringLiteral("自定义"));
        auto* from = m_page->findChild<QDateEdit*>(QStringLiteral("日期框_开始"));
        auto* to = m_page->findChild<QDateEdit*>(QStringLiteral("日期框_结束"));
        QVERIFY(from->isEnabled() && to->isEnabled());
        from->setDate(Day(3, 15));
        to->setDate(Day(5, 10));
        // From 3-15 to 5-10, 张三 keeps the 事假 of 3-20 and the 病假 of 5-6, 2 in all. 李四's 迟到 of 3-2
        // falls outside, so the 迟到 column and its bar set disappear and the row has six cells.
        QCOMPARE(Row(0), (QStringList {"1", "101", "张三", "1", "1", "2"}));
        QCOMPARE(BarSets(), (QStringList {"病假", "事假"}));
        Screenshot(QStringLiteral("statistics-attendance.png"));
    }

    // The duty log as a week: who was on duty on each weekday, drawn as a bar per weekday.
    void dutyLogShowsTheWeek()
    {
        Insert(QStringLiteral("值班记录"),
               {{1, "张三", 101, Day(3, 9), "早读", "", ""},
                {1, "张三", 101, Day(3, 16), "早读", "", ""},
                {1, "李四", 102, Day(3, 16), "午休", "", ""},
                {1, "王五", 103, Day(3, 11), "晚自习", "", ""}});
        Choose(Choice("组合框_统计项目"), QStringLiteral("值班：按星期"));
        // 3-9 and 3-16 both fall on 星期一: 张三 twice and 李四 once make 3, the repeat shown as a count
        // after the name. 3-11 puts 王五 alone on 星期三.
        QCOMPARE(Row(0), (QStringList {"星期一", "张三（2次）、李四", "3"}));
        QCOMPARE(Row(1), (QStringList {"星期三", "王五", "1"}));
        QCOMPARE(BarSets(), (QStringList {"人次"}));
        Screenshot(QStringLiteral("statistics-duty-log.png"));
    }

    // A click on a header sorts by that column, both ways; the 合计 row stays last.
    void sortingKeepsTheTotalLast()
    {
        Choose(Choice("组合框_统计项目"), QStringLiteral("考勤：每位学生"));
        ClickHeader(QStringLiteral("合计"));
        const QStringList first = Column(QStringLiteral("合计"));
        ClickHeader(QStringLiteral("合计"));
        const QStringList second = Column(QStringLiteral("合计"));
        QCOMPARE(first.last(), QStringLiteral("5"));
        QCOMPARE(second.last(), QStringLiteral("5"));
        // Per-student totals are 张三 3, 李四 1, 王五 0 and 赵六 1. The first click sorts ascending and
        // the second descending, and the total of 5 stays in the last row both times.
        QCOMPARE(first.mid(0, 4), (QStringList {"0", "1", "1", "3"}));
        QCOMPARE(second.mid(0, 4), (QStringList {"3", "1", "1", "0"}));
    }

    // The fund's balance is a line over its ledger, in amounts; the export writes the table as
    // shown, with its amounts as numbers.
    void fundLedgerDrawsTheBalanceAndExports()
    {
        Choose(Choice("组合框_统计项目"), QStringLiteral("班费：收支明细"));
        // The balance runs 100 − 12.35 = 87.65, − 30 = 57.65, − 0.5 = 57.15, shown with two
        // decimals.
        QCOMPARE(Column(QStringLiteral("余额")), (QStringList {"100.00", "87.65", "57.65", "57.15"}));
        const QList<QAbstractSeries*> series = m_page->ChartView()->chart()->series();
        QCOMPARE(series.size(), 1);
        auto* balance = qobject_cast<QLineSeries*>(series.front());
        QVERIFY(balance);
        QCOMPARE(balance->name(), QStringLiteral("余额"));
        // The line's fourth point carries the same final balance as a number.
        QCOMPARE(balance->at(3).y(), 57.15);
        Screenshot(QStringLiteral("statistics-fund-ledger.png"));

        const QString path = m_output.filePath(QStringLiteral("班费.xlsx"));
        // The pushed text answers the save prompt the export button raises; an Information message
        // afterwards is the success report.
        m_prompter->pushText(path);
        Click(*m_page, QStringLiteral("按钮_导出统计"));
        QCOMPARE(m_prompter->lastMessage()->icon, MessageIcon::Information);
        Workbook::Sheet sheet;
        QString error;
        QVERIFY2(SheetCells::ReadImportSheet(path, sheet, error), qPrintable(error));
        QCOMPARE(sheet.header, (QStringList {"日期", "班级", "收支", "金额", "原因", "余额"}));
        QCOMPARE(sheet.rows.size(), size_t(4));
        // AmountOf gives amounts in hundredths: the 金额 of 12.35 in row 1 becomes 1235, and the 余额
        // of 57.15 in row 3 becomes 5715.
        QCOMPARE(SheetCells::AmountOf(sheet.rows[1][3]), std::optional<qint64>(1235));
        QCOMPARE(SheetCells::AmountOf(sheet.rows[3][5]), std::optional<qint64>(5715));
    }

    // 打印: a page with the chart, then the table with its header on every page, as a PDF.
    void printsChartAndTableAsPdf()
    {
        // 120 daily 病假 rows for 李四, from 1-1 to 4-30, enough to push the per-day table past one
        // printed page.
        Insert(QStringLiteral("考勤管理"), ManyAbsences());
        Choose(Choice("组合框_统计项目"), QStringLiteral("考勤：每天缺勤人次"));
        const QString chosen = m_output.filePath(QStringLiteral("缺勤.pdf"));
        m_prompter->pushText(chosen);
        // The runner answers the preview dialog by saving the PDF to the prompted path and then
        // closing it; titles records each dialog it met.
        m_runner->push([&](QDialog& preview) {
            Click(preview, QStringLiteral("按钮_保存PDF"));
            Click(preview, QStringLiteral("按钮_关闭"));
        });
        Click(*m_page, QStringLiteral("按钮_打印统计"));
        QCOMPARE(m_runner->titles(), QStringList {QStringLiteral("打印预览 - 考勤：每天缺勤人次")});

        const PdfReader pdf(chosen);
        // At least three pages: the chart's, then at least two for the table.
        QVERIFY(pdf.Pages() >= 3);
        if (const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR"); !directory.isEmpty()) {
            QFile::remove(directory + QStringLiteral("/statistics-absences.pdf"));
            QVERIFY(QFile::copy(chosen, directory + QStringLiteral("/statistics-absences.pdf")));
        }
        for (int page = 1; page <= pdf.Pages(); ++page) {
            const QString text = PdfReader::Squeezed(pdf.Text(page));
            QVERIFY2(text.contains(QStringLiteral("考勤：每天缺勤人次")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("班级：全部")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("第%1页/共%2页").arg(page).arg(pdf.Pages())), qPrintable(text));
            // The table's header on each of its pages after the chart's.
            if (page > 1)
                QVERIFY2(text.contains(QStringLiteral("日期")) && text.contains(QStringLiteral("人次")),
                         qPrintable(text));
        }
        // The table starts on page 2, whose rows include 1-11 from the added absences. The last
        // page holds 5-6, the latest absence from init.
        QVERIFY(PdfReader::Squeezed(pdf.Text(2)).contains(QStringLiteral("2015-1-11")));
        QVERIFY(PdfReader::Squeezed(pdf.Text(pdf.Pages())).contains(QStringLiteral("2015-5-6")));
    }

    // Only the statistics of kinds the group may view are offered.
    void statisticsNeedTheViewRightOfTheirKind()
    {
        // The user joins 课代表, and Forbid writes a permission table denying that group the right to
        // view 考勤管理. Refresh then rebuilds the offered statistics from it.
        m_state->user.group = QStringLiteral("课代表");
        Forbid(QStringLiteral("课代表"), QStringLiteral("查看"), QStringLiteral("考勤管理"));
        m_page->Refresh();
        QComboBox* choice = Choice("组合框_统计项目");
        QCOMPARE(choice->findText(QStringLiteral("考勤：每位学生")), -1);
        QVERIFY(choice->findText(QStringLiteral("班费：收支明细")) >= 0);
        QVERIFY(!Column(QStringLiteral("病假")).isEmpty()
                || Choice("组合框_统计项目")->currentText() != u"考勤：每位学生");
    }

private:
    // A 学生信息 row in column order: class, name and number first, then fixed values for the
    // remaining columns.
    static QVariantList Student(int classNumber, const char* name, int number)
    {
        return {
            classNumber, QString::fromUtf8(name), number, "男", QDate(2003, 5, 1), "", "汉族", "", "否", "", "", "", "",
            "",
        };
    }

    static QList<QVariantList> ManyAbsences()
    {
        QList<QVariantList> rows;
        for (int day = 0; day < 120; ++day)
            rows << QVariantList {1, "李四", 102, Day(1, 1).addDays(day), "病假", ""};
        return rows;
    }

    // Inserts through the state's RecordStore; a failure stops the test with its error text.
    void Insert(const QString& kind, const QList<QVariantList>& rows)
    {
        const Outcome inserted = m_state->Records().Insert(kind, rows);
        QVERIFY2(inserted.Ok(), qPrintable(inserted.Error()));
    }

    QComboBox* Choice(const char* name) const { return m_page->findChild<QComboBox*>(QString::fromUtf8(name)); }

    // Collects a column's cells from top to bottom by its header caption, so tests do not depend
    // on column positions.
    QStringList Column(const QString& caption) const
    {
        QTableWidget* table = m_page->Table();
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->horizontalHeaderItem(column)->text() != caption)
                continue;
            for (int row = 0; row < table->rowCount(); ++row)
                texts << table->item(row, column)->text();
        }
        return texts;
    }

    QStringList Row(int row) const
    {
        QTableWidget* table = m_page->Table();
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column)
            texts << (table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("-"));
        return texts;
    }

    // Lists the names of every bar set across the chart's bar series; line series add nothing.
    QStringList BarSets() const
    {
        QStringList names;
        for (QAbstractSeries* series : m_page->ChartView()->chart()->series()) {
            if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
                for (QBarSet* set : bars->barSets())
                    names << set->label();
            }
        }
        return names;
    }

    void ClickHeader(const QString& caption)
    {
        QHeaderView* header = m_page->Table()->horizontalHeader();
        for (int column = 0; column < m_page->Table()->columnCount(); ++column) {
            if (m_page->Table()->horizontalHeaderItem(column)->text() == caption) {
                // Clicks the middle of the captioned section, in viewport coordinates, as a mouse
                // would; an unknown caption fails the test.
                const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
                return;
            }
        }
        QFAIL(qPrintable(caption));
    }

    void Forbid(const QString& group, const QString& action, const QString& kind)
    {
        const QString database = m_state->user.semester.permissionDatabase;
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(database, QString(), false));
        // The group's permission table is created with PermissionTable's columns. The insert then
        // sets the kind's column to 禁止 on the row for the action.
        QVERIFY(connection.Execute(
            QStringLiteral("create table [%1] (%2)").arg(group, PermissionTable::ColumnDefinitions())));
        DbRecordset records;
        records.Bind(connection);
        // A statement without rows answers no; the error text says how it went.
        static_cast<void>(records.Open(QStringLiteral("insert into [%1] (权限, [%2]) values (?, ?)").arg(group, kind),
                                       {action, QStringLiteral("禁止")}));
        QVERIFY2(connection.LastErrorText().isEmpty(), qPrintable(connection.LastErrorText()));
        connection.Close();
    }

    void Screenshot(const QString& name)
    {
        const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!directory.isEmpty())
            QVERIFY(m_page->grab().save(directory + u'/' + name));
    }

    SemesterFixture m_semester;
    // Set by Start in init and used until Stop in cleanup.
    ProgramState* m_state = nullptr;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<ScriptedModalRunner> m_runner;
    std::unique_ptr<StatisticsPage> m_page;
    // Receives exported workbooks and PDFs. It lives as long as the test object, so files from
    // earlier tests stay until the run ends.
    QTemporaryDir m_output;
};

LUMORA_TEST_MAIN(StatisticsPageTest)
#include "StatisticsPageTest.moc"
