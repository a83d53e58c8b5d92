/*
 * Tests Ctrl+V in the record grid with the 考勤管理 kind shown. Paste puts text on the clipboard,
 * focuses the grid and sends the key; Stored reads every attendance row back in stored order.
 * Answers to the scripted prompter's questions are queued with pushOk or pushCancel before the
 * paste that needs them, and init clears the prompter after showing the kind, so each test sees
 * only its own prompts. One test swaps in the program's own message-box prompter and answers the
 * real boxes from a zero-delay timer.
 */
#include "BrowserFixture.h"
#include "DatabaseEdits.h"
#include "PermissionTable.h"
#include "ProgramState.h"
#include "QtPrompter.h"
#include "RecordBrowser.h"
#include "RecordKinds.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "StoredRows.h"
#include "TestApplication.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QString kAttendance = QStringLiteral("考勤管理");
// The header names the six attendance columns tab-separated with CRLF line ends, as a spreadsheet
// copies them; the two rows write their dates with dash and with slash, and the second leaves 原因
// empty.
const QString kHeader = QStringLiteral("班级\t姓名\t学号\t日期\t状态\t原因\r\n");
const QString kTwoRows = QStringLiteral("1\t甲\t5\t2015-3-7\t病假\t发烧\r\n2\t乙\t6\t2015/3/8\t事假\t\r\n");

} // namespace

