/*
 * Drives the main window through its test fixture against a semester database seeded with one
 * student and three attendance records, and checks that each kind of change becomes one step on
 * the window's edit commands: a form entry, an edit in the grid, a delete, a workbook import, a
 * clipboard paste and a restore from the recycle bin. Each test makes its change with simulated
 * clicks and keys and captures the stored rows, with their row ids, before and after. UndoAndRedo
 * then presses Ctrl+Z and Ctrl+Y and compares the database, the grid and the action captions.
 * Dialog answers are queued on the scripted prompter, and dialog handlers on the scripted modal
 * runner, before the click that opens the dialog. Further cases cover a step refused because
 * another writer took its row id, steps forgotten when the user or semester changes, and emptying
 * the bin only after confirmation.
 */
#include "EditCommands.h"

#include "DbSession.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "ProgramState.h"
#include "RecordActions.h"
#include "RecordBrowser.h"
#include "RecordKinds.h"
#include "RecordStore.h"
#include "RecycleBinWindow.h"
#include "StoredRows.h"
#include "TestApplication.h"
#include "TypeText.h"
#include "Workbook.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

// The navigation item and record kind every test works on; its table is also the one Stored reads.
const QString kAttendance = QStringLiteral("考勤管理");

} // namespace

// 撤销 and 重做 of every change a person makes to the records, and the recycle bin, through the
// main window's own controls and keys.
class EditCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once: Prepare reports its problems into the list, which is joined line by line into the
    // failure text.
    void initTestCase()
    {
        QStringList failures;
        QVERIFY2(m_fixture.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    // Each test gets a fresh start of the program, so the undo history and the bin begin empty.
    void init()
    {
        // The state is owned by the fixture; the pointer stays usable until cleanup calls Stop.
        m_state = m_fixture.Start();
        QVERIFY(m_state);
        // The register and three absences, written behind the window's back: no step to take back.
        Write(QStringLiteral("insert into [学生信息] ([班级], [姓名], [学号]) values (1, '张三', 11)"));
        // Three records, one per day; with day 2, for example, the row is class 1, name 学生2,
        // number 2, a bound date, 病假 and reason 原因2.
        for (int day = 1; day <= 3; ++day) {
            Write(QStringLiteral("insert into [考勤管理] values (1, '学生%1', %1, ?, '病假', '原因%1')").arg(day),
                  {QDate(2015, 3, day)});
        }
        // The prompter and runner come from the fixture, so tests can queue answers for the
        // dialogs the window opens.
        m_prompter = m_fixture.Prompter();
        m_runner = m_fixture.Runner();
        m_window = m_fixture.OpenWindow();
        m_window->resize(1100, 760);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // Every test works on the attendance grid, so it must be the selected page before any
        // clicks.
        QVERIFY(m_window->SelectNavigationItem(kAttendance));
        // Taken after the window is open, so it is the state every first undo must return to.
        m_original = Stored();
    }

    void cleanup()
    {
        m_fixture.Stop();
        // The window belonged to the start that Stop ended, so the pointer is cleared.
        m_window = nullptr;
    }

    // Nothing has been done through the window yet, so Undo starts disabled with a bare caption.
    void aFormsNewRecordIsTakenBackAndMadeAgain()
    {
        QVERIFY(!Edits().UndoAction()->isEnabled());
        QCOMPARE(Edits().UndoAction()->text(), QStringLiteral("撤销"));
        // The form opens modally during the toolbar click, so the handler that confirms it must be
        // queued first.
        m_runner->push([](QDialog& form) {
            auto* confirm = form.findChild<QPushButton*>(QStringLiteral("按钮_确认"));
            QVERIFY(confirm);
            QTest::mouseClick(confirm, Qt::LeftButton);
        });
        m_fixture.Pane().ClickToolbar(RecordActionId::Add);
        // Three seeded rows plus the confirmed form make four.
        const QList<QStringList> added = Stored();
        QCOMPARE(added.size(), 4);
        QCOMPARE(Edits().UndoAction()->text(), QStringLiteral("撤销 新增 考勤管理 1 条"));

        // Undo must remove exactly the added row; redo must bring it back at the same row id.
        UndoAndRedo(m_original, added);
    }

    void anEditInTheGridIsTakenBackAndMadeAgain()
    {
        QTableWidget* grid = m_window->Browser()->Grid();
        // Row 1 is the second seeded record; column 5 is its last field, the reason, which is the
        // last entry of the stored row.
        const QRect cell = grid->visualItemRect(grid->item(1, 5));
        // A double click opens the grid's inline editor; Return below commits the typed text as
        // one change.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        auto* editor = m_window->Browser()->findChild<QLineEdit*>(QStringLiteral("编辑框_修改"));
        QVERIFY(editor && editor->isVisible());
        TypeText(editor, QStringLiteral("改过了"));
        QTest::keyClick(editor, Qt::Key_Return);
        const QList<QStringList> edited = Stored();
        QCOMPARE(edited[1].last(), QStringLiteral("改过了"));
        QCOMPARE(Edits().UndoAction()->text(), QStringLiteral("撤销 修改 考勤管理 1 条"));

        UndoAndRedo(m_original, edited);
    }

    // The bin is checked around the undo and redo, because a delete both removes the row and files
    // it in the bin.
    void aDeleteIsTakenBackInPlaceAndMadeAgain()
    {
        // Row 1 is the middle record, so its restore must land between the other two by row id.
        DeleteRow(1);
        const QList<QStringList> deleted = Stored();
        QCOMPARE(deleted.size(), 2);
        QCOMPARE(Edits().UndoAction()->text(), QStringLiteral("撤销 删除 考勤管理 1 条"));
        QCOMPARE(BinSize(), 1);

        UndoAndRedo(m_original, deleted);
        // Taken back, the record left the bin; made again, it is there again.
        QCOMPARE(BinSize(), 1);
        // This second undo takes back the redone delete, which empties the bin again.
        Undo();
        QCOMPARE(BinSize(), 0);
    }

    void anImportIsTakenBackAsOneStep()
    {
        const QString workbook = m_fixture.Root() + QStringLiteral("/考勤.xlsx");
        const QList<QStringList> rows {{"1", "甲", "5", "2015-3-7", "病假", "发烧"},
                                       {"1", "乙", "6", "2015-3-8", "事假", ""}};
        // Index of the next row the sheet source hands out; the lambda captures it by reference.
        qsizetype next = 0;
        // The callback fills one row per call and returns false once both rows are out, which ends
        // the sheet; with two rows it is called three times.
        Workbook::SheetSource sheet {QStringLiteral("Sheet1"), FindRecordKind(kAttendance)->ColumnNames(),
                                     [&](Workbook::Row& row) {
                                         if (next == rows.size())
                                             return false;
                                         row.clear();
                                         for (const QString& text : rows[next++])
                                             row.push_back(Workbook::Cell::FromText(text));
                                         return true;
                                     }};
        QString error;
        QVERIFY2(Workbook::WriteWorkbook(workbook, {sheet}, error), qPrintable(error));
        // The queued text answers the file prompt that the import opens.
        m_prompter->pushText(workbook);
        m_fixture.Pane().ClickToolbar(RecordActionId::Import);
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("导入成功"));
        const QList<QStringList> imported = Stored();
        QCOMPARE(imported.size(), 5);
        // The import recorded its step off the window's thread; it arrives in turn.
        QTRY_COMPARE(Edits().UndoAction()->text(), QStringLiteral("撤销 导入 考勤管理 2 条"));

        UndoAndRedo(m_original, imported);
    }

    // Ctrl+V in the grid adds the pasted rows as one step, like an import.
    void aPasteIsTakenBackAsOneStep()
    {
        // Two tab-separated rows with CRLF line ends; the second has an empty reason.
        QGuiApplication::clipboard()->setText(
            QStringLiteral("1\t甲\t5\t2015-3-7\t病假\t发烧\r\n1\t乙\t6\t2015-3-8\t事假\t\r\n"));
        QTableWidget* grid = m_window->Browser()->Grid();
        // The click gives the grid focus and a current cell, so Ctrl+V reaches the grid.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
        // Acknowledges the message that reports the paste.
        m_prompter->pushOk();
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("已粘贴 2 条记录到考勤管理。"));
        const QList<QStringList> pasted = Stored();
        QCOMPARE(pasted.size(), 5);
        QCOMPARE(Edits().UndoAction()->text(), QStringLiteral("撤销 粘贴 考勤管理 2 条"));

        UndoAndRedo(m_original, pasted);
    }

    // A step whose row id has been taken since must fail as a whole and drop out of the history.
    void aStepThatNoLongerFitsIsRefusedWithItsReason()
    {
        // Row 0 is the record at row id 1, which the insert below reuses.
        DeleteRow(0);
        // Another program put a record where the deleted one was.
        Write(QStringLiteral(
                  "insert into [考勤管理] (_rowid_, [班级], [姓名], [学号], [日期]) values (1, 2, '他人', 9, ?)"),
              {QDate(2015, 4, 1)});
        // The rows after the foreign insert; the refused undo must leave them exactly as they are.
        const QList<QStringList> now = Stored();
        Undo();
        // The title and text are those of the error message; the text is printed if the check
        // fails.
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
        QVERIFY2(m_prompter->lastMessage()->text.contains(QStringLiteral("没有撤销")),
                 qPrintable(m_prompter->lastMessage()->text));
        QCOMPARE(Stored(), now);
        // The step is gone; nothing is left to take back.
        QVERIFY(!Edits().UndoAction()->isEnabled());
    }

    // One row changes the semester database, the other the user name; each must clear the history.
    void anotherSemesterOrUserForgetsTheSteps_data()
    {
        QTest::addColumn<bool>("semester");
        QTest::newRow("another semester") << true;
        QTest::newRow("another user") << false;
    }

    void anotherSemesterOrUserForgetsTheSteps()
    {
        QFETCH(bool, semester);
        DeleteRow(0);
        QVERIFY(Edits().UndoAction()->isEnabled());
        // Saved so the state can be put back before Stored, which reads through the user's
        // semester database.
        const UserContext user = m_state->user;
        if (semester)
            m_state->user.semester.database += QStringLiteral(".other");
        else
            m_state->user.userName = QStringLiteral("另一位老师");
        // With the history forgotten, the key press changes nothing and the action stays disabled.
        Undo();
        QVERIFY(!Edits().UndoAction()->isEnabled());
        // Restored before counting, since Stored would otherwise read the renamed database.
        m_state->user = user;
        // Two rows: the delete was never taken back.
        QCOMPARE(Stored().size(), 2);
    }

    void theBinRestoresSelectedRecordsAsAStep()
    {
        // Row 2, the record numbered 3, is deleted before row 0, so it is the first bin entry.
        DeleteRow(2);
        DeleteRow(0);
        const QList<QStringList> deleted = Stored();
        // The handler runs while the bin dialog is open, so everything inside it checks the dialog
        // itself.
        m_runner->push([&](QDialog& dialog) {
            auto* bin = qobject_cast<RecycleBinWindow*>(&dialog);
            QVERIFY(bin);
            QCOMPARE(bin->KindChoice()->currentText(), kAttendance);
            QTableWidget* list = bin->List();
            QCOMPARE(list->rowCount(), 2);
            // Column 1 holds the user who deleted the entry, and column 4 the record's student
            // number.
            QCOMPARE(list->item(0, 1)->text(), m_state->user.userName);
            QCOMPARE(list->item(0, 4)->text(), QStringLiteral("3"));
            Keep(*bin, QStringLiteral("回收站"));
            // The first deleted: the record of 学号 3.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0, 3)).center());
            QTest::mouseClick(bin->RestoreButton(), Qt::LeftButton);
            // The restored entry leaves the list at once.
            QCOMPARE(list->rowCount(), 1);
        });
        OpenBinFromTheMenu();
        QCOMPARE(m_runner->titles(), QStringList {QStringLiteral("回收站")});
        const QList<QStringList> restored = Stored();
        // The restore puts the record back at its own row id, so the list matches the second and
        // third originals.
        QCOMPARE(restored, (QList<QStringList> {m_original[1], m_original[2]}));
        QCOMPARE(m_window->Browser()->Grid()->rowCount(), 2);
        QCOMPARE(Edits().UndoAction()->text(), QStringLiteral("撤销 恢复 考勤管理 1 条"));

        // The state before this step is the one with both records deleted, not the seeded
        // original.
        UndoAndRedo(deleted, restored);
    }

    void emptyingTheBinAsksFirst()
    {
        DeleteRow(0);
        // Opens the bin and presses Empty, answering the confirmation with OK or Cancel as given.
        const auto emptyBin = [this](bool confirm) {
            m_runner->push([this, confirm](QDialog& dialog) {
                auto* bin = qobject_cast<RecycleBinWindow*>(&dialog);
                QVERIFY(bin);
                // The answer is queued before the click because the confirmation appears inside
                // it.
                confirm ? m_prompter->pushOk() : m_prompter->pushCancel();
                QTest::mouseClick(bin->EmptyButton(), Qt::LeftButton);
                // Cancel leaves the single entry; OK clears the list.
                QCOMPARE(bin->List()->rowCount(), confirm ? 0 : 1);
            });
            OpenBinFromTheMenu();
        };
        emptyBin(false);
        // The Cancel round must have been asked through an OK/Cancel prompt.
        QCOMPARE(m_prompter->calls().back().kind, PromptCall::Kind::OkCancel);
        QCOMPARE(BinSize(), 1);
        emptyBin(true);
        QCOMPARE(BinSize(), 0);
        // The delete itself can still be taken back.
        Undo();
        QCOMPARE(Stored(), m_original);
    }

