/*
 * Drives the record pane against the school-server fixture the way a user would. EnterSemester
 * clicks through the login and semester dialogs, ShowPane opens a RecordBrowser on one record
 * kind, and EditCell double-clicks a grid cell and types into the pane's own editor. The scripted
 * prompter collects every message the widgets raise, so success is checked as an empty prompter
 * and a refusal by its last message. EnterSemester has to run before ShowPane, because the pane is
 * built on the same ProgramState that login and the semester choice fill in.
 */
#include "LoginDialog.h"
#include "RecordBrowser.h"
#include "SchoolServerDesktop.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "SemesterDialog.h"
#include "ServerConnection.h"
#include "ServerDataSource.h"
#include "ServerTestSupport.h"
#include "TypeText.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

// Two teachers on the school server through the record pane: a teacher logs in with the login
// window's 学校服务器 choice, enters the school's semester and edits a record in the grid, while the
// principal changes the same record from another PC.
class ServerRecordPaneTest : public SchoolServerDesktopTest
{
protected:
    // The pane is released before the base fixture tears down, so nothing the pane does when it is
    // destroyed happens after that teardown.
    void TearDown() override
    {
        m_pane.reset();
        SchoolServerDesktopTest::TearDown();
    }

    // A missing child is recorded as a non-fatal failure naming it, and nullptr comes back, so
    // callers still assert on the pointer before using it.
    template <typename T> T* Find(QWidget& window, const QString& name)
    {
        T* child = window.findChild<T*>(name);
        EXPECT_TRUE(child) << name;
        return child;
    }

    // Logs in on the server as the account and enters the school's semester, by clicks and keys.
    void EnterSemester(const QString& account)
    {
        ProgramState& state = m_desktop.State();
        {
            // The login dialog has its own scope, so it is gone before the semester dialog opens;
            // Return in the password box is expected to accept it.
            LoginDialog login(state, m_prompter);
            login.show();
            QTest::mouseClick(Find<QRadioButton>(login, QStringLiteral("单选框_学校服务器")), Qt::LeftButton);
            auto* accountBox = Find<QLineEdit>(login, QStringLiteral("编辑框_账号"));
            // The account box is cleared first so the typed account replaces whatever the dialog
            // put there.
            accountBox->clear();
            TypeText(accountBox, account);
            auto* passwordBox = Find<QLineEdit>(login, QStringLiteral("编辑框_密码"));
            TypeText(passwordBox, kPassword);
            QTest::keyClick(passwordBox, Qt::Key_Return);
            ASSERT_EQ(login.result(), QDialog::Accepted);
        }
        // The factory is installed before the semester dialog is used, so a data source built from
        // the server connection from then on is a ServerDataSource; the lambda holds state by
        // reference, and state belongs to the fixture's desktop.
        state.SetServerDataFactory(
            [&state](std::unique_ptr<ServerConnection> connection) -> Result<std::unique_ptr<DataSource>> {
                return std::unique_ptr<DataSource>(
                    std::make_unique<ServerDataSource>(std::move(connection), state.settings.server));
            });
        SemesterDialog semesters(state, m_prompter);
        semesters.show();
        auto* list = Find<QTableWidget>(semesters, QStringLiteral("超级列表框1"));
        // The fixture's server offers exactly one semester, so row 0 is the school's semester.
        ASSERT_TRUE(list && list->rowCount() == 1);
        const QPoint cell = list->visualItemRect(list->item(0, 1)).center();
        // One click selects the cell in column 1, and the double-click on the same point enters
        // the semester; any prompt counts as a failure.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
        ASSERT_FALSE(m_prompter.lastMessage()) << m_prompter.lastMessage()->text;
        ASSERT_FALSE(state.user.semester.IsEmpty());
    }

    void ShowPane(const QString& kind)
    {
        ProgramState& state = m_desktop.State();
        // The pane is kept in m_pane so that Item and EditCell can reach its grid.
        m_pane = std::make_unique<RecordBrowser>(state, m_prompter, m_runner);
        m_pane->resize(900, 600);
        m_pane->show();
        // Kind and action are set on the shared state before ShowKind loads the page.
        state.user.currentKind = kind;
        state.user.currentAction = QStringLiteral("查看");
        m_pane->ShowKind(kind);
    }

