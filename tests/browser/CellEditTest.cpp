/*
 * Drives the record browser's in-place cell editing against a prepared semester database. Each
 * test inserts rows straight into the database, shows a kind, double-clicks a grid cell, then
 * checks the line editor, the stored column and what the scripted prompter was asked. init must
 * run Start before it reads the state, prompter, runner and browser pointers, and cleanup stops
 * the fixture, so each test begins from the prepared copy. Insert and Stored open their own
 * connection each time, apart from the browser. Fixed columns are refused with a warning, a
 * student row opens a form instead, and an amount is checked before it is stored.
 */
#include "BrowserFixture.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "ProgramState.h"
#include "RecordBrowser.h"
#include "RecordKinds.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "TestApplication.h"
#include "TypeText.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include <memory>

namespace {

using Row = QVariantList;

// Every row date here falls in one fixed month, so rows differ only by day; Day(1) and Day(8) are
// a week apart.
QDate Day(int day)
{
    return QDate(2015, 3, day);
}

} // namespace

class CellEditTest : public QObject
{
    Q_OBJECT

private slots:
    // The semester is prepared once and copied for each test: preparing storage hashes a password.
    void initTestCase()
    {
        // Prepare fills failures with its reasons, which are joined one per line into the failure
        // message when it answers no.
        QStringList failures;
        QVERIFY2(m_pane.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        // Start must succeed before the accessors below are read, and the pointers are fetched
        // again in each init rather than kept across tests.
        QVERIFY(m_pane.Start());
        m_state = m_pane.State();
        m_prompter = m_pane.Prompter();
        m_runner = m_pane.Runner();
        m_browser = m_pane.Browser();
        // The window has to be active, or the editor could not take keyboard focus, which later
        // tests check with hasFocus.
        m_browser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_browser));
        m_pane.SizeGrid({606, 240}, 20);
    }

    void cleanup() { m_pane.Stop(); }

    // 姓名 is not editable in 考勤管理: the double click shows a warning and no editor, yet the current
    // action still moves from 查看, set by Show, to 修改.
    void fixedColumnIsRefused()
    {
        Insert(QStringLiteral("考勤管理"), {{1, "张三", 12, Day(1), "缺勤", "旧"}});
        Show(QStringLiteral("考勤管理"));
        DoubleClick(0, QStringLiteral("姓名"));
        QVERIFY(!Editor()->isVisible());
        const auto message = m_prompter->lastMessage();
        QVERIFY(message);
        QCOMPARE(message->title, QStringLiteral("系统提示"));
        QCOMPARE(message->text, QStringLiteral("固定信息无法随意更改，但是你可以双击{原因、任务、详情}等可变动信息！"));
        QCOMPARE(message->icon, MessageIcon::Warning);
        QCOMPARE(m_state->user.currentAction, QStringLiteral("修改"));
    }

    // The point near the viewport's bottom-right corner lies below the single row, so the double
    // click hits no item: no editor and no prompt, though the action is still set to 修改.
    void doubleClickBelowTheLastRowDoesNothing()
    {
        Insert(QStringLiteral("考勤管理"), {{1, "张三", 12, Day(1), "缺勤", "旧"}});
        Show(QStringLiteral("考勤管理"));
        QWidget* viewport = m_browser->Grid()->viewport();
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 10, viewport->height() - 5));
        QVERIFY(!Editor()->isVisible());
        QVERIFY(m_prompter->calls().empty());
        QCOMPARE(m_state->user.currentAction, QStringLiteral("修改"));
    }

    // Each table lists the records in the order stored; the first listed row is double-clicked
    // unless said otherwise.
    void editStoresTheTextUnderTheRowsKey_data()
    {
        // Each row gives the kind, its records in stored order, the row and column double-clicked,
        // the text typed, and the texts that column holds afterwards in stored order.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("stored");

        // Attendance matches on 学号 and 日期: row 0 (12, day 1) also matches row 3 (12, day 1, other
        // class and name), but not row 1 (day 2) nor row 2 (13), giving 病假, 旧, 旧, 病假.
        QTest::newRow("attendance on number and date") << "考勤管理"
                                                       << QList<Row> {{1, "张三", 12, Day(1), "缺勤", "旧"},
                                                                      {1, "张三", 12, Day(2), "缺勤", "旧"},
                                                                      {1, "李四", 13, Day(1), "缺勤", "旧"},
                                                                      {2, "王五", 12, Day(1), "迟到", "旧"}}
                                                       << 0 << "原因"
                                                       << "病假" << QStringList {"病假", "旧", "旧", "病假"};
        // Dormitory matches on 学号 alone: row 1 and row 0 both hold 12, so both change, while row 2
        // with 13 keeps 旧.
        QTest::newRow("dormitory on number") << "宿舍管理"
                                             << QList<Row> {{1, "张三", 12, "男", "101", "无", "旧"},
                                                            {1, "张三", 12, "男", "102", "舍长", "旧"},
                                                            {1, "李四", 13, "男", "101", "无", "旧"}}
                                             << 1 << "备注"
                                             << "换宿舍" << QStringList {"换宿舍", "换宿舍", "旧"};
        // Class meetings match on the date alone: rows 0 and 1 share day 1 across two classes and
        // both change, while row 2 on day 8 keeps 学习.
        QTest::newRow("class meeting on date") << "班会记录"
                                               << QList<Row> {{1, Day(1), "安全", "有", "旧"},
                                                              {2, Day(1), "纪律", "无", "旧"},
                                                              {1, Day(8), "学习", "有", "旧"}}
                                               << 0 << "主题"
                                               << "防溺水" << QStringList {"防溺水", "防溺水", "学习"};
        // Both duty rows share 学号 12 but not the date, so only row 0 changes.
        QTest::newRow("duty on number and date")
            << "值班记录"
            << QList<Row> {{1, "张三", 12, Day(1), "打架", "李四", "旧"}, {1, "张三", 12, Day(2), "迟到", "李四", "旧"}}
            << 0 << "详情"
            << "已处理" << QStringList {"已处理", "旧"};
        // Row 0 (day 1, 50, 收入) also matches row 4, which differs only in class; row 1 differs in
        // direction, row 2 in amount and row 3 in date, so those keep 旧.
        QTest::newRow("accounts on date, amount and direction")
            << "收支明细"
            << QList<Row> {{1, Day(1), 50, "收入", "旧"},
                           {1, Day(1), 50, "支出", "旧"},
                           {1, Day(1), 60, "收入", "旧"},
                           {1, Day(2), 50, "收入", "旧"},
                           {2, Day(1), 50, "收入", "旧"}}
            << 0 << "原因"
            << "班费" << QStringList {"班费", "旧", "旧", "旧", "班费"};
        // Here the edited column is itself part of the match, so the row must be found by its old
        // 主题 学习; row 1 with 纪律 keeps its text.
        QTest::newRow("talk topic, itself part of the key")
            << "谈话记录" << QList<Row> {{1, "张三", 12, Day(1), "学习", "旧"}, {1, "张三", 12, Day(1), "纪律", "旧"}}
            << 0 << "主题"
            << "心理" << QStringList {"心理", "纪律"};
        // Single quotes in the typed text must come back from storage exactly as typed.
        QTest::newRow("a single quote") << "批改记录" << QList<Row> {{1, "张三", 12, Day(1), "作文", "旧"}} << 0
                                        << "原因"
                                        << "It's '满分'" << QStringList {"It's '满分'"};
    }

    // The editor opens over the cell with focus and the cell's text fully selected, as wide as the
    // column and two pixels taller than a row; Enter stores the text for every record matching the
    // row's key.
    void editStoresTheTextUnderTheRowsKey()
    {
        QFETCH(QString, kind);
        QFETCH(QList<Row>, rows);
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QStringList, stored);
        Insert(kind, rows);
        Show(kind);
        DoubleClick(row, column);
        QLineEdit* editor = Editor();
        QVERIFY(editor->isVisible());
        QVERIFY(editor->hasFocus());
        QCOMPARE(editor->text(), Pane().Cell(row, column));
        QCOMPARE(editor->selectedText(), editor->text());
        QCOMPARE(editor->width(), m_browser->Grid()->columnWidth(Pane().ColumnIndex(column)));
        QCOMPARE(editor->height(), m_browser->RowHeight() + 2);
        TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!editor->isVisible());
        QCOMPARE(Stored(kind, column), stored);
        QCOMPARE(Pane().Cell(row, column), text);
        // The label reads one page of N records, with N the rows inserted, for example 4 for
        // attendance, so the edit changes neither the row count nor the paging.
        QCOMPARE(Pane().PageLabel(), QStringLiteral("1/1 ＆%1条").arg(rows.size()));
        QVERIFY(m_prompter->calls().empty());
    }

    // Clicking the search box takes focus from the editor; that alone ends the edit and stores 擦窗
    // in row 1, leaving row 0's 扫地.
    void focusLossEndsTheEditLikeEnter()
    {
        Insert(QStringLiteral("值日卫生"), {{1, "张三", 12, "星期一", "扫地"}, {1, "张三", 12, "星期二", "拖地"}});
        Show(QStringLiteral("值日卫生"));
        DoubleClick(1, QStringLiteral("任务"));
        QVERIFY(Editor()->hasFocus());
        TypeText(Editor(), QStringLiteral("擦窗"));
        QTest::mouseClick(m_browser->findChild<QLineEdit*>(QStringLiteral("编辑框_查找")), Qt::LeftButton);
        QVERIFY(!Editor()->isVisible());
        QCOMPARE(Stored(QStringLiteral("值日卫生"), QStringLiteral("任务")), QStringList({"扫地", "擦窗"}));
        QCOMPARE(Pane().Cell(1, QStringLiteral("任务")), QStringLiteral("擦窗"));
    }

    // The three ways an edit ends: Enter and a click elsewhere store the text, Esc gives it up
    // and the cell shows what it held.
    void theEditEndsByEnterClickOrEsc_data()
    {
        // end names how the edit is finished; stored is what row 1's 任务 holds afterwards, 擦窗 when
        // kept and its old 拖地 after Esc.
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Enter") << "Enter"
                               << "擦窗";
        QTest::newRow("click elsewhere") << "click"
                                         << "擦窗";
        QTest::newRow("Esc") << "Esc"
                             << "拖地";
    }

    void theEditEndsByEnterClickOrEsc()
    {
        QFETCH(QString, end);
        QFETCH(QString, stored);
        Insert(QStringLiteral("值日卫生"), {{1, "张三", 12, "星期一", "扫地"}, {1, "张三", 12, "星期二", "拖地"}});
        Show(QStringLiteral("值日卫生"));
        DoubleClick(1, QStringLiteral("任务"));
        QVERIFY(Editor()->hasFocus());
        TypeText(Editor(), QStringLiteral("擦窗"));
        if (end == u"Enter")
            QTest::keyClick(Editor(), Qt::Key_Return);
        else if (end == u"Esc")
            QTest::keyClick(Editor(), Qt::Key_Escape);
        else
            QTest::mouseClick(m_browser->findChild<QLineEdit*>(QStringLiteral("编辑框_查找")), Qt::LeftButton);
        QVERIFY(!Editor()->isVisible());
        QCOMPARE(Stored(QStringLiteral("值日卫生"), QStringLiteral("任务")), QStringList({"扫地", stored}));
        QCOMPARE(Pane().Cell(1, QStringLiteral("任务")), stored);
        QVERIFY(m_prompter->calls().empty());
        // A later click elsewhere ends nothing more.
        QTest::mouseClick(m_browser->Grid()->viewport(), Qt::LeftButton);
        // The row still holds what the first ending left in it.
        QCOMPARE(Stored(QStringLiteral("值日卫生"), QStringLiteral("任务")), QStringList({"扫地", stored}));
    }

    // The record edited is fixed at the double click: selecting row 0 before typing does not move
    // the save, so only 李四's 原因 changes.
    void anotherSelectedRowDoesNotChangeTheRecordEdited()
    {
        Insert(QStringLiteral("奖惩记录"),
               {{1, "张三", 12, Day(1), "表扬", "旧"}, {1, "李四", 13, Day(2), "批评", "旧"}});
        Show(QStringLiteral("奖惩记录"));
        DoubleClick(1, QStringLiteral("原因"));
        m_browser->Grid()->selectRow(0);
        TypeText(Editor(), QStringLiteral("迟到"));
        QTest::keyClick(Editor(), Qt::Key_Return);
        QCOMPARE(Stored(QStringLiteral("奖惩记录"), QStringLiteral("原因")), QStringList({"旧", "迟到"}));
    }

    void unsavedEditIsReported()
    {
        Insert(QStringLiteral("考勤管理"), {{1, "张三", 12, Day(1), "缺勤", "旧"}});
        Show(QStringLiteral("考勤管理"));
        DoubleClick(0, QStringLiteral("原因"));
        // Removing the database file while the editor is open makes the save fail on Enter.
        QVERIFY(QFile::remove(m_state->user.semester.database));
        TypeText(Editor(), QStringLiteral("病假"));
        QTest::keyClick(Editor(), Qt::Key_Return);
        const auto message = m_prompter->lastMessage();
        QVERIFY(message);
        QCOMPARE(message->title, QStringLiteral("出错啦"));
        // The store's own reason, naming the file that went.
        QCOMPARE(message->text,
                 QStringLiteral("修改没有保存：记录数据库无法打开：找不到数据库文件“%1”")
                     .arg(m_state->user.semester.database));
        QCOMPARE(message->icon, MessageIcon::Warning);
        // The editor closes even though nothing was saved.
        QVERIFY(!Editor()->isVisible());
    }

    // The fund amount is mended in place with 角 and 分; a third decimal is refused with the
    // reason and the amount stays.
    void amountIsEditedInPlace()
    {
        // Amounts are stored as numbers and shown with two decimals, 50 as 50.00.
        Insert(QStringLiteral("收支明细"), {{1, Day(1), 50, "收入", "旧"}, {1, Day(2), 50, "收入", "旧"}});
        Show(QStringLiteral("收支明细"));
        QCOMPARE(Pane().Cell(0, QStringLiteral("金额")), QStringLiteral("50.00"));
        DoubleClick(0, QStringLiteral("金额"));
        QVERIFY(Editor()->isVisible());
        // 1.505 has three decimals, so it is refused with the reason and the amount typed, and the
        // cell still shows 50.00.
        TypeText(Editor(), QStringLiteral("1.505"));
        QTest::keyClick(Editor(), Qt::Key_Return);
        const auto message = m_prompter->lastMessage();
        QVERIFY(message);
        QCOMPARE(message->text, QStringLiteral("修改没有保存：金额必须是金额，最多两位小数，例如12.50：1.505"));
        QCOMPARE(Pane().Cell(0, QStringLiteral("金额")), QStringLiteral("50.00"));

        // The editor is opened again for the second try.
        DoubleClick(0, QStringLiteral("金额"));
        TypeText(Editor(), QStringLiteral("12.5"));
        QTest::keyClick(Editor(), Qt::Key_Return);
        // Read back as text, the stored amounts carry no padding (12.5, 50), while the grid shows
        // 12.50.
        QCOMPARE(Stored(QStringLiteral("收支明细"), QStringLiteral("金额")), QStringList({"12.5", "50"}));
        QCOMPARE(Pane().Cell(0, QStringLiteral("金额")), QStringLiteral("12.50"));
    }

    void editorLiesOverTheCell_data()
    {
        // Each run is done once with the columns at rest and once scrolled to the far right.
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("columns at rest") << false;
        QTest::newRow("columns scrolled sideways") << true;
    }

    void editorLiesOverTheCell()
    {
        QFETCH(bool, scrolled);
        Insert(QStringLiteral("作业记录"),
               {{1, "张三", 12, Day(1), "数学", "未交", "旧"}, {1, "李四", 13, Day(1), "数学", "未交", "旧"}});
        Show(QStringLiteral("作业记录"));
        QTableWidget* grid = m_browser->Grid();
        if (scrolled) {
            // Widening every column to 180 makes the columns wider than the viewport, and
            // processEvents lets the scroll bar take its new range before its maximum is read.
            for (int column = 0; column < grid->columnCount(); ++column)
                grid->setColumnWidth(column, 180);
            QCoreApplication::processEvents();
            QScrollBar* bar = grid->horizontalScrollBar();
            QVERIFY(bar->maximum() > 0);
            // Scrolled fully right, the cell's viewport position no longer equals its header
            // offset, so the editor has to follow the scroll.
            bar->setValue(bar->maximum());
        }
        DoubleClick(1, QStringLiteral("原因"));
        QVERIFY(Editor()->isVisible());
        // The cell with its share of the grid lines, as the column and the row are sized.
        const int column = Pane().ColumnIndex(QStringLiteral("原因"));
        const QRect cell(grid->visualItemRect(grid->item(1, column)).topLeft(),
                         QSize(grid->columnWidth(column), grid->rowHeight(1)));
        // Both rectangles are compared in screen coordinates, so the check does not depend on
        // which widget the editor belongs to.
        const QRect cellOnScreen(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        const QRect editorOnScreen(Editor()->mapToGlobal(QPoint(0, 0)), Editor()->size());
        // One pixel of slack is allowed on each edge.
        QVERIFY2(qAbs(editorOnScreen.left() - cellOnScreen.left()) <= 1,
                 qPrintable(Describe(editorOnScreen, cellOnScreen)));
        QVERIFY2(qAbs(editorOnScreen.top() - cellOnScreen.top()) <= 1,
                 qPrintable(Describe(editorOnScreen, cellOnScreen)));
        QVERIFY2(qAbs(editorOnScreen.right() - cellOnScreen.right()) <= 1,
                 qPrintable(Describe(editorOnScreen, cellOnScreen)));
        QVERIFY2(qAbs(editorOnScreen.bottom() - cellOnScreen.bottom()) <= 1,
                 qPrintable(Describe(editorOnScreen, cellOnScreen)));
    }

    // A student row opens the 学生信息 form rather than the line editor; its 编辑框3 is disabled and
    // shows the row's number 13, and the text set into 编辑框2 ends up in 姓名.
    void studentRowOpensTheFormToChangeIt()
    {
        Insert(QStringLiteral("学生信息"),
               {{1, "张三", 12, "男", QDate(2005, 3, 7), "无", "汉族", "走读生", "否", "班长", "篮球", "团员",
                 "13800000000", "城关镇"},
                {1, "李四", 13, "男", QDate(2005, 4, 1), "无", "汉族", "走读生", "否", "无", "无", "团员",
                 "13800000001", "城关镇"}});
        Show(QStringLiteral("学生信息"));
        bool numberLocked = false;
        QString numberShown;
        // The handler runs while the modal form is open, so the form's widgets are read there and
        // results are handed out through the captured locals.
        m_runner->push([&](QDialog& form) {
            auto* number = form.findChild<QLineEdit*>(QStringLiteral("编辑框3"));
            numberLocked = number && !number->isEnabled();
            numberShown = number ? number->text() : QString();
            form.findChild<QLineEdit*>(QStringLiteral("编辑框2"))->setText(QStringLiteral("李思"));
            // A second double click while the form is open opens no second form.
            DoubleClick(0, QStringLiteral("姓名"));
            form.findChild<QPushButton*>(QStringLiteral("按钮3"))->click();
        });
        DoubleClick(1, QStringLiteral("家庭地址"));
        // A single title shows the double click made inside the handler opened no second form, and
        // no handler is left unused.
        QCOMPARE(m_runner->titles(), QStringList {QStringLiteral("学生信息操作界面")});
        QCOMPARE(m_runner->remainingHandlers(), 0);
        QCOMPARE(m_state->user.currentAction, QStringLiteral("修改"));
        QVERIFY(numberLocked);
        QCOMPARE(numberShown, QStringLiteral("13"));
        QCOMPARE(Stored(QStringLiteral("学生信息"), QStringLiteral("姓名")), QStringList({"张三", "李思"}));
        QCOMPARE(Pane().Cell(1, QStringLiteral("姓名")), QStringLiteral("李思"));
        QVERIFY(!Editor()->isVisible());
    }

private:
    // A fresh probe is fetched from the fixture on each call.
    RecordPaneProbe Pane() const { return m_pane.Pane(); }

    // The editor is looked up by object name each time, so tests can still query it after it is
    // hidden.
    QLineEdit* Editor() const { return m_browser->findChild<QLineEdit*>(QStringLiteral("编辑框_修改")); }

    // The statement names every column of the kind in ColumnNames order with one placeholder each,
    // so each Row must hold all of the kind's values in that order.
    void Insert(const QString& kind, const QList<Row>& rows)
    {
        const QStringList columns = FindRecordKind(kind)->ColumnNames();
        QStringList names;
        for (const QString& column : columns)
            names << u'[' + column + u']';
        const QString statement
            = QStringLiteral("insert into [%1] (%2) values (%3)")
                  .arg(kind, names.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u','));
        // A connection of its own writes the rows; the browser only sees them once Show loads the
        // kind.
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
        for (const Row& row : rows) {
            DbRecordset records;
            records.Bind(connection);
            // A statement without rows answers no; the error text says how it went.
            static_cast<void>(records.Open(statement, row));
            // An empty error text is the only sign that the insert went through.
            QCOMPARE(connection.LastErrorText(), QString());
        }
        connection.Close();
    }

    // The texts of one text column of the kind's table, in the order stored.
    QStringList Stored(const QString& kind, const QString& column) const
    {
        // If the file cannot be opened, a one-entry list naming that is returned, so the
        // comparison that follows fails with a readable reason.
        QStringList texts;
        DbConnection connection;
        if (!connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false))
            return {QStringLiteral("database not opened")};
        DbRecordset records;
        records.Bind(connection);
        if (records.Open(QStringLiteral("select [%1] from [%2]").arg(column, kind), QVariantList())) {
            // The loop ends at the end of the records or as soon as MoveNext answers no.
            for (bool read = true; read && !records.AtEof(); read = records.MoveNext())
                texts << records.GetText(0);
        }
        records.Close();
        connection.Close();
        return texts;
    }

    void Show(const QString& kind)
    {
        // The action is set to 查看 here so tests can see a double click change it to 修改.
        m_state->user.currentKind = kind;
        m_state->user.currentAction = QStringLiteral("查看");
        m_browser->ShowKind(kind);
    }

    // The double click lands in the centre of the item's visible rectangle; a column or row with
    // no item fails the check before any click.
    void DoubleClick(int row, const QString& column)
    {
        QTableWidget* grid = m_browser->Grid();
        QTableWidgetItem* item = grid->item(row, Pane().ColumnIndex(column));
        QVERIFY(item);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(item).center());
    }

    // Formats each rectangle as x,y and width by height, for the messages of the editor position
    // checks.
    static QString Describe(const QRect& editor, const QRect& cell)
    {
        auto text = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        return QStringLiteral("editor ") + text(editor) + QStringLiteral(", cell ") + text(cell);
    }

    // The fixture owns the running program; the four pointers below are refreshed from it in init.
    BrowserFixture m_pane;
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    ScriptedModalRunner* m_runner = nullptr;
    RecordBrowser* m_browser = nullptr;
};

LUMORA_TEST_MAIN(CellEditTest)

#include "CellEditTest.moc"