// Ctrl+V in the record grid: rows copied from a spreadsheet go into the kind shown through the
// import's checks, after a question, all or nothing.
class PasteTest : public QObject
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
        m_browser = m_pane.Browser();
        Show(m_browser, kAttendance);
        m_prompter->clear();
    }

    void cleanup() { m_pane.Stop(); }

    void pastedRowsComeInAfterTheQuestion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("with the header row") << kHeader + kTwoRows;
        // Dropping every carriage return leaves the same two rows with bare line feeds.
        QTest::newRow("rows alone, Unix line breaks") << QString(kTwoRows).remove(u'\r');
    }

    void pastedRowsComeInAfterTheQuestion()
    {
        QFETCH(QString, text);
        m_prompter->pushOk();
        Paste(text);
        // Two calls: the OkCancel question, then the message reporting the count.
        QCOMPARE(m_prompter->calls().size(), size_t(2));
        const PromptCall& question = m_prompter->calls().front();
        QCOMPARE(question.kind, PromptCall::Kind::OkCancel);
        QCOMPARE(question.text, QStringLiteral("粘贴 2 条记录到考勤管理？"));
        QCOMPARE(question.icon, MessageIcon::Question);
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("已粘贴 2 条记录到考勤管理。"));
        // The slash-written date is stored in the dash form, and the empty last field is stored as
        // empty text.
        QCOMPARE(Stored(),
                 (QList<QStringList> {{"1", "甲", "5", "2015-3-7", "病假", "发烧"},
                                      {"2", "乙", "6", "2015-3-8", "事假", ""}}));
        QCOMPARE(m_browser->Grid()->rowCount(), 2);
        // Column 3 is 日期, showing the date in its stored form.
        QCOMPARE(m_browser->Grid()->item(1, 3)->text(), QStringLiteral("2015-3-8"));
        m_browser->grab().save(QStringLiteral("/tmp/lumora-pane-after-paste.png"));
    }

    // One bad row anywhere adds nothing; the message names its row and column as the person
    // counts them in what they copied.
    void aBadRowAddsNothingAndSaysWhere()
    {
        m_prompter->pushOk();
        Paste(kHeader + kTwoRows + QStringLiteral("3\t丙\t7\t昨天\t旷课\t\r\n"));
        // The two good rows before it are not added either.
        QCOMPARE(Stored(), QList<QStringList> {});
        const PromptCall failure = *m_prompter->lastMessage();
        QCOMPARE(failure.title, QStringLiteral("出错啦"));
        QCOMPARE(failure.text,
                 QStringLiteral("粘贴没有完成，没有添加任何记录。\n"
                                "粘贴的内容第 4 行 D 列（日期）的“昨天”不是日期"));
    }

    void answeringNoAddsNothing()
    {
        // Cancel ends the paste after the question; no further message follows.
        m_prompter->pushCancel();
        Paste(kTwoRows);
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(Stored(), QList<QStringList> {});
    }

    // Rows copied out with Ctrl+C paste back in; being the same records, the import's question
    // about identical rows comes first.
    void copiedRowsPasteBack()
    {
        m_prompter->pushOk();
        Paste(kTwoRows);
        QTableWidget* grid = m_browser->Grid();
        grid->selectAll();
        // Ctrl+C puts every selected row on the clipboard, so the Ctrl+V below pastes the same two
        // records back.
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        m_prompter->clear();
        m_prompter->pushOk();
        m_prompter->pushOk();
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        // Both queued OK answers are used: the second prompt asks whether to paste rows identical
        // to stored ones.
        QCOMPARE(m_prompter->calls()[1].text, QStringLiteral("2 条记录与已有记录完全相同，仍然粘贴吗？"));
        const QList<QStringList> stored = Stored();
        QCOMPARE(stored.size(), 4);
        // The last two stored rows repeat the first two.
        QCOMPARE(stored.mid(2), stored.mid(0, 2));
    }

    // Pasting adds records as an import does, under the same permission; text that holds no
    // rows says what to copy.
    void aPasteNeedsTheImportPermissionAndRows()
    {
        const QString group = m_state->user.group;
        // 课代表 gets a permission table whose row for 导入 holds 禁止 under 考勤管理; the group is restored
        // after the refusal is checked.
        m_state->user.group = QStringLiteral("课代表");
        const QString permissions = m_state->user.semester.permissionDatabase;
        QCOMPARE(RunStatement(permissions, {},
                              QStringLiteral("create table [课代表] (%1)").arg(PermissionTable::ColumnDefinitions())),
                 QString());
        QCOMPARE(RunStatement(permissions, {}, QStringLiteral("insert into [课代表] (权限, [考勤管理]) values (?, ?)"),
                              {QStringLiteral("导入"), QStringLiteral("禁止")}),
                 QString());
        Paste(kTwoRows);
        // The refusal comes before any question, so it is the only prompt.
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("权限不够，请联系管理员调整权限！"));
        QCOMPARE(Stored(), QList<QStringList> {});

        m_state->user.group = group;
        m_prompter->clear();
        // Only line breaks and a tab, so the text holds no rows and a plain message says so.
        Paste(QStringLiteral("\r\n\t\r\n"));
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->lastMessage()->kind, PromptCall::Kind::Message);
        QVERIFY(m_prompter->lastMessage()->text.startsWith(QStringLiteral("剪贴板里没有可粘贴的记录")));
    }

    // The question as the program's own message box shows it.
    void theQuestionIsAMessageBox()
    {
        // With the program's own prompter the question appears as a real modal QMessageBox, so the
        // answer is scheduled before the key press that opens it.
        QtPrompter prompter;
        RecordBrowser pane(*m_state, prompter, *m_pane.Runner());
        pane.resize(900, 700);
        pane.show();
        Show(&pane, kAttendance);
        QString asked;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        AnswerBox([&](QMessageBox& box) {
            asked = box.text();
            icon = box.icon();
            box.grab().save(QStringLiteral("/tmp/lumora-paste-question.png"));
            box.button(QMessageBox::Ok)->click();
            // Then the box saying how many were pasted.
            AnswerBox([](QMessageBox& done) { done.button(QMessageBox::Ok)->click(); });
        });
        QGuiApplication::clipboard()->setText(kTwoRows);
        QTest::keyClick(pane.Grid(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(asked, QStringLiteral("粘贴 2 条记录到考勤管理？"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(Stored().size(), 2);
    }

private:
    void Show(RecordBrowser* pane, const QString& kind)
    {
        m_state->user.currentKind = kind;
        pane->ShowKind(kind);
    }

    // Ctrl+V on the grid, with the text on the clipboard.
    void Paste(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        QTableWidget* grid = m_browser->Grid();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    }

    // Acts on the next message box once it is open.
    static void AnswerBox(std::function<void(QMessageBox&)> act)
    {
        // A zero-delay timer fires inside the box's own event loop; until a modal message box is
        // active it schedules itself again, then acts on that box.
        QTimer::singleShot(0, [act = std::move(act)] {
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                AnswerBox(act);
                return;
            }
            act(*box);
        });
    }

    // The attendance records in stored order.
    QList<QStringList> Stored() const
    {
        // Every column of every attendance row, as text, in stored order.
        return StoredRows(m_state->user.semester.database, {}, QStringLiteral("select * from [考勤管理]"));
    }

    BrowserFixture m_pane;
    ProgramState* m_state = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
    RecordBrowser* m_browser = nullptr;
};

LUMORA_TEST_MAIN(PasteTest)
#include "PasteTest.moc"
