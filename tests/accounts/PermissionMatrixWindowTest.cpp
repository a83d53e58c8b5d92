/*
 * Tests the permission editor window on its own. A semester fixture starts the state as
 * administrator, and each test builds a fresh window over it with a scripted prompter. Cleanup
 * destroys the window before stopping the fixture, then puts back the style sheet and palette that
 * a skin test may have changed. Tests seed a group's table with Store, open the window, and drive
 * the grid and its overlaid chooser by mouse, keyboard, focus events or accessibility. They then
 * compare the grid texts with the rows read back from the permission database. The grid has 14
 * columns: the action name, then 13 kinds, with one row per entry of kActions.
 */
#include "PermissionMatrixWindow.h"

#include "AccountFiles.h"
#include "PermissionCheck.h"
#include "ScriptedPrompter.h"
#include "SemesterFixture.h"
#include "Skin.h"
#include "SkinColours.h"
#include "TestApplication.h"
#include "UserManagerWindow.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

namespace {

const QString kAllowed = QStringLiteral("允许");
const QString kDenied = QStringLiteral("禁止");
// The seven actions in the row order the editor shows, so a row index of the grid is an index
// here.
const QStringList kActions = {"查看", "新增", "修改", "删除", "导入", "导出", "打印"};
// Index of 删除 in kActions.
constexpr int kDeleteRow = 3;
// Column 0 holds the action name, so the kinds start at column 1.
constexpr int kStudentColumn = 1; // 学生信息

// What the editor shows for a table without rows, and writes for it: every action allowed.
QList<QStringList> AllAllowed()
{
    // Builds 7 rows of 14 cells each: the action name followed by 13 copies of 允许, one for each
    // kind column.
    QList<QStringList> rows;
    for (const QString& action : kActions) {
        QStringList row {action};
        for (int kind = 0; kind < 13; ++kind)
            row << kAllowed;
        rows << row;
    }
    return rows;
}

// Works on a copy, so the caller's list is left as it was; row and column must lie inside it. For
// example, WithCell(AllAllowed(), 3, 1, 禁止) changes only the 学生信息 cell of the 删除 row.
QList<QStringList> WithCell(QList<QStringList> rows, int row, int column, const QString& value)
{
    rows[row][column] = value;
    return rows;
}

} // namespace

class PermissionMatrixWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        QVERIFY2(m_semester.Prepare(failures), qPrintable(failures.join(u'\n')));
        // Captured once, before any test, so that cleanup can undo whatever skin readableInTheSkin
        // applies.
        m_plainSheet = qApp->styleSheet();
        m_plainPalette = QApplication::palette();
    }

    void init()
    {
        // Every test runs as administrator, whose group 管理员 is the one the window shows first.
        m_state = m_semester.StartAsAdministrator();
        QVERIFY(m_state);
        // A new prompter for each test, so calls() starts empty and any prompt seen belongs to
        // that test.
        m_prompter = std::make_unique<ScriptedPrompter>();
    }

    void cleanup()
    {
        // The window was built over *m_state, so it is destroyed before the fixture stops that
        // state.
        m_window.reset();
        m_semester.Stop();
        qApp->setStyleSheet(m_plainSheet);
        QApplication::setPalette(m_plainPalette);
    }

    void newSemesterShowsSevenAllowedRowsAndWritesThemOnClose()
    {
        Open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("权限管理"));
        // In a new semester only 管理员 has a table, so the group chooser offers that single entry.
        QCOMPARE(GroupChoice()->count(), 1);
        QCOMPARE(GroupChoice()->currentText(), QStringLiteral("管理员"));
        // The group chooser must have a label whose buddy it is.
        QVERIFY(qobject_cast<QLabel*>(FindBuddyLabel(GroupChoice())));
        QCOMPARE(m_window->findChild<QPushButton*>(QStringLiteral("按钮1"))->text(), QStringLiteral("＋"));
        QStringList headers;
        for (int column = 0; column < Grid()->columnCount(); ++column)
            headers << Grid()->horizontalHeaderItem(column)->text();
        // The headers joined by commas must equal the column definitions with every " TEXT"
        // removed; for example, a definition list "A TEXT,B TEXT" must give the headers A and B.
        QCOMPARE(headers.join(u','), QString(PermissionTable::ColumnDefinitions()).remove(QStringLiteral(" TEXT")));
        // An empty table is shown as the seven all-allowed rows.
        QCOMPARE(GridTexts(), AllAllowed());
        // 25 pixels, or what the chooser laid over a row needs to show a whole line.
        for (int row = 0; row < Grid()->rowCount(); ++row)
            QCOMPARE(Grid()->rowHeight(row), std::max(25, Chooser()->minimumSizeHint().height()));
        // The chooser exists from the start but stays hidden until a cell is edited.
        QVERIFY(!Chooser()->isVisible());
        // Opening writes nothing: the table stays empty until the window closes.
        QVERIFY(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")).isEmpty());

        // Closing writes the grid as shown, so the empty table now holds all seven rows, and no
        // prompt appears.
        m_window->reject();
        QCOMPARE(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")), AllAllowed());
        QVERIFY(m_prompter->calls().empty());
    }

    void columnWidthsFollowTheGrid_data()
    {
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<int>("otherWidth");
        QTest::newRow("800 pixels") << 800 << 58; // (800 - 35) / 13 = 58.8
        QTest::newRow("500 pixels") << 500 << 35; // 35.7
    }

    void columnWidthsFollowTheGrid()
    {
        QFETCH(int, gridWidth);
        QFETCH(int, otherWidth);
        Open();
        // Resizing only the grid must spread its columns again: the name column stays at 35 pixels
        // and each of the 13 kind columns takes the rounded-down share shown in the data rows.
        Grid()->resize(gridWidth, 200);
        QCOMPARE(Grid()->columnCount(), 14);
        QCOMPARE(Grid()->columnWidth(0), 35);
        for (int column = 1; column < 14; ++column)
            QCOMPARE(Grid()->columnWidth(column), otherWidth);
    }

    void choosingWritesTheWholeGrid_data()
    {
        QTest::addColumn<QList<QStringList>>("stored"); // the table's rows before the window opens
        QTest::addColumn<QString>("choice"); // empty: the chooser is left as it opened
        QTest::addColumn<QString>("shownInChooser");
        QTest::addColumn<QList<QStringList>>("saved");
        // The expected result shared by three rows: only the 学生信息 cell of 删除 is 禁止.
        const QList<QStringList> denied = WithCell(AllAllowed(), kDeleteRow, kStudentColumn, kDenied);
        // From an empty table the cell shows 允许, so the chooser opens on 允许 and the choice writes
        // 禁止.
        QTest::newRow("删除 of 学生信息 denied") << QList<QStringList> {} << kDenied << kAllowed << denied;
        // With no choice made, the chooser opens on the stored 禁止 and leaving it writes the same
        // rows back.
        QTest::newRow("left unchanged on 禁止") << denied << QString() << kDenied << denied;
        // Choosing 允许 over a stored 禁止 brings the whole grid back to all allowed.
        QTest::newRow("allowed again") << denied << kAllowed << kDenied << AllAllowed();
        // A row the person wrote with another value: the chooser keeps its last choice until picked.
        QTest::newRow("cell holding other text")
            << WithCell(AllAllowed(), kDeleteRow, kStudentColumn, QStringLiteral("否")) << QString() << kAllowed
            << AllAllowed();
    }

    void choosingWritesTheWholeGrid()
    {
        QFETCH(QList<QStringList>, stored);
        QFETCH(QString, choice);
        QFETCH(QString, shownInChooser);
        QFETCH(QList<QStringList>, saved);
        // Seeded before Open, so the window starts from these rows.
        Store(QStringLiteral("管理员"), stored);
        Open();

        // The double click must show the chooser over the cell, set to the text the cell holds.
        DoubleClick(kDeleteRow, kStudentColumn);
        QVERIFY(Chooser()->isVisible());
        QCOMPARE(Chooser()->currentText(), shownInChooser);
        // Over the cell, grid lines included: the whole row's height.
        const QPoint cell(Grid()->columnViewportPosition(kStudentColumn), Grid()->rowViewportPosition(kDeleteRow));
        // Both rectangles are mapped into window coordinates, so the check holds wherever the grid
        // sits inside the window.
        QCOMPARE(QRect(Chooser()->mapTo(m_window.get(), QPoint(0, 0)), Chooser()->size()),
                 QRect(Grid()->viewport()->mapTo(m_window.get(), cell),
                       QSize(Grid()->columnWidth(kStudentColumn), Grid()->rowHeight(kDeleteRow))));
        if (!choice.isEmpty())
            Chooser()->setCurrentText(choice);
        // Losing focus is what commits: the chooser hides, its text goes into the cell, and the
        // whole grid, not only the changed cell, is written. In the "cell holding other text" row,
        // this is how the stored 否 turns into 允许.
        LeaveChooser();

        QVERIFY(!Chooser()->isVisible());
        QCOMPARE(GridTexts(), saved);
        QCOMPARE(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")), saved);

        // Seen again after reopening.
        m_window->reject();
        // A new window reads the table again, so the saved rows must come back unchanged.
        Open();
        QCOMPARE(GridTexts(), saved);
        QVERIFY(m_prompter->calls().empty());
    }

    // As a person uses it: a double click on the cell, a click on the chooser (on its text or on
    // its arrow) opens its list with both items whole, a click on 禁止 puts that into the cell, and
    // a click elsewhere stores the grid. Every event goes through the window, as the mouse's do.
    void chooserWorksWithTheMouse_data()
    {
        QTest::addColumn<bool>("onArrow");
        QTest::newRow("click on its text") << false;
        QTest::newRow("click on its arrow") << true;
    }

    void chooserWorksWithTheMouse()
    {
        QFETCH(bool, onArrow);
        Open();
        // The events below go through the window handle, and the chooser can only take focus in
        // the active window, so the test waits for activation.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        const QPoint cell = Grid()->visualItemRect(Grid()->item(kDeleteRow, kStudentColumn)).center();
        // Sent to the window handle at the cell's centre mapped into window coordinates, so Qt
        // routes it as it routes a real double click.
        QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, {},
                           Grid()->viewport()->mapTo(m_window.get(), cell));
        QVERIFY(Chooser()->isVisible());
        // QTRY polls until the chooser has focus; the later click elsewhere only takes the chooser
        // out through that focus.
        QTRY_VERIFY(Chooser()->hasFocus());

        // Six pixels in from the right edge at half height lands on the drop-down arrow; otherwise
        // the click goes to the centre, on the text.
        const QPoint at
            = onArrow ? QPoint(Chooser()->width() - 6, Chooser()->height() / 2) : Chooser()->rect().center();
        Click(Chooser(), at);
        QAbstractItemView* list = Chooser()->view();
        // The chooser must stay shown while its list is open, so opening the popup does not count
        // as leaving the chooser.
        QTRY_VERIFY(list->isVisible());
        QVERIFY(Chooser()->isVisible());
        // Two items; the click on the second one below must put 禁止 into the cell.
        QCOMPARE(list->model()->rowCount(), 2);
        // Each item wholly in sight: a line of the font high, its word wide.
        for (int row = 0; row < 2; ++row) {
            const QModelIndex item = list->model()->index(row, 0);
            // Only the part of each item inside the viewport counts, so an item clipped by a popup
            // that is too short fails the check.
            const QRect shown = list->visualRect(item) & list->viewport()->rect();
            QVERIFY(shown.height() >= list->fontMetrics().height());
            QVERIFY(shown.width() >= list->fontMetrics().horizontalAdvance(item.data().toString()));
        }

        // LUMORA_SCREENSHOT_DIR keeps the open list for a look.
        const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!directory.isEmpty()) {
            QVERIFY(m_window->grab().save(directory + QStringLiteral("/permission-chooser-window.png")));
            QVERIFY(list->window()->grab().save(directory + QStringLiteral("/permission-chooser-list.png")));
        }
        // Aims at the visible centre of the second item.
        Click(list->viewport(), (list->visualRect(list->model()->index(1, 0)) & list->viewport()->rect()).center());
        QTRY_VERIFY(!list->isVisible());
        QVERIFY(Chooser()->isVisible());
        // Picking in the list fills the cell at once but stores nothing: the table stays empty
        // until the chooser loses focus.
        QCOMPARE(Grid()->item(kDeleteRow, kStudentColumn)->text(), kDenied);
        QVERIFY(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")).isEmpty());

        // A click on another cell, row 0 and column 3, takes focus from the chooser, which hides
        // it and stores the grid.
        Click(Grid()->viewport(), Grid()->visualItemRect(Grid()->item(0, 3)).center());
        QTRY_VERIFY(!Chooser()->isVisible());
        const QList<QStringList> saved = WithCell(AllAllowed(), kDeleteRow, kStudentColumn, kDenied);
        QCOMPARE(GridTexts(), saved);
        QCOMPARE(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")), saved);
        QVERIFY(m_prompter->calls().empty());
    }

    // For those who use no mouse: F2 on a cell opens its chooser, which the accessibility interface
    // finds from the window down (a grid shows only its cells there), names, and opens; a key
    // chooses, and leaving stores.
    void chooserIsReachableThroughAccessibility()
    {
        Open();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // The grid must hold focus with the 删除/学生信息 cell current, because F2 starts editing on the
        // current cell.
        Grid()->setFocus();
        Grid()->setCurrentCell(kDeleteRow, kStudentColumn);
        QTest::keyClick(Grid(), Qt::Key_F2);
        QVERIFY(Chooser()->isVisible());

        // FindAccessible searches depth-first from the window; the chooser has to appear somewhere
        // in that tree.
        QAccessibleInterface* chooser
            = FindAccessible(QAccessible::queryAccessibleInterface(m_window.get()), Chooser());
        QVERIFY(chooser);
        QCOMPARE(chooser->role(), QAccessible::ComboBox);
        // The cell was untouched, so the chooser reports the name 权限 and the value 允许.
        QCOMPARE(chooser->text(QAccessible::Name), QStringLiteral("权限"));
        QCOMPARE(chooser->text(QAccessible::Value), kAllowed);
        QAccessibleActionInterface* actions = chooser->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        // showMenuAction opens the list as a click would.
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        QTRY_VERIFY(Chooser()->view()->isVisible());
        // Down moves from 允许 to 禁止 and Return accepts it; the list closes and the accessible value
        // follows.
        QTest::keyClick(Chooser()->view(), Qt::Key_Down);
        QTest::keyClick(Chooser()->view(), Qt::Key_Return);
        QTRY_VERIFY(!Chooser()->view()->isVisible());
        QCOMPARE(chooser->text(QAccessible::Value), kDenied);

        // Tab moves focus out of the chooser, which commits just as a click elsewhere does.
        QTest::keyClick(Chooser(), Qt::Key_Tab);
        QTRY_VERIFY(!Chooser()->isVisible());
        QCOMPARE(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")),
                 WithCell(AllAllowed(), kDeleteRow, kStudentColumn, kDenied));
        // Esc gives a choice up and leaves the window open.
        QTest::keyClick(Grid(), Qt::Key_F2);
        // Escape must be taken by the chooser and must not reach the dialog, whose own Escape
        // would close the window. Whatever Down picked is dropped, and the cell keeps the 禁止
        // stored before.
        QVERIFY(Chooser()->isVisible());
        QTest::keyClick(Chooser(), Qt::Key_Down);
        QTest::keyClick(Chooser(), Qt::Key_Escape);
        QVERIFY(!Chooser()->isVisible());
        QVERIFY(m_window->isVisible());
        QCOMPARE(Grid()->item(kDeleteRow, kStudentColumn)->text(), kDenied);
    }

    // In the skin: every title whole, 禁止 in the skin's colours, "＋" with room for its sign.
    void readableInTheSkin_data()
    {
        QTest::addColumn<QString>("skin");
        // One data row per skin name, used as the row's tag.
        for (const QString& skin : SkinNames())
            QTest::newRow(qPrintable(skin)) << skin;
    }

    void readableInTheSkin()
    {
        QFETCH(QString, skin);
        const auto& skins = AllSkinColours();
        // The expected colours are looked up by name; every name from SkinNames needs an entry in
        // AllSkinColours.
        const auto colours
            = std::find_if(skins.begin(), skins.end(), [&](const SkinColours& c) { return c.name == skin; });
        QVERIFY(colours != skins.end());
        // Changes the application's look for this row only; cleanup puts back the sheet and
        // palette captured in initTestCase.
        QVERIFY(ApplySkin(*qApp, skin));
        Store(QStringLiteral("管理员"), WithCell(AllAllowed(), kDeleteRow, kStudentColumn, kDenied));
        Open();
        // Waits until the window is exposed, so that header and column sizes reflect the applied
        // skin.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        const QHeaderView* header = Grid()->horizontalHeader();
        // Each column must be at least as wide as its header needs in this skin; the failure
        // message names the column index.
        for (int column = 0; column < Grid()->columnCount(); ++column)
            QVERIFY2(Grid()->columnWidth(column) >= header->sectionSizeHint(column),
                     qPrintable(QString::number(column)));
        // The denied cell takes the skin's colours for denied cells, while the allowed cell next
        // to it carries no brush of its own.
        QCOMPARE(Grid()->item(kDeleteRow, kStudentColumn)->background().color(), colours->denied);
        QCOMPARE(Grid()->item(kDeleteRow, kStudentColumn)->foreground().color(), colours->deniedText);
        QCOMPARE(Grid()->item(kDeleteRow, kStudentColumn + 1)->background().style(), Qt::NoBrush);
        auto* plus = m_window->findChild<QPushButton*>(QStringLiteral("按钮1"));
        // ＋ must be at least as wide as its size hint, so that its sign is not cut.
        QVERIFY(plus->width() >= plus->sizeHint().width());
        QVERIFY(Grid()->rowHeight(0) >= Chooser()->minimumSizeHint().height());

        const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!directory.isEmpty())
            QVERIFY(m_window->grab().save(directory + QStringLiteral("/permission-matrix-%1.png").arg(skin)));
    }

    void theActionNamesAreNeverEdited()
    {
        Open();
        DoubleClick(kDeleteRow, 0);
        QVERIFY(!Chooser()->isVisible());
        LeaveChooser();
        QCOMPARE(GridTexts(), AllAllowed());
        QVERIFY(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")).isEmpty());
    }

    void switchingGroupsShowsTheirRows()
    {
        const QList<QStringList> monitors = {WithCell(AllAllowed(), 0, 9, kDenied)[0]}; // 查看 of 奖惩记录
        // The 课代表 table is created by hand with the same column definitions, which makes it the
        // second group the chooser offers.
        QCOMPARE(
            AccountFiles::Run(m_state->user.semester.permissionDatabase, QString(),
                              QStringLiteral("create table [课代表] (%1)").arg(PermissionTable::ColumnDefinitions())),
            QString());
        Store(QStringLiteral("课代表"), monitors);
        Open();
        QCOMPARE(GroupChoice()->count(), 2);

        // Row 0, column 2: 查看 on the second kind, in the administrator's grid.
        DoubleClick(0, 2);
        Chooser()->setCurrentText(kDenied);
        LeaveChooser();
        const QList<QStringList> administrators = WithCell(AllAllowed(), 0, 2, kDenied);

        // Switching group must first store the administrator's change and then show the one row of
        // 课代表.
        GroupChoice()->setCurrentText(QStringLiteral("课代表"));
        QCOMPARE(GridTexts(), monitors);
        QCOMPARE(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")), administrators);
        GroupChoice()->setCurrentText(QStringLiteral("管理员"));
        QCOMPARE(GridTexts(), administrators);

        // A choice left open does not follow into the other group's grid.
        DoubleClick(1, 1);
        Chooser()->setCurrentText(kDenied);
        // Switching while the chooser is open hides it. Its 禁止 must not land in the grid of 课代表,
        // so closing the window stores that group's single row unchanged.
        GroupChoice()->setCurrentText(QStringLiteral("课代表"));
        QVERIFY(!Chooser()->isVisible());
        m_window->reject();
        QCOMPARE(AccountFiles::PermissionRows(*m_state, QStringLiteral("课代表")), monitors);
    }

    void plusOpensTheAccountWindowUnlessOpen_data()
    {
        QTest::addColumn<bool>("accountWindowOpen");
        QTest::newRow("account window open") << true;
        QTest::newRow("account window closed") << false;
    }

    void plusOpensTheAccountWindowUnlessOpen()
    {
        QFETCH(bool, accountWindowOpen);
        // An account window over the same state, shown only in the first data row.
        UserManagerWindow accounts(*m_state, *m_prompter, QDate(2015, 3, 7));
        if (accountWindowOpen)
            accounts.show();
        Open();

        // With the account window already open, ＋ leaves this window open, requests nothing and
        // stores nothing. Otherwise ＋ closes this window, stores the all-allowed rows and raises
        // accountWindowRequested.
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);

        QCOMPARE(m_window->isVisible(), accountWindowOpen);
        QCOMPARE(m_window->accountWindowRequested(), !accountWindowOpen);
        QCOMPARE(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")),
                 accountWindowOpen ? QList<QStringList> {} : AllAllowed());
    }

    void aFailedSaveIsReportedAndKeepsTheTable()
    {
        const QList<QStringList> stored = WithCell(AllAllowed(), 0, 1, kDenied);
        Store(QStringLiteral("管理员"), stored);
        Open();
        DoubleClick(kDeleteRow, kStudentColumn);
        Chooser()->setCurrentText(kDenied);
        DbConnection holder; // permission.mdb is opened exclusively
        // While this second connection holds the file, the write triggered by the focus loss must
        // fail; the connection is closed straight after, so the later close can write.
        QVERIFY(holder.OpenDatabaseFile(m_state->user.semester.permissionDatabase, QString(), false));
        LeaveChooser();
        holder.Close();

        // The failure shows up as a warning titled 出错啦, and the table keeps the rows stored
        // before.
        QVERIFY(m_prompter->lastMessage().has_value());
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
        QCOMPARE(m_prompter->lastMessage()->icon, MessageIcon::Warning);
        QCOMPARE(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")), stored);
        // The grid still holds the change; closing stores it.
        m_window->reject();
        // The grid kept the pending change, so the close writes it on top of the earlier ban.
        QCOMPARE(AccountFiles::PermissionRows(*m_state, QStringLiteral("管理员")),
                 WithCell(stored, kDeleteRow, kStudentColumn, kDenied));
    }

    void namesThatCannotStandInSquareBracketsAreNotOffered()
    {
        // A table whose name contains "]" cannot be put inside [ ] quoting. The database lists it,
        // but the window must not offer it.
        QCOMPARE(AccountFiles::Run(m_state->user.semester.permissionDatabase, QString(),
                                   QStringLiteral("create table \"x] from [管理员\" (权限 TEXT)")),
                 QString());
        QCOMPARE(AccountFiles::PermissionTables(*m_state).size(), 2);
        Open();
        QCOMPARE(GroupChoice()->count(), 1);
        QCOMPARE(GroupChoice()->currentText(), QStringLiteral("管理员"));
    }

    void offersEveryGroupWithAccounts()
    {
        // An account of a group that has no table in this semester (made while no semester was
        // current): the group is offered, with its table made for it.
        QCOMPARE(AccountFiles::Run(m_state->paths.userDatabase, m_state->settings.databasePassword,
                                   QStringLiteral("insert into 用户列表 values ('值日班干', 'duty', 'x', '2015-3-7')")),
                 QString());
        // Opening the window creates the table of the group that has accounts, already filled with
        // all-allowed rows, and does so without a prompt.
        Open();
        QCOMPARE(GroupChoice()->count(), 2);
        QCOMPARE(GroupChoice()->itemText(1), QStringLiteral("值日班干"));
        QCOMPARE(AccountFiles::PermissionRows(*m_state, QStringLiteral("值日班干")), AllAllowed());
        GroupChoice()->setCurrentText(QStringLiteral("值日班干"));
        QCOMPARE(GridTexts(), AllAllowed());
        QVERIFY(m_prompter->calls().empty());
    }

    void withoutASemesterThereIsNothingToEdit()
    {
        // A default SemesterStore means there is no current semester: no groups, no columns, and
        // closing prompts nothing.
        m_state->user.semester = SemesterStore();
        Open();
        QCOMPARE(GroupChoice()->count(), 0);
        QCOMPARE(Grid()->columnCount(), 0);
        m_window->reject();
        QVERIFY(m_prompter->calls().empty());
    }

private:
    void Open()
    {
        // Replaces, and so destroys, any window from an earlier call in the same test before
        // showing a new one.
        m_window = std::make_unique<PermissionMatrixWindow>(*m_state, *m_prompter);
        m_window->show();
    }

    // These are looked up by object name on each call, so they always refer to the current window;
    // findChild gives nullptr when no child has that name.
    QTableWidget* Grid() const { return m_window->findChild<QTableWidget*>(QStringLiteral("超级列表框1")); }
    QComboBox* Chooser() const { return m_window->findChild<QComboBox*>(QStringLiteral("组合框1")); }
    QComboBox* GroupChoice() const { return m_window->findChild<QComboBox*>(QStringLiteral("组合框_用户组")); }

    // Returns the first label whose buddy is the given widget, or nullptr if there is none.
    QLabel* FindBuddyLabel(QWidget* input) const
    {
        for (QLabel* label : m_window->findChildren<QLabel*>()) {
            if (label->buddy() == input)
                return label;
        }
        return nullptr;
    }

    // Reads the grid in the same row-of-cells shape that PermissionRows returns, so the two
    // compare directly.
    QList<QStringList> GridTexts() const
    {
        QList<QStringList> rows;
        for (int row = 0; row < Grid()->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < Grid()->columnCount(); ++column)
                cells << Grid()->item(row, column)->text();
            rows << cells;
        }
        return rows;
    }

    void DoubleClick(int row, int column)
    {
        // A single click makes the cell current before the double click starts editing it.
        const QPoint at = Grid()->visualItemRect(Grid()->item(row, column)).center();
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // A left click at a point of the widget, through the widget's window as the mouse's clicks go.
    static void Click(QWidget* widget, const QPoint& at)
    {
        QWidget* window = widget->window();
        // Sent to the window handle instead of the widget, so Qt chooses the receiver by position;
        // an overlay or a popup under the point receives the click.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
    }

    // The interface of the widget below the given one in the accessibility tree, or nullptr.
    static QAccessibleInterface* FindAccessible(QAccessibleInterface* from, const QWidget* widget, int depth = 0)
    {
        // The limit of 12 levels bounds the recursion; a widget deeper than that is reported as
        // not found.
        if (!from || depth > 12)
            return nullptr;
        if (from->object() == widget)
            return from;
        // Depth-first, and the first match is returned.
        for (int child = 0; child < from->childCount(); ++child) {
            if (QAccessibleInterface* found = FindAccessible(from->child(child), widget, depth + 1))
                return found;
        }
        return nullptr;
    }

    // The focus moves elsewhere, as when the person clicks outside the chooser.
    void LeaveChooser()
    {
        // The event is sent straight to the chooser and focus does not actually move; the test
        // relies on the chooser committing on this event alone.
        QFocusEvent leave(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(Chooser(), &leave);
    }

    void Store(const QString& group, const QList<QStringList>& rows)
    {
        for (const QStringList& row : rows) {
            QVariantList values;
            QStringList marks;
            for (const QString& cell : row) {
                values << cell;
                marks << QStringLiteral("?");
            }
            QCOMPARE(AccountFiles::Run(m_state->user.semester.permissionDatabase, QString(),
                                       QStringLiteral("insert into [%1] values (%2)").arg(group, marks.join(u',')),
                                       values),
                     QString());
        }
    }

    SemesterFixture m_semester;
    ProgramState* m_state = nullptr;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<PermissionMatrixWindow> m_window;
    // The style sheet and palette from before any test ran, put back in cleanup.
    QString m_plainSheet;
    QPalette m_plainPalette;
};

LUMORA_TEST_MAIN(PermissionMatrixWindowTest)
#include "PermissionMatrixWindowTest.moc"
