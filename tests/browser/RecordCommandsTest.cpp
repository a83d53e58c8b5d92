/*
 * Drives the record browser's toolbar commands through a scripted fixture and checks what each
 * does to the semester database, the grid and the prompts shown. Each test starts the fixture in
 * init and takes its state, prompter, modal runner and browser. It then seeds rows with Insert
 * straight into the database and calls Show, so the browser loads the kind and the prompter's log
 * is emptied. Next it queues the answers the command will need, runs one command through
 * RunRecordCommand, and compares StoredRows, the grid's row count and the recorded prompt calls.
 * Import workbooks are written under the fixture's root by WriteSheet or WriteAttendance, and
 * export is checked by reading the written sheet back.
 */
#include "BrowserFixture.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "RecordActions.h"
#include "RecordBrowser.h"
#include "RecordKinds.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "TestApplication.h"
#include "Workbook.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

namespace {

// Short names for the action ids passed to RunRecordCommand and used as test data; Hint stands for
// the Modify action.
constexpr RecordActionId Add = RecordActionId::Add;
constexpr RecordActionId Hint = RecordActionId::Modify;
constexpr RecordActionId Delete = RecordActionId::Delete;
constexpr RecordActionId Pending = RecordActionId::Pending;
constexpr RecordActionId Import = RecordActionId::Import;
constexpr RecordActionId Export = RecordActionId::Export;
constexpr RecordActionId FontSize = RecordActionId::FontSize;

// Builds every fixture date in one fixed month, so rows differ only by the day given here;
// deleteAsksFirst expects that month and day to appear in the question text.
QDate Day(int day)
{
    return QDate(2015, 3, day);
}

// Calls back at each paint of a widget.
class PaintCounter : public QObject
{
public:
    // The filter is installed on the widget alone, so the callback runs once for each paint event
    // the event loop delivers to that widget and for no other widget.
    PaintCounter(QWidget* widget, std::function<void()> painted)
        : m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted();
        // QObject's own filter returns false, so the paint still reaches the widget; counting
        // never suppresses a repaint.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_painted;
};

} // namespace

class RecordCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        // Prepare collects the reasons for a failed setup in failures; joined with newlines they
        // become the failure message.
        QVERIFY2(m_pane.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        // Start runs before each test, and the pointers below are taken from the fixture after
        // each Start rather than once in initTestCase.
        QVERIFY(m_pane.Start());
        m_state = m_pane.State();
        m_prompter = m_pane.Prompter();
        m_runner = m_pane.Runner();
        m_browser = m_pane.Browser();
        m_pane.SizeGrid({606, 240}, 20);
    }

    // Stop runs after every test, so each test begins from what Start sets up.
    void cleanup() { m_pane.Stop(); }

    void toolbarCarriesTheCommandsInOrder()
    {
        QStringList texts;
        // Separators become "|" and the texts are joined with no separator, so the expected string
        // pins each action's exact text, spaces included, as well as the order.
        for (const QAction* item : m_browser->Toolbar()->actions())
            texts << (item->isSeparator() ? QStringLiteral("|") : item->text());
        // 打印 takes the second of the two 待定 places.
        QCOMPARE(texts.join(QString()), QStringLiteral(" 新增 | 修改 | 删除 | 待定 | 打印 | 导入| 导出 | 字号"));
    }

    // Each row inserts rows in order, selects one by its insertion index and lists the indexes
    // that must survive. For 考勤管理, row 0 and row 1 share 学号 5 and the same day, so both go; row 2
    // has another day and row 3 has 学号 6, so {2, 3} remain.
    void deleteRemovesEveryRecordOfTheSelectedKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<int>("selected"); // in the order inserted
        QTest::addColumn<QList<int>>("remaining");

        QTest::newRow("考勤管理 by 学号 and 日期") << "考勤管理"
                                                   << QList<QVariantList> {{1, "甲", 5, Day(7), "病假", "a"},
                                                                           {2, "甲", 5, Day(7), "事假", "b"},
                                                                           {1, "甲", 5, Day(8), "病假", "c"},
                                                                           {1, "乙", 6, Day(7), "病假", "d"}}
                                                   << 0 << QList<int> {2, 3};
        // Selecting index 1 (学号 5) also removes index 0, which has the same 学号 under another first
        // column; only index 2 is left, whose first column is 2, which is why the class filter
        // then holds just 全部 and 2.
        QTest::newRow("学生信息 by 学号 in every class")
            << "学生信息"
            << QList<QVariantList> {{1, "甲", 5, "男", Day(1), "", "", "", "", "", "", "", "", ""},
                                    {2, "乙", 5, "女", Day(2), "", "", "", "", "", "", "", "", ""},
                                    {2, "丙", 6, "女", Day(3), "", "", "", "", "", "", "", "", ""}}
            << 1 << QList<int> {2};
        QTest::newRow("班会记录 by 日期")
            << "班会记录" << QList<QVariantList> {{1, Day(7), "a", "", ""}, {2, Day(8), "b", "", ""}} << 1
            << QList<int> {0};
        // Only the exact text 星期'一 matches; 星期一 and 星期'一' differ from it, so a quote in the key
        // must neither break the delete nor widen the match.
        QTest::newRow("值日卫生 by a quoted 星期") << "值日卫生"
                                                   << QList<QVariantList> {{1, "甲", 5, "星期'一", "扫地"},
                                                                           {1, "甲", 5, "星期一", "拖地"},
                                                                           {1, "甲", 5, "星期'一'", "擦窗"}}
                                                   << 0 << QList<int> {1, 2};
        // Index 0 and index 1 agree on 日期, 金额 and 收支 and go together; index 2 differs in 收支 and
        // index 3 in 金额, so both stay.
        QTest::newRow("收支明细 by 日期, 金额 and 收支") << "收支明细"
                                                         << QList<QVariantList> {{1, Day(7), 10, "收入", "a"},
                                                                                 {2, Day(7), 10, "收入", "b"},
                                                                                 {1, Day(7), 10, "支出", "c"},
                                                                                 {1, Day(7), 11, "收入", "d"}}
                                                         << 0 << QList<int> {2, 3};
        QTest::newRow("谈话记录 by 学号, 日期 and 主题")
            << "谈话记录" << QList<QVariantList> {{1, "甲", 5, Day(7), "谈心", "a"}, {1, "甲", 5, Day(7), "作业", "b"}}
            << 1 << QList<int> {0};
    }

    void deleteRemovesEveryRecordOfTheSelectedKey()
    {
        QFETCH(QString, kind);
        QFETCH(QList<QVariantList>, rows);
        QFETCH(int, selected);
        QFETCH(QList<int>, remaining);
        // Rows go in through the database rather than through the browser, so only the Delete
        // command is under test.
        for (const QVariantList& row : rows)
            Insert(kind, row);
        Show(kind);
        // Rows show in stored order: the grid's row is the inserted one.
        m_browser->Grid()->selectRow(selected);

        // One OK is queued for the confirmation; the test then checks that exactly one OkCancel
        // prompt was used.
        m_prompter->pushOk();
        m_browser->RunRecordCommand(Delete);

        QList<QVariantList> expected;
        for (int index : remaining)
            expected << rows[index];
        QCOMPARE(StoredRows(kind), expected);
        QCOMPARE(m_browser->Grid()->rowCount(), static_cast<int>(remaining.size()));
        // Asked once, before the records went.
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->calls().front().kind, PromptCall::Kind::OkCancel);
        // Deleting students has to rebuild the class filter as well, so this kind alone also
        // checks the combo box.
        if (kind == u"学生信息")
            QCOMPARE(ClassFilterItems(), (QStringList {QStringLiteral("全部"), QStringLiteral("2")}));
    }

    void deleteWithoutASelectedRowDeletesNothing()
    {
        Insert(QStringLiteral("奖惩记录"), {1, "甲", 5, Day(7), "奖励", "a"});
        Show(QStringLiteral("奖惩记录"));
        // With no row selected, Delete finds no key; nothing is queued on the prompter, and the
        // stored row count stays 1.
        m_browser->Grid()->clearSelection();
        m_browser->RunRecordCommand(Delete);
        QCOMPARE(StoredRows(QStringLiteral("奖惩记录")).size(), 1);
    }

    void aForbiddenCommandDoesNothingButSaySo()
    {
        Insert(QStringLiteral("奖惩记录"), {1, "甲", 5, Day(7), "奖励", "a"});
        // The user's group must be set before Show, and Forbid must write its row before the
        // command runs, so that the permission check sees both.
        m_state->user.group = QStringLiteral("课代表");
        Forbid(QStringLiteral("课代表"), QStringLiteral("删除"), QStringLiteral("奖惩记录"));
        Show(QStringLiteral("奖惩记录"));
        m_browser->Grid()->selectRow(0);

        m_browser->RunRecordCommand(Delete);

        // currentAction is set even though the command is refused.
        QCOMPARE(m_state->user.currentAction, QStringLiteral("删除"));
        QCOMPARE(StoredRows(QStringLiteral("奖惩记录")).size(), 1);
        // The single prompt is the refusal message; no confirmation was asked.
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("权限不够，请联系管理员调整权限！"));
        // Another kind is not governed by that row.
        Insert(QStringLiteral("考勤管理"), {1, "甲", 5, Day(7), "病假", "a"});
        Show(QStringLiteral("考勤管理"));
        m_browser->Grid()->selectRow(0);
        m_prompter->pushOk();
        m_browser->RunRecordCommand(Delete);
        QVERIFY(StoredRows(QStringLiteral("考勤管理")).isEmpty());
    }

    // 删除 names what it is about to delete, or how many records it is, and waits for OK.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("remaining");

        // The question names 姓名, 学号 and 日期 of the selected row, index 0 here; with OK one record
        // of two remains, and with Cancel both remain.
        const QList<QVariantList> attendance {{1, "甲", 5, Day(7), "病假", "a"}, {1, "乙", 6, Day(7), "病假", "b"}};
        const QString one = QStringLiteral("确定删除这条记录吗？\n姓名：甲，学号：5，日期：2015-3-7");
        QTest::newRow("one record, OK") << "考勤管理" << attendance << true << one << 1;
        QTest::newRow("one record, Cancel") << "考勤管理" << attendance << false << one << 2;
        // A file of an earlier version may hold one number twice.
        const QList<QVariantList> sameNumber {{1, "甲", 5, "男", Day(1), "", "", "", "", "", "", "", "", ""},
                                              {2, "乙", 5, "女", Day(2), "", "", "", "", "", "", "", "", ""}};
        const QString two = QStringLiteral("有 2 条记录的学号都与所选记录相同，删除将把这 2 条记录一起删除：\n"
                                           "姓名：甲，学号：5\n确定删除吗？");
        QTest::newRow("two students of one number, OK") << "学生信息" << sameNumber << true << two << 0;
        QTest::newRow("two students of one number, Cancel") << "学生信息" << sameNumber << false << two << 2;
        // For 班会记录 the question names 班级 and 日期, taken from the row's first value, 3, and its day.
        QTest::newRow("a meeting by its class and day")
            << "班会记录" << QList<QVariantList> {{3, Day(9), "班规", "", ""}} << true
            << QStringLiteral("确定删除这条记录吗？\n班级：3，日期：2015-3-9") << 0;
    }

    void deleteAsksFirst()
    {
        QFETCH(QString, kind);
        QFETCH(QList<QVariantList>, rows);
        QFETCH(bool, ok);
        QFETCH(QString, question);
        QFETCH(int, remaining);
        for (const QVariantList& row : rows)
            Insert(kind, row);
        Show(kind);
        m_browser->Grid()->selectRow(0);

        // The queued answer decides the outcome; the expected remaining count in each data row
        // follows from it.
        ok ? m_prompter->pushOk() : m_prompter->pushCancel();
        m_browser->RunRecordCommand(Delete);

        QCOMPARE(m_prompter->calls().size(), size_t(1));
        const PromptCall& asked = m_prompter->calls().front();
        QCOMPARE(asked.kind, PromptCall::Kind::OkCancel);
        QCOMPARE(asked.title, QStringLiteral("系统提示"));
        QCOMPARE(asked.icon, MessageIcon::Question);
        QCOMPARE(asked.text, question);
        QCOMPARE(StoredRows(kind).size(), remaining);
        // The grid is reloaded after a delete, so its row count matches the stored count either
        // way.
        QCOMPARE(m_browser->Grid()->rowCount(), remaining);
    }

    void addOpensTheKindsFormOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        // The expected title is each kind's own form title, compared as it stands.
        QTest::newRow("值日卫生") << "值日卫生"
                                  << "考值日卫生操作界面";
        QTest::newRow("学生信息 in add mode") << "学生信息"
                                              << "学生信息操作界面";
    }

    void addOpensTheKindsFormOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        Show(kind);
        // The runner runs this callback while the form is open, which is the only moment a second
        // Add can reach the browser.
        m_runner->push([&](QDialog&) {
            // A second 新增 while the form is open opens nothing.
            m_browser->RunRecordCommand(Add);
        });
        m_browser->RunRecordCommand(Add);
        // One title means the nested Add opened no second form.
        QCOMPARE(m_runner->titles(), QStringList {title});
        QCOMPARE(m_state->user.currentAction, QStringLiteral("新增"));
        // Closed, it opens again.
        m_browser->RunRecordCommand(Add);
        QCOMPARE(m_runner->titles().size(), 2);
    }

    void messagesOfTheHintAndThePlaceholders_data()
    {
        QTest::addColumn<RecordActionId>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("修改")
            << Hint
            << "为了简化操作，双击表项即可进行修改，这样可以极大地提高效率！\n\n特别说明：固定信息（如姓名、"
               "学号等）无法进行修改；可变动信息（如原因、详情等）可以随意修改！！！";
        QTest::newRow("待定") << Pending << "-_-# 代码太多，敲代码太累啊！各位客官，耐心等等吧···";
        // An empty text marks a command that must show no prompt at all.
        QTest::newRow("字号 does nothing") << FontSize << QString();
    }

    void messagesOfTheHintAndThePlaceholders()
    {
        QFETCH(RecordActionId, position);
        QFETCH(QString, text);
        Show(QStringLiteral("考勤管理"));
        m_browser->RunRecordCommand(position);
        // For 字号 the test stops here after checking that no prompt call was recorded.
        if (text.isEmpty()) {
            QVERIFY(m_prompter->calls().empty());
            return;
        }
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("系统提示"));
        QCOMPARE(m_prompter->lastMessage()->icon, MessageIcon::Warning);
        QCOMPARE(m_prompter->lastMessage()->text, text);
    }

    // 导入 reads into the kind shown: here 考勤管理.
    void importAppendsToTheKindShownAndSaysSoOnlyOnSuccess()
    {
        const QString kind = QStringLiteral("考勤管理");
        Show(kind);
        const QString workbook = m_pane.Root() + QStringLiteral("/考勤.xlsx");
        // The workbook holds text cells only; the import must turn 1, 5 and the date text into the
        // column types, which is why StoredRows returns integers and a date below.
        QVERIFY(WriteAttendance(workbook, {{"1", "甲", "5", "2015-3-7", "病假", "发烧"}}));

        m_prompter->pushText(workbook);
        m_browser->RunRecordCommand(Import);
        // The open dialog offers both workbook formats, in this order, and starts in the
        // configured simple directory.
        QCOMPARE(m_prompter->calls().front().filters,
                 (QStringList {QStringLiteral("Excel文件（*.xls）"), QStringLiteral("Excel文件（*.xlsx）")}));
        QCOMPARE(m_prompter->calls().front().directory, m_state->paths.simpleDirectory);
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("导入成功"));
        QCOMPARE(m_prompter->lastMessage()->icon, MessageIcon::Information);
        QCOMPARE(StoredRows(kind), (QList<QVariantList> {{1, "甲", 5, Day(7), "病假", "发烧"}}));
        QCOMPARE(m_browser->Grid()->rowCount(), 1);

        // A bad row: nothing is added, and the message says where.
        QVERIFY(WriteAttendance(workbook,
                                {{"1", "乙", "6", "2015-3-8", "病假", ""}, {"三班", "丙", "7", "2015-3-8", "", ""}}));
        // clear drops the earlier calls, so lastMessage and calls refer to this import only.
        m_prompter->clear();
        m_prompter->pushText(workbook);
        m_browser->RunRecordCommand(Import);
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
        QVERIFY2(m_prompter->lastMessage()->text.contains(QStringLiteral("三班")),
                 qPrintable(m_prompter->lastMessage()->text));
        QCOMPARE(StoredRows(kind).size(), 1);

        // Cancelled while it runs: nothing is added.
        QVERIFY(WriteAttendance(workbook, {{"1", "乙", "6", "2015-3-8", "病假", ""}}));
        m_prompter->clear();
        m_prompter->pushText(workbook);
        // The scripted prompter reports a cancel at the given progress step, so the import stops
        // partway, and the valid row it read is not stored.
        m_prompter->cancelProgressAt(1);
        m_browser->RunRecordCommand(Import);
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("导入已取消，没有添加任何记录。"));
        QCOMPARE(StoredRows(kind).size(), 1);

        // A cancelled dialog does nothing at all.
        m_prompter->clear();
        // A null answer is a cancelled file dialog; the one recorded call is that dialog, and no
        // message follows.
        m_prompter->pushText(std::nullopt);
        m_browser->RunRecordCommand(Import);
        QCOMPARE(m_prompter->calls().size(), size_t(1));
    }

    // 导入 reads the workbook off the window's thread: the window repaints meanwhile, and 取消
    // stops the read itself, before a single row is imported.
    void cancellingDuringTheReadStopsItAndTheWindowRepaints()
    {
        const QString kind = QStringLiteral("考勤管理");
        Show(kind);
        const QString workbook = m_pane.Root() + QStringLiteral("/全年考勤.xlsx");
        QList<QStringList> rows;
        // 100000 rows make the read last long enough for paints and a cancel to happen while it
        // runs; the i-based columns vary 班级, 姓名, 学号 and the day.
        for (int i = 0; i < 100000; ++i)
            rows << QStringList {QString::number(1 + i % 9), QStringLiteral("学生%1").arg(i % 50),
                                 QString::number(i),         QStringLiteral("2015-3-%1").arg(1 + i % 28),
                                 QStringLiteral("迟到"),     QString()};
        QVERIFY(WriteAttendance(workbook, rows));

        int paints = 0;
        bool importing = false;
        // Paints count only while importing is true, so a count above zero shows the event loop
        // dispatched paint events during the command itself.
        PaintCounter counter(m_browser->Grid()->viewport(), [&] { paints += importing ? 1 : 0; });
        QTimer repaint;
        // The timer asks the viewport to repaint every 5 ms, so there is paint work to dispatch
        // while the read runs.
        connect(&repaint, &QTimer::timeout, m_browser->Grid()->viewport(),
                [this] { m_browser->Grid()->viewport()->update(); });
        repaint.start(5);

        m_prompter->pushText(workbook);
        // The cancel comes at the first bar the prompter shows, which is during the read, before
        // any row is counted.
        m_prompter->cancelProgressAtFirstBar();
        importing = true;
        m_browser->RunRecordCommand(Import);
        importing = false;

        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("导入已取消，没有添加任何记录。"));
        // barProgress must hold at least one entry, so a progress bar was shown before the cancel.
        QVERIFY(!m_prompter->barProgress().empty());
        // No row was counted: the import never got past the read.
        for (const auto& [done, total] : m_prompter->progress())
            QCOMPARE(total, qint64(0));
        QCOMPARE(StoredRows(kind).size(), 0);
        QVERIFY2(paints > 0, "the grid was not repainted while the workbook was read");
    }

    void exportWritesTheKindShownAndSaysSoOnlyOnSuccess()
    {
        const QString kind = QStringLiteral("考勤管理");
        Insert(kind, {1, "甲", 5, Day(7), "病假", "发烧"});
        Show(kind);
        // The .xls path must be accepted by the save dialog and written; the success text shows it
        // with native separators.
        const QString workbook = m_pane.Root() + QStringLiteral("/导出.xls");

        m_prompter->pushText(workbook);
        m_browser->RunRecordCommand(Export);
        QCOMPARE(m_prompter->calls().front().kind, PromptCall::Kind::SaveFile);
        QCOMPARE(m_prompter->lastMessage()->text,
                 QStringLiteral("导出成功，文件保存在：\n") + QDir::toNativeSeparators(workbook));
        Workbook::Sheet sheet;
        QString error;
        // The written sheet is read back by name; its header must equal the kind's column names,
        // and it must hold the one inserted row.
        QVERIFY2(Workbook::ReadSheet(workbook, QStringLiteral("Sheet1"), sheet, error), qPrintable(error));
        QCOMPARE(sheet.header, FindRecordKind(kind)->ColumnNames());
        QCOMPARE(sheet.rows.size(), size_t(1));

        // A path the workbook cannot be written to says so.
        m_prompter->clear();
        // The directory does not exist, so writing fails and the error title is shown instead of
        // the success text.
        m_prompter->pushText(m_pane.Root() + QStringLiteral("/没有这个目录/导出.xls"));
        m_browser->RunRecordCommand(Export);
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
    }

    // 学号 names one student of the semester: an import that would give a number a second student
    // adds nothing, and says which row, which number and who has it. "没有添加任何记录" is said once.
    void importRefusesATakenNumber_data()
    {
        QTest::addColumn<QList<QStringList>>("sheet"); // 班级, 姓名, 学号 of each row
        QTest::addColumn<QStringList>("said");
        // Data rows start at sheet row 2, under the header. 赵六 is the second data row, so sheet
        // row 3, and his 学号 12 already belongs to 王五, inserted with class 1.
        QTest::newRow("taken by a registered student")
            << QList<QStringList> {{"2", "李四", "13"}, {"2", "赵六", "12"}}
            << QStringList {QStringLiteral("第 3 行的学号 12 已经登记给了 1 班的王五")};
        // Here both data rows carry 13, so row 3 is reported against row 2.
        QTest::newRow("twice in the workbook") << QList<QStringList> {{"2", "李四", "13"}, {"2", "赵六", "13"}}
                                               << QStringList {QStringLiteral("第 3 行的学号 13 与第 2 行的相同")};
    }

    void importRefusesATakenNumber()
    {
        QFETCH(QList<QStringList>, sheet);
        QFETCH(QStringList, said);
        const QString kind = QStringLiteral("学生信息");
        // 王五 is the registered student that holds 学号 12.
        Insert(kind, {1, "王五", 12, "男", Day(1), "", "", "", "", "", "", "", "", ""});
        Show(kind);
        const QString workbook = m_pane.Root() + QStringLiteral("/学生.xlsx");
        QVERIFY(WriteSheet(workbook, kind, sheet));

        m_prompter->pushText(workbook);
        m_browser->RunRecordCommand(Import);

        const QString text = m_prompter->lastMessage()->text;
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
        for (const QString& part : said)
            QVERIFY2(text.contains(part), qPrintable(text));
        // The phrase must appear exactly once, and the other wording not at all, even when the
        // message lists several problems.
        QCOMPARE(text.count(QStringLiteral("没有添加任何记录")), 1);
        QVERIFY2(!text.contains(QStringLiteral("没有导入任何记录")), qPrintable(text));
        // The one stored row is 王五; no imported row was added.
        QCOMPARE(StoredRows(kind).size(), 1);
    }

    // The same workbook imported again: the identical rows are counted and asked about first.
    void importAsksBeforeRepeatingIdenticalRows_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("records");
        // The second import repeats both rows: OK doubles them to 4, while Cancel keeps the 2 from
        // the first import.
        QTest::newRow("imported again") << true << 4;
        QTest::newRow("cancelled") << false << 2;
    }

    void importAsksBeforeRepeatingIdenticalRows()
    {
        QFETCH(bool, ok);
        QFETCH(int, records);
        const QString kind = QStringLiteral("考勤管理");
        Show(kind);
        const QString workbook = m_pane.Root() + QStringLiteral("/考勤.xls");
        QVERIFY(WriteAttendance(
            workbook, {{"1", "甲", "5", "2015-3-7", "病假", "发烧"}, {"1", "乙", "6", "2015-3-7", "事假", ""}}));
        m_prompter->pushText(workbook);
        m_browser->RunRecordCommand(Import);
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("导入成功"));

        m_prompter->clear();
        m_prompter->pushText(workbook);
        // Besides the file path, one OK or Cancel is queued for the repeat question.
        ok ? m_prompter->pushOk() : m_prompter->pushCancel();
        m_browser->RunRecordCommand(Import);

        // Only OkCancel calls are counted, because the same log also holds the file dialog and the
        // closing message.
        std::vector<PromptCall> questions;
        for (const PromptCall& call : m_prompter->calls()) {
            if (call.kind == PromptCall::Kind::OkCancel)
                questions.push_back(call);
        }
        QCOMPARE(questions.size(), size_t(1));
        QCOMPARE(questions.front().text, QStringLiteral("2 条记录与已有记录完全相同，仍然导入吗？"));
        QCOMPARE(questions.front().icon, MessageIcon::Question);
        QCOMPARE(m_prompter->lastMessage()->text,
                 ok ? QStringLiteral("导入成功") : QStringLiteral("导入已取消，没有添加任何记录。"));
        QCOMPARE(StoredRows(kind).size(), records);
        // Zero means every queued answer was used, so the question was asked exactly once and
        // nothing else consumed an answer.
        QCOMPARE(m_prompter->remainingAnswers(), 0);
    }