    // Finds the column by its header text, so tests name columns as the grid shows them; nullptr
    // if no header matches or the cell has no item.
    QTableWidgetItem* Item(int row, const QString& column)
    {
        QTableWidget* grid = m_pane->Grid();
        for (int c = 0; c < grid->columnCount(); ++c) {
            if (grid->horizontalHeaderItem(c)->text() == column)
                return grid->item(row, c);
        }
        return nullptr;
    }

    void EditCell(int row, const QString& column, const QString& text)
    {
        QTableWidgetItem* item = Item(row, column);
        ASSERT_TRUE(item);
        QTableWidget* grid = m_pane->Grid();
        // The double-click opens the pane's 编辑框_修改 editor, and Return commits it; the outcome is
        // seen through the prompter and the server, not returned.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(item).center());
        auto* editor = Find<QLineEdit>(*m_pane, QStringLiteral("编辑框_修改"));
        ASSERT_TRUE(editor && editor->isVisible());
        TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // The reason stored for class 1's record, read as the superuser.
    QString StoredReason()
    {
        // Read through Scalar, past the pane and the teacher's account.
        return Scalar(QStringLiteral("SELECT 原因 FROM lumora.\"考勤管理\" WHERE 班级 = 1")).toString();
    }

    ScriptedPrompter m_prompter;
    ScriptedModalRunner m_runner;
    std::unique_ptr<RecordBrowser> m_pane;
};

TEST_F(ServerRecordPaneTest, AnEditToARecordChangedMeanwhileIsRefusedNamingWhoAndTheNextLoadShowsTheirs)
{
    AddAttendance(1, QStringLiteral("甲"));
    // Class 2's row is not the teacher's, so the pane should list only class 1's row, which the
    // paging label's 1/1 ＆1条 confirms.
    AddAttendance(2, QStringLiteral("乙")); // another teacher's class
    EnterSemester(QStringLiteral("一班老师"));
    ShowPane(QStringLiteral("考勤管理"));
    ASSERT_GE(m_pane->Grid()->rowCount(), 1);
    ASSERT_TRUE(Item(0, QStringLiteral("姓名")));
    EXPECT_EQ(Item(0, QStringLiteral("姓名"))->text(), QStringLiteral("甲"));
    EXPECT_EQ(Find<QLabel>(*m_pane, QStringLiteral("透明标签_分页提示"))->text(), QStringLiteral("1/1 ＆1条"));

    // The teacher's edit reaches the server under the teacher's name.
    EditCell(0, QStringLiteral("原因"), QStringLiteral("发烧"));
    EXPECT_TRUE(m_prompter.calls().empty()) << m_prompter.lastMessage()->text;
    EXPECT_EQ(StoredReason(), QStringLiteral("发烧"));
    // changed_by records the account that made the edit.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT changed_by FROM lumora.\"考勤管理\" WHERE 班级 = 1")).toString(),
              QStringLiteral("一班老师"));

    // The principal changes it from another PC; the teacher, not having reloaded, edits it again.
    auto principal = Login(QStringLiteral("校长"));
    ASSERT_TRUE(principal);
    ASSERT_TRUE(principal->Execute(QStringLiteral("UPDATE lumora.\"考勤管理\" SET 原因 = '事假' WHERE 班级 = 1")))
        << principal->LastErrorText();
    // The grid still shows the teacher's own 发烧, so this edit is based on a row the server no
    // longer holds.
    EditCell(0, QStringLiteral("原因"), QStringLiteral("病假"));
    const auto refused = m_prompter.lastMessage();
    ASSERT_TRUE(refused);
    // The refusal names the account that changed the record in the meantime.
    EXPECT_TRUE(refused->text.contains(QStringLiteral("这条记录已被“校长”在 "))) << refused->text;
    EXPECT_TRUE(refused->text.contains(QStringLiteral("你的修改没有保存"))) << refused->text;
    EXPECT_EQ(StoredReason(), QStringLiteral("事假"));

    // The next page load shows the principal's change.
    m_pane->ShowKind(QStringLiteral("考勤管理"));
    EXPECT_EQ(Item(0, QStringLiteral("原因"))->text(), QStringLiteral("事假"));
}