private:
    EditCommands& Edits() const { return m_window->Edits(); }

    // Counts the attendance entries in the bin; a failed read gives -1, which no expected count
    // matches.
    int BinSize() const
    {
        const Result<QList<RecycledRecord>> entries = m_state->Records().Recycled(kAttendance);
        return entries.Ok() ? static_cast<int>(entries->size()) : -1;
    }

    // Runs a statement with bound values on a session of its own, outside the window, so it
    // records no step.
    void Write(const QString& statement, const QVariantList& values = {})
    {
        DbSession session(m_state->user.semester.database);
        const Outcome ran = session.Run(statement, values);
        QVERIFY2(ran.Ok(), qPrintable(ran.Error()));
    }

    // The records with their stored positions, in stored order.
    QList<QStringList> Stored() const
    {
        // The row id comes first as p, so two lists match only when records sit at the same row
        // ids.
        return StoredRows(m_state->user.semester.database, {},
                          QStringLiteral("select _rowid_ as p, * from [考勤管理] order by _rowid_"));
    }

    // The rows the grid shows (one page holds them all here).
    int GridRows() const { return m_window->Browser()->Grid()->rowCount(); }

    // Selects the row by clicking its first cell, queues OK for the delete confirmation, then uses
    // the toolbar.
    void DeleteRow(int row)
    {
        QTableWidget* grid = m_window->Browser()->Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
        m_prompter->pushOk();
        m_fixture.Pane().ClickToolbar(RecordActionId::Delete);
    }

    // The keys go to the main window, active again as it is once a dialog over it closed.
    void PressOnTheWindow(Qt::Key key)
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTest::keyClick(m_window, key, Qt::ControlModifier);
    }
    // Ctrl+Z and Ctrl+Y go through the window's key handling, as for a person.
    void Undo() { PressOnTheWindow(Qt::Key_Z); }
    void Redo() { PressOnTheWindow(Qt::Key_Y); }

    // Ctrl+Z puts the records back as they were before the step, in stored order, and the grid
    // shows them; Ctrl+Y makes the step again.
    void UndoAndRedo(const QList<QStringList>& beforeStep, const QList<QStringList>& afterStep)
    {
        // Drops the first three characters, "撤销 ", so "撤销 新增 考勤管理 1 条" yields "新增 考勤管理 1 条", which
        // both captions must share.
        const QString caption = Edits().UndoAction()->text().mid(3);
        Undo();
        QCOMPARE(Stored(), beforeStep);
        // The grid must show as many rows as were stored, so the view follows each undo and redo.
        QCOMPARE(GridRows(), static_cast<int>(beforeStep.size()));
        // After an undo, the same step is offered for redo under the same caption.
        QCOMPARE(Edits().RedoAction()->text(), QStringLiteral("重做 ") + caption);
        Redo();
        QCOMPARE(Stored(), afterStep);
        QCOMPARE(GridRows(), static_cast<int>(afterStep.size()));
        QCOMPARE(Edits().UndoAction()->text(), QStringLiteral("撤销 ") + caption);
    }

    // LUMORA_SCREENSHOT_DIR keeps a picture of the widget for a look.
    static void Keep(QWidget& widget, const QString& name)
    {
        const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!directory.isEmpty())
            QVERIFY(widget.grab().save(QStringLiteral("%1/%2.png").arg(directory, name)));
    }

    // 编辑 → 回收站, clicked in the menu bar and the menu.
    void OpenBinFromTheMenu()
    {
        // The Edit menu is opened by clicking its title in the menu bar, and the item is then
        // clicked inside it.
        QMenuBar* bar = m_window->menuBar();
        QMenu* menu = Edits().Menu();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        // The menu pops up through the event loop, so the check waits for it.
        QTRY_VERIFY(menu->isVisible());
        QAction* bin = nullptr;
        // Finds the item by its text; if several matched, the last one would be clicked.
        for (QAction* action : menu->actions()) {
            if (action->text() == u"回收站")
                bin = action;
        }
        // Fails the calling test if the menu has no bin item.
        QVERIFY(bin);
        Keep(*menu, QStringLiteral("编辑菜单"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(bin).center());
    }

    // Prepares the data once, and starts and stops the program for each test.
    MainWindowFixture m_fixture;
    // The pointers below are owned by the fixture and are set in init.
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    ScriptedModalRunner* m_runner = nullptr;
    MainWindow* m_window = nullptr;
    // The rows just after init, which every first undo must bring back.
    QList<QStringList> m_original;
};

LUMORA_TEST_MAIN(EditCommandsTest)

#include "EditCommandsTest.moc"