private:
    void Show(const QString& kind)
    {
        // currentKind is set before ShowKind, and the prompter is cleared after it, so later call
        // counts cover only the command under test.
        m_state->user.currentKind = kind;
        m_browser->ShowKind(kind);
        m_prompter->clear();
    }

    void Insert(const QString& kind, const QVariantList& values)
    {
        // One placeholder per value, so six values give "?,?,?,?,?,?". The values go in by
        // position, so each list must follow the table's column order.
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        Run(m_state->user.semester.database, QStringLiteral("insert into [%1] values (%2)").arg(kind, marks.join(u',')),
            values);
    }

    void Forbid(const QString& group, const QString& action, const QString& kind)
    {
        // The group's table is created with the permission columns, and a row is added whose 权限 is
        // the action and whose column named after the kind holds 禁止.
        const QString database = m_state->user.semester.permissionDatabase;
        Run(database, QStringLiteral("create table [%1] (%2)").arg(group, PermissionTable::ColumnDefinitions()), {});
        Run(database, QStringLiteral("insert into [%1] (权限, [%2]) values (?, ?)").arg(group, kind),
            {action, QStringLiteral("禁止")});
    }

    static void Run(const QString& database, const QString& statement, const QVariantList& values)
    {
        // Opens the database file given, with no password and the same flag StoredRows uses, runs
        // the statement with bound values, and fails the check when the connection reports an
        // error.
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(database, QString(), false));
        DbRecordset records;
        records.Bind(connection);
        // A statement without rows answers no; the error text says how it went.
        static_cast<void>(records.Open(statement, values));
        QVERIFY2(connection.LastErrorText().isEmpty(), qPrintable(connection.LastErrorText()));
        records.Close();
        connection.Close();
    }

    // The kind's rows in stored order, each value as the column's type reads.
    QList<QVariantList> StoredRows(const QString& kind) const
    {
        // found gives the column list and types; the values are read by column name in that order,
        // so each row lines up with the lists given to Insert.
        const RecordKind* found = FindRecordKind(kind);
        QList<QVariantList> rows;
        DbConnection connection;
        // If the file or the table cannot be opened, an empty list comes back, and the caller's
        // comparison fails.
        if (!connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false))
            return rows;
        DbRecordset records;
        records.Bind(connection);
        if (!records.Open(QStringLiteral("select * from [") + kind + u']'))
            return rows;
        // RecordCount gives the number of rows to read; MoveNext advances after each one.
        for (int n = records.RecordCount(); n > 0; --n) {
            QVariantList row;
            for (const RecordColumn& column : found->columns) {
                switch (column.type) {
                // The fixtures' amounts are whole 元.
                case ColumnType::Integer:
                case ColumnType::Amount:
                    row << records.GetInteger(column.name);
                    break;
                case ColumnType::Date:
                    row << records.GetDate(column.name).date();
                    break;
                case ColumnType::Text:
                    row << records.GetText(column.name);
                    break;
                }
            }
            rows << row;
            if (!records.MoveNext())
                break; // a row short: the comparison that follows fails
        }
        records.Close();
        connection.Close();
        return rows;
    }

    QStringList ClassFilterItems() const
    {
        // The class filter is found by its object name, and its item texts are returned in order.
        const auto* filter = m_browser->findChild<QComboBox*>(QStringLiteral("组合框1"));
        QStringList items;
        for (int i = 0; i < filter->count(); ++i)
            items << filter->itemText(i);
        return items;
    }

    // A workbook of the kind whose rows give the first columns as text cells, the rest empty.
    static bool WriteSheet(const QString& path, const QString& kind, const QList<QStringList>& rows)
    {
        // next counts the rows already handed out; the callback returns false once all rows are
        // given, which ends the sheet.
        qsizetype next = 0;
        const QStringList header = FindRecordKind(kind)->ColumnNames();
        Workbook::SheetSource sheet {QStringLiteral("Sheet1"), header, [&](Workbook::Row& row) {
                                         if (next == rows.size())
                                             return false;
                                         // Each row is first filled with empty cells up to the
                                         // header's width, so the given texts fill the first
                                         // columns and the rest stay empty.
                                         row.assign(static_cast<size_t>(header.size()), Workbook::Cell());
                                         for (qsizetype i = 0; i < rows[next].size(); ++i)
                                             row[static_cast<size_t>(i)] = Workbook::Cell::FromText(rows[next][i]);
                                         ++next;
                                         return true;
                                     }};
        QString error;
        // On failure the error text goes to the warning log, so the test's check fails with a
        // reason.
        const bool written = Workbook::WriteWorkbook(path, {sheet}, error);
        if (!written)
            qWarning("%s", qPrintable(error));
        return written;
    }

    // A 考勤管理 workbook of text cells under the kind's header.
    static bool WriteAttendance(const QString& path, const QList<QStringList>& rows)
    {
        qsizetype next = 0;
        Workbook::SheetSource sheet {QStringLiteral("Sheet1"),
                                     FindRecordKind(QStringLiteral("考勤管理"))->ColumnNames(),
                                     [&](Workbook::Row& row) {
                                         if (next == rows.size())
                                             return false;
                                         // Unlike WriteSheet, each row holds just the cells given,
                                         // with no padding up to the header's width.
                                         row.clear();
                                         for (const QString& text : rows[next])
                                             row.push_back(Workbook::Cell::FromText(text));
                                         ++next;
                                         return true;
                                     }};
        QString error;
        const bool written = Workbook::WriteWorkbook(path, {sheet}, error);
        if (!written)
            qWarning("%s", qPrintable(error));
        return written;
    }

    // The fixture owns the pane; the pointers below are set from it in init after each Start.
    BrowserFixture m_pane;
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    ScriptedModalRunner* m_runner = nullptr;
    RecordBrowser* m_browser = nullptr;
};

LUMORA_TEST_MAIN(RecordCommandsTest)

#include "RecordCommandsTest.moc"
