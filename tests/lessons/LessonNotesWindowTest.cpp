/*
 * Drives the lesson notes window through Qt Test. Each test builds a fresh program state in a
 * temporary directory, stores systems and trees through Books(), opens the window, and then acts
 * through buttons, context menus, mouse clicks and keys. A ScriptedPrompter supplies the answer to
 * each question the window asks and records every call. Results are checked three ways: the tree
 * the window shows (ShownTree), the rows stored in the books database (StoredRows, read back over
 * a separate connection), and the directories and files on disk. Tree rows are written as
 * "text|parent index|image", where the parent index is the tree-order position of the parent row
 * and -1 means top level.
 */
#include "LessonNotesWindowTest.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "FileServices.h"
#include "LessonNotesWindow.h"
#include "TypeText.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Title expected on refusals, confirmations and save questions alike.
const QString kTip = QStringLiteral("系统提示");
// The taken-name texts for a system and for an item differ in wording and final punctuation, so
// each is compared exactly against its own command.
const QString kSystemTaken = QStringLiteral("数据重复，请更改名称");
const QString kItemTaken = QStringLiteral("数据重复，请修改名称！");
const QString kEmptyName = QStringLiteral("啥都不填，嘛意思？");
const QString kDeleteQuestion = QStringLiteral("确定删除该项目后，该目录下的所有文件和目录都将被删除！！！");
// Expected outcomes that are no exact message.
const QString kAccepted = QStringLiteral("accepted");
// For this outcome CheckOutcome only looks for the listed forbidden characters in the warning, not
// for the whole text.
const QString kNameRule = QStringLiteral("name rule");

// Widgets are found by object name, so changing an object name in the window breaks these lookups.
QTreeWidget* Tree(QWidget& window)
{
    return window.findChild<QTreeWidget*>(QStringLiteral("树型框1"));
}

QComboBox* Selector(QWidget& window)
{
    return window.findChild<QComboBox*>(QStringLiteral("组合框1"));
}

// The name is given as UTF-8 bytes because the object names are Chinese.
QPlainTextEdit* Box(QWidget& window, const char* name)
{
    return window.findChild<QPlainTextEdit*>(QString::fromUtf8(name));
}

// A failed QVERIFY2 records the failure and returns from this helper only, before the click.
void Click(QWidget& window, const char* name)
{
    auto* button = window.findChild<QPushButton*>(QString::fromUtf8(name));
    QVERIFY2(button, name);
    button->click();
}

// The tree as the window shows it, one "text|parent index|image" per item in tree order.
QStringList ShownTree(LessonNotesWindow& window)
{
    QStringList rows;
    // Tree order here is the order of TreeItems(), the same order that the parent indexes in
    // stored rows refer to.
    for (QTreeWidgetItem* item : window.TreeItems()) {
        rows << QStringLiteral("%1|%2|%3")
                    .arg(item->text(0))
                    .arg(window.TreeIndex(item->parent()))
                    .arg(item->data(0, Qt::UserRole).toInt());
    }
    return rows;
}

// Separators are written as "-" so that a whole menu compares against one list, such as fileMenu
// in contextMenu_data.
QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Missing parent directories are made first. WriteOnly truncates an existing file, so the content
// is always exactly what was given.
void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// A missing or unreadable file reads as an empty array, so "no such file" and "empty file" compare
// the same, which importResource relies on.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int CountOf(const ScriptedPrompter& prompter, PromptCall::Kind kind)
{
    int count = 0;
    for (const PromptCall& call : prompter.calls())
        count += call.kind == kind ? 1 : 0;
    return count;
}

// The messages and questions shown, as "title|text".
QStringList Messages(const ScriptedPrompter& prompter)
{
    QStringList shown;
    for (const PromptCall& call : prompter.calls()) {
        if (call.kind == PromptCall::Kind::Message || call.kind == PromptCall::Kind::OkCancel)
            shown << call.title + u'|' + call.text;
    }
    return shown;
}

// Compares what a command showed with the expected outcome: no message, a warning with the name
// rules, or that exact warning.
void CheckOutcome(const ScriptedPrompter& prompter, const QString& expected)
{
    // The last message shown, or nothing when no message was shown.
    const auto message = prompter.lastMessage();
    // Accepted means no message at all; an unexpected message's text is printed with the failure.
    if (expected == kAccepted) {
        QVERIFY2(!message, message ? qPrintable(message->text) : "");
        return;
    }
    QVERIFY(message);
    QCOMPARE(message->title, kTip);
    QCOMPARE(message->icon, MessageIcon::Warning);
    // The rule text lists the forbidden characters separated by spaces, so only that list is
    // matched, not the rest of the wording.
    if (expected == kNameRule)
        QVERIFY2(message->text.contains(u"\\ / : * ? \" < > |"), qPrintable(message->text));
    else
        QCOMPARE(message->text, expected);
}

// Each forbidden character stands between two letters. "." and ".." are refused whole, because as
// path components they name the directory itself or its parent.
const QStringList kForbiddenInNames
    = {QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a:b"), QStringLiteral("a*b"),
       QStringLiteral("a?b"), QStringLiteral("a\"b"), QStringLiteral("a<b"), QStringLiteral("a>b"),
       QStringLiteral("a|b"), QStringLiteral("."),    QStringLiteral("..")};

} // namespace

// Runs before every test function and every data row, so no test sees another test's database,
// files or scripted answers.
void LessonNotesWindowTest::init()
{
    // QTemporaryDir removes its directory when destroyed, which cleanup triggers through reset().
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // All storage paths lie under the temporary directory; Settings are defaults.
    m_state = std::make_unique<ProgramState>(StoragePaths::Under(m_dir->path()), Settings());
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void LessonNotesWindowTest::cleanup()
{
    // A test that scripted more answers than the window asked for fails here.
    QCOMPARE(m_prompter->remainingAnswers(), 0);
    // The state goes before the directory, so it is destroyed while its files still exist.
    m_state.reset();
    m_dir.reset();
}

// Creates the system, saves its tree rows and makes one directory per row, as the window would
// have done.
void LessonNotesWindowTest::StoreSystem(const QString& name, const QStringList& rows)
{
    const BooksDatabase books = Books();
    QVERIFY(books.EnsureExists());
    QString error;
    QVERIFY2(books.CreateSystem(name, &error), qPrintable(error));
    std::vector<TreeRow> tree;
    QStringList paths;
    for (const QString& row : rows) {
        const QStringList fields = row.split(u'|');
        QCOMPARE(fields.size(), 3);
        // The fields of a row are text, parent index and image.
        tree.push_back({fields[0], fields[1].toInt(), fields[2].toInt()});
        const int parent = fields[1].toInt();
        // A row's directory is built from its parent's path, computed earlier, so parents must
        // come before their children. For example, rows "数学|-1|0", "第一章|-1|1", "第一节|1|2" under
        // system 数学 give 数学/数学, 数学/第一章 and 数学/第一章/第一节.
        paths << (parent < 0 ? SystemPath(name) : paths[parent]) + u'/' + fields[0];
    }
    QVERIFY2(books.SaveTree(name, tree, &error), qPrintable(error));
    for (const QString& path : paths)
        QDir().mkpath(path);
}

// The window holds the state and the prompter by reference. Tests keep it in a local that is
// destroyed at the end of the test function, before cleanup runs.
std::unique_ptr<LessonNotesWindow> LessonNotesWindowTest::Open()
{
    auto window = std::make_unique<LessonNotesWindow>(*m_state, *m_prompter);
    // It is shown so that item rectangles and mouse positions refer to a laid-out widget.
    window->show();
    return window;
}

QMenu* LessonNotesWindowTest::RightClick(LessonNotesWindow& window, QTreeWidgetItem* item)
{
    // Scrolling first keeps the item's rectangle inside the viewport. PrepareContextMenu takes a
    // viewport point and returns null where no item lies.
    Tree(window)->scrollToItem(item);
    return window.PrepareContextMenu(Tree(window)->visualItemRect(item).center());
}

// Runs a menu command the way a right click would: the item is selected by the right click, then
// the action with the given text is triggered.
void LessonNotesWindowTest::Command(LessonNotesWindow& window, int treeIndex, const QString& action)
{
    const auto items = window.TreeItems();
    QVERIFY(treeIndex < static_cast<int>(items.size()));
    QMenu* menu = RightClick(window, items[static_cast<size_t>(treeIndex)]);
    QVERIFY(menu);
    for (QAction* entry : menu->actions()) {
        if (entry->text() == action) {
            // A command that is present but disabled fails the test instead of being silently
            // skipped.
            QVERIFY(entry->isEnabled());
            entry->trigger();
            return;
        }
    }
    // Reached only when no action has that text.
    QFAIL(qPrintable(QStringLiteral("%1 is not in the menu %2").arg(action, menu->title())));
}

// Reads a table over a separate connection and joins each row's fields with "|", for example
// "第一章|简介||" for a note row with an empty reflection and an empty last field.
QStringList LessonNotesWindowTest::StoredRows(const QString& table) const
{
    QStringList rows;
    DbConnection connection;
    DbRecordset records;
    // If the file or the table cannot be opened, the result is an empty list, so a missing table
    // reads the same as an empty one.
    if (connection.OpenDatabaseFile(m_state->paths.booksDatabase, QString(), false)) {
        records.Bind(connection);
        // The table name is bracketed so that Chinese system names work as table names.
        if (records.Open(QStringLiteral("select * from [%1]").arg(table), OpenAs::Statement)) {
            // The loop stops at the end of the records or as soon as MoveNext fails.
            for (bool read = true; read && !records.AtEof(); read = records.MoveNext()) {
                QStringList fields;
                for (int i = 0; i < records.FieldCount(); ++i)
                    fields << records.GetText(i);
                rows << fields.join(u'|');
            }
        }
    }
    records.Close();
    connection.Close();
    return rows;
}

// Opening with no database creates it with exactly these three tables, in this order, and makes
// the textbook root. Nothing is listed or asked.
void LessonNotesWindowTest::firstOpeningCreatesTheBooksDatabase()
{
    QVERIFY(!QFileInfo::exists(m_state->paths.booksDatabase));
    const auto window = Open();
    QCOMPARE(window->windowTitle(), QStringLiteral("备课笔记操作界面"));
    QStringList tables;
    QVERIFY(FileServices::ListTables(m_state->paths.booksDatabase, QString(), false, tables));
    QCOMPARE(tables,
             QStringList({QStringLiteral("树型框同步"), QStringLiteral("配套说明"), QStringLiteral("教材体系")}));
    QVERIFY(FileServices::IsDirectory(TextbookRoot()));
    QCOMPARE(Selector(*window)->count(), 0);
    QCOMPARE(Tree(*window)->topLevelItemCount(), 0);
    QVERIFY(window->ListedDirectory().isEmpty());
    QVERIFY(m_prompter->calls().empty());
    // Every input is named by its label.
    for (const char* name : {"组合框1", "编辑框_简介", "编辑框_反思", "文件框1"}) {
        bool labelled = false;
        for (QLabel* label : window->findChildren<QLabel*>())
            labelled = labelled || (label->buddy() && label->buddy()->objectName() == QString::fromUtf8(name));
        QVERIFY2(labelled, name);
    }
}

// A system name given as nothing means the text prompt was cancelled.
void LessonNotesWindowTest::newSystem_data()
{
    QTest::addColumn<std::optional<QString>>("name"); // nothing: the input box is cancelled
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    const std::optional<QString> none;
    QTest::newRow("first system") << std::optional(QStringLiteral("初三数学")) << QStringList() << kAccepted;
    QTest::newRow("second system") << std::optional(QStringLiteral("校本课程")) << QStringList({"初三数学"})
                                   << kAccepted;
    QTest::newRow("cancelled") << none << QStringList({"初三数学"}) << kAccepted;
    QTest::newRow("taken") << std::optional(QStringLiteral("初三数学")) << QStringList({"初三数学"}) << kSystemTaken;
    // System names compare without regard to Latin case.
    QTest::newRow("taken in other Latin case")
        << std::optional(QStringLiteral("MATHS")) << QStringList({"Maths"}) << kSystemTaken;
    // The three table names and the title shown after clearing cannot be system names.
    for (const char* reserved : {"配套说明", "教材体系", "树型框同步", "教材目录"})
        QTest::newRow(reserved) << std::optional(QString::fromUtf8(reserved)) << QStringList() << kSystemTaken;
    // System names are refused for more than item names are: empty, any dot, !, `, [ or ], and a
    // leading SQLite_. The system name also becomes a table name, as the check on
    // StoredRows(*name) shows.
    QStringList refused = kForbiddenInNames;
    refused << QString() << QStringLiteral("初三.数学") << QStringLiteral("a!b") << QStringLiteral("a`b")
            << QStringLiteral("a[b") << QStringLiteral("a]b") << QStringLiteral("SQLite_x");
    for (const QString& name : refused)
        QTest::newRow(qPrintable(QStringLiteral("refused “%1”").arg(name)))
            << std::optional(name) << QStringList() << kNameRule;
}

// Existing systems are stored first, plus a note under 第一章, so a refused command can be shown to
// leave the notes table untouched.
void LessonNotesWindowTest::newSystem()
{
    QFETCH(std::optional<QString>, name);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    for (const QString& system : existing)
        StoreSystem(system, {system + QStringLiteral("|-1|0"), QStringLiteral("第一章|-1|1")});
    QVERIFY(Books().EnsureExists());
    QVERIFY(Books().SaveNote(QStringLiteral("第一章"), BooksDatabase::Note::Summary, {QStringLiteral("简介"), {}}));
    QStringList tablesBefore;
    QVERIFY(FileServices::ListTables(m_state->paths.booksDatabase, QString(), false, tablesBefore));
    const QStringList directoriesBefore = QDir(TextbookRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    const auto window = Open();
    const QStringList treeBefore = ShownTree(*window);
    m_prompter->pushText(name);
    Click(*window, "按钮_新建");

    // The first call is always the name prompt, with 初三数学 as its default text.
    const PromptCall& ask = m_prompter->calls().front();
    QCOMPARE(ask.kind, PromptCall::Kind::Text);
    QCOMPARE(ask.title, QStringLiteral("新建教材体系"));
    QCOMPARE(ask.initialText, QStringLiteral("初三数学"));
    CheckOutcome(*m_prompter, expected);
    // A cancelled prompt also expects no message, but with no name it falls through to the checks
    // that nothing changed.
    if (expected == kAccepted && name) {
        QCOMPARE(StoredRows(QStringLiteral("教材体系")), existing + QStringList({*name}));
        QCOMPARE(StoredRows(*name), QStringList({*name + QStringLiteral("|-1|0")}));
        QVERIFY(FileServices::IsDirectory(SystemPath(*name)));
        QCOMPARE(ShownTree(*window), QStringList({*name + QStringLiteral("|-1|0")}));
        QCOMPARE(window->CurrentSystemDirectory(), SystemPath(*name));
        // The selector is rebuilt and shows its first entry; the tree shows the new system.
        QCOMPARE(Selector(*window)->count(), existing.size() + 1);
        // The selector shows its first entry: the first existing system, or the new one when it is
        // the only system.
        QCOMPARE(Selector(*window)->currentText(), existing.isEmpty() ? *name : existing.front());
        return;
    }
    // Refused or cancelled: the system list, the shown tree, the set of tables, the notes and the
    // directories all stay as they were.
    QCOMPARE(StoredRows(QStringLiteral("教材体系")), existing);
    QCOMPARE(ShownTree(*window), treeBefore);
    QStringList tablesAfter;
    QVERIFY(FileServices::ListTables(m_state->paths.booksDatabase, QString(), false, tablesAfter));
    QCOMPARE(tablesAfter, tablesBefore);
    QCOMPARE(StoredRows(QStringLiteral("配套说明")), QStringList({QStringLiteral("第一章|简介||")}));
    QCOMPARE(QDir(TextbookRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), directoriesBefore);
}

// Both commands act on the chapter at tree index 1, 第一章.
void LessonNotesWindowTest::itemNames_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const QString add = QStringLiteral("加项目");
    const QString rename = QStringLiteral("修改名称");
    QTest::newRow("add: new") << add << QStringLiteral("第三章") << kAccepted;
    // Item names compare case-sensitively, unlike system names, so "unit 1" is accepted beside
    // "Unit 1".
    QTest::newRow("add: names compare exactly") << add << QStringLiteral("unit 1") << kAccepted;
    QTest::newRow("add: empty") << add << QString() << kEmptyName;
    QTest::newRow("add: a chapter's name") << add << QStringLiteral("Unit 1") << kItemTaken;
    // The title item's text counts as a taken name for items.
    QTest::newRow("add: the system's name") << add << QStringLiteral("数学") << kItemTaken;
    QTest::newRow("rename: new") << rename << QStringLiteral("第三章") << kAccepted;
    QTest::newRow("rename: another chapter's name") << rename << QStringLiteral("Unit 1") << kItemTaken;
    // Empty input is refused differently by the two commands: add shows kEmptyName, rename shows
    // the name rule.
    QTest::newRow("rename: empty") << rename << QString() << kNameRule;
    for (const QString& name : kForbiddenInNames) {
        QTest::newRow(qPrintable(QStringLiteral("add: “%1”").arg(name))) << add << name << kNameRule;
        QTest::newRow(qPrintable(QStringLiteral("rename: “%1”").arg(name))) << rename << name << kNameRule;
    }
}

void LessonNotesWindowTest::itemNames()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QStringList rows
        = {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1"), QStringLiteral("Unit 1|-1|1")};
    StoreSystem(QStringLiteral("数学"), rows);
    const QStringList directoriesBefore = QDir(SystemPath(QStringLiteral("数学"))).entryList(QDir::AllEntries);

    const auto window = Open();
    m_prompter->pushText(name);
    Command(*window, 1, command);

    CheckOutcome(*m_prompter, expected);
    if (expected == kAccepted) {
        // Adding puts a sibling of 第一章 at top level and renaming replaces 第一章; either way the new
        // directory is 数学/<name>.
        QVERIFY(StoredRows(QStringLiteral("数学")) != rows);
        QVERIFY(FileServices::IsDirectory(SystemPath(QStringLiteral("数学/") + name)));
        return;
    }
    QCOMPARE(StoredRows(QStringLiteral("数学")), rows);
    QCOMPARE(ShownTree(*window), rows);
    QCOMPARE(QDir(SystemPath(QStringLiteral("数学"))).entryList(QDir::AllEntries), directoriesBefore);
}

void LessonNotesWindowTest::buildingAndReopeningTheTree()
{
    const auto window = Open();
    m_prompter->pushText(QStringLiteral("数学"));
    Click(*window, "按钮_新建");

    // The title item cannot take sub-items: nothing is asked.
    Command(*window, 0, QStringLiteral("加子项目"));
    QCOMPARE(m_prompter->calls().size(), size_t(1));

    m_prompter->pushText(QStringLiteral("第一章"));
    // Adding beside the title item makes a top-level chapter with image 1.
    Command(*window, 0, QStringLiteral("加项目"));
    QCOMPARE(m_prompter->calls().back().title, QStringLiteral("添加项目"));
    QCOMPARE(m_prompter->calls().back().text, QStringLiteral("当前选中项目名称：数学"));
    m_prompter->pushText(QStringLiteral("第一节"));
    // A sub-item of 第一章 gets parent index 1 and image 2.
    Command(*window, 1, QStringLiteral("加子项目"));
    m_prompter->pushText(QStringLiteral("第二节"));
    // Adding beside 第一节 puts 第二节 under the same parent.
    Command(*window, 2, QStringLiteral("加项目"));
    m_prompter->pushText(QStringLiteral("第二章"));
    // The new sibling of 第一章 goes after 第一章's whole subtree, so the order becomes 数学, 第一章, 第一节,
    // 第二节, 第二章.
    Command(*window, 1, QStringLiteral("加项目"));
    m_prompter->pushText(QStringLiteral("练习"));
    // Index 3 is therefore 第二节. 练习 goes in under it, as row 4 with parent 3, and 第二章 moves to row
    // 5.
    Command(*window, 3, QStringLiteral("加子项目"));

    const QStringList expected = {
        QStringLiteral("数学|-1|0"),  QStringLiteral("第一章|-1|1"), QStringLiteral("第一节|1|2"),
        QStringLiteral("第二节|1|2"), QStringLiteral("练习|3|2"),    QStringLiteral("第二章|-1|1"),
    };
    QCOMPARE(StoredRows(QStringLiteral("数学")), expected);
    QCOMPARE(ShownTree(*window), expected);
    QVERIFY(!m_prompter->lastMessage());
    for (const char* directory : {"数学/第一章/第一节", "数学/第一章/第二节/练习", "数学/第二章"})
        QVERIFY2(FileServices::IsDirectory(SystemPath(QString::fromUtf8(directory))), directory);
    const auto items = window->TreeItems();
    // The title item has a directory of its own, named after it inside the system directory, but
    // no chapter path.
    QCOMPARE(window->ItemPath(items[0]), SystemPath(QStringLiteral("数学/数学")));
    QCOMPARE(window->ChapterPath(items[0]), QString());
    QCOMPARE(window->ChapterPath(items[4]), SystemPath(QStringLiteral("数学/第一章/第二节/练习")));

    // Reopening rebuilds the same tree, every parent expanded.
    const auto reopened = Open();
    QCOMPARE(ShownTree(*reopened), expected);
    QCOMPARE(reopened->CurrentSystemDirectory(), SystemPath(QStringLiteral("数学")));
    for (QTreeWidgetItem* item : reopened->TreeItems())
        QVERIFY2(item->childCount() == 0 || item->isExpanded(), qPrintable(item->text(0)));
}

// A menu of nothing means no menu is returned.
void LessonNotesWindowTest::contextMenu_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("clicked"); // -1: beside the items
    QTest::addColumn<QStringList>("menu"); // empty: no menu

    const QStringList fileMenu
        = {QStringLiteral("加项目"),   QStringLiteral("-"), QStringLiteral("加子项目"), QStringLiteral("-"),
           QStringLiteral("删除项目"), QStringLiteral("-"), QStringLiteral("修改名称")};
    // The title item among chapters offers only clearing; alone, it gets the full item menu.
    const QStringList internalMenu = {QStringLiteral("清空")};
    const QStringList alone = {QStringLiteral("数学|-1|0")};
    const QStringList tree = {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1"), QStringLiteral("第一节|1|2")};
    QTest::newRow("title item alone") << alone << 0 << fileMenu;
    QTest::newRow("title item among chapters") << tree << 0 << internalMenu;
    QTest::newRow("chapter") << tree << 1 << fileMenu;
    QTest::newRow("sub-item") << tree << 2 << fileMenu;
    QTest::newRow("beside the items") << tree << -1 << QStringList();
}

void LessonNotesWindowTest::contextMenu()
{
    QFETCH(QStringList, rows);
    QFETCH(int, clicked);
    QFETCH(QStringList, menu);
    StoreSystem(QStringLiteral("数学"), rows);
    const auto window = Open();
    const auto items = window->TreeItems();
    // The last item is made current first, so the test can tell whether a click moved the
    // selection.
    Tree(*window)->setCurrentItem(items.back());

    if (clicked < 0) {
        // A point 20 pixels below the last row lies beside every item: no menu, and the selection
        // stays.
        const QRect last = Tree(*window)->visualItemRect(items.back());
        QVERIFY(!window->PrepareContextMenu(QPoint(last.center().x(), last.bottom() + 20)));
        QCOMPARE(Tree(*window)->currentItem(), items.back());
        return;
    }
    QMenu* shown = RightClick(*window, items[static_cast<size_t>(clicked)]);
    QVERIFY(shown);
    QCOMPARE(MenuTexts(shown), menu);
    // The right click selected the item first, with its selection handling.
    QCOMPARE(Tree(*window)->currentItem(), items[static_cast<size_t>(clicked)]);
    QCOMPARE(window->CurrentChapterName(), items[static_cast<size_t>(clicked)]->text(0));
}

// The gone column lists directories, relative to 数学, that must no longer exist.
void LessonNotesWindowTest::deleteItem_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QStringList>("rowsAfter");
    QTest::addColumn<QStringList>("gone");

    const QStringList all = {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1"), QStringLiteral("第一节|1|2"),
                             QStringLiteral("第二章|-1|1")};
    // Deleting a chapter takes its subtree along. 第二章 moves up in tree order and keeps parent -1.
    QTest::newRow("chapter with its subtree")
        << 1 << true << QStringList({all[0], QStringLiteral("第二章|-1|1")}) << QStringList({"第一章"});
    QTest::newRow("sub-item") << 2 << true << QStringList({all[0], all[1], QStringLiteral("第二章|-1|1")})
                              << QStringList({"第一章/第一节"});
    QTest::newRow("cancelled") << 1 << false << all << QStringList();
}

void LessonNotesWindowTest::deleteItem()
{
    QFETCH(int, selected);
    QFETCH(bool, confirmed);
    QFETCH(QStringList, rowsAfter);
    QFETCH(QStringList, gone);
    StoreSystem(QStringLiteral("数学"),
                {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1"), QStringLiteral("第一节|1|2"),
                 QStringLiteral("第二章|-1|1")});
    // d.txt lies in the title item's own directory and must survive every deletion.
    const QStringList files = {"第一章/a.txt", "第一章/第一节/b.txt", "第二章/c.txt", "数学/d.txt"};
    for (const QString& file : files)
        WriteFile(SystemPath(QStringLiteral("数学/") + file), "x");

    const auto window = Open();
    confirmed ? m_prompter->pushOk() : m_prompter->pushCancel();
    Command(*window, selected, QStringLiteral("删除项目"));

    // The delete question is shown exactly once whether it is confirmed or cancelled, and no other
    // message follows.
    QCOMPARE(Messages(*m_prompter), QStringList({kTip + u'|' + kDeleteQuestion}));
    QCOMPARE(StoredRows(QStringLiteral("数学")), rowsAfter);
    QCOMPARE(ShownTree(*window), rowsAfter);
    for (const QString& file : files) {
        // A file counts as removed when it lies under a gone directory. The trailing "/" keeps 第一章
        // from matching a sibling whose name merely starts with it.
        const bool removed = std::any_of(gone.begin(), gone.end(),
                                         [&](const QString& directory) { return file.startsWith(directory + u'/'); });
        QCOMPARE(QFileInfo::exists(SystemPath(QStringLiteral("数学/") + file)), !removed);
    }
    for (const QString& directory : gone)
        QVERIFY(!QFileInfo::exists(SystemPath(QStringLiteral("数学/") + directory)));
}

void LessonNotesWindowTest::renameMovesTheDirectory()
{
    StoreSystem(QStringLiteral("数学"),
                {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1"), QStringLiteral("第一节|1|2")});
    WriteFile(SystemPath(QStringLiteral("数学/第一章/第一节/a.txt")), "a");
    QVERIFY(Books().SaveNote(QStringLiteral("第一章"), BooksDatabase::Note::Summary,
                             {QStringLiteral("旧简介"), QStringLiteral("旧反思")}));
    const auto window = Open();
    m_prompter->pushText(QStringLiteral("第三章"));
    Command(*window, 1, QStringLiteral("修改名称"));
    // Notes are keyed by item text, so the renamed chapter shows no summary while the stored note
    // stays under 第一章.
    QCOMPARE(Box(*window, "编辑框_简介")->toPlainText(), QString()); // the notes stay with the old name
    QVERIFY(!m_prompter->lastMessage());
    const QStringList expected
        = {QStringLiteral("数学|-1|0"), QStringLiteral("第三章|-1|1"), QStringLiteral("第一节|1|2")};
    QCOMPARE(StoredRows(QStringLiteral("数学")), expected);
    QCOMPARE(ReadFile(SystemPath(QStringLiteral("数学/第三章/第一节/a.txt"))), QByteArray("a"));
    QVERIFY(!QFileInfo::exists(SystemPath(QStringLiteral("数学/第一章"))));
    QCOMPARE(StoredRows(QStringLiteral("配套说明")), QStringList({QStringLiteral("第一章|旧简介|旧反思|")}));
    // The listed directory follows the move to the new name.
    QCOMPARE(window->ListedDirectory(), SystemPath(QStringLiteral("数学/第三章")));
}

void LessonNotesWindowTest::aDirectoryThatCannotBeMadeOrMovedRefusesTheCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("why");

    // 100 characters of three bytes each: longer than a file name may be.
    const QString tooLong(100, QChar(0x7AE0));
    const QString longer = QStringLiteral("超过了文件系统允许的长度");
    QTest::newRow("new system, name too long")
        << "按钮_新建" << tooLong << QStringLiteral("教材体系“%1”没有建立").arg(tooLong) << longer;
    QTest::newRow("add, name too long") << "加项目" << tooLong << QStringLiteral("项目“%1”没有添加").arg(tooLong)
                                        << longer;
    // A plain file of that name (written in the test below) stands where the new directory would
    // go.
    QTest::newRow("add, a file of that name")
        << "加项目" << QStringLiteral("第三章") << QStringLiteral("项目“第三章”没有添加")
        << QStringLiteral("已经有一个同名的文件");
    QTest::newRow("rename, name too long") << "修改名称" << tooLong << QStringLiteral("名称没有修改") << longer;
}

// The directory is made or moved first: when it cannot be, the person is told why, and the tree,
// its stored rows and the files stay as they were (no file is left where the tree does not lead).
void LessonNotesWindowTest::aDirectoryThatCannotBeMadeOrMovedRefusesTheCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, what);
    QFETCH(QString, why);
    const QStringList rows = {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1")};
    StoreSystem(QStringLiteral("数学"), rows);
    WriteFile(SystemPath(QStringLiteral("数学/第一章/a.txt")), "a");
    WriteFile(SystemPath(QStringLiteral("数学/第三章")), "a file, not a directory");
    const QStringList systemsBefore = StoredRows(QStringLiteral("教材体系"));
    const QStringList topBefore = QDir(TextbookRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const auto window = Open();
    m_prompter->pushText(name);
    // Names starting with 按钮_ are buttons; the others are menu commands on 第一章.
    if (command.startsWith(u"按钮_"))
        Click(*window, qPrintable(command));
    else
        Command(*window, 1, command);

    const auto shown = m_prompter->lastMessage();
    QVERIFY(shown);
    QCOMPARE(shown->title, QStringLiteral("出错啦"));
    QCOMPARE(shown->icon, MessageIcon::Warning);
    // The message is what was not done, a full-width colon, then a text containing the reason.
    QVERIFY2(shown->text.startsWith(what + u'：'), qPrintable(shown->text));
    QVERIFY2(shown->text.contains(why), qPrintable(shown->text));
    QCOMPARE(StoredRows(QStringLiteral("教材体系")), systemsBefore);
    QCOMPARE(StoredRows(QStringLiteral("数学")), rows);
    if (!command.startsWith(u"按钮_"))
        QCOMPARE(ShownTree(*window), rows);
    QCOMPARE(ReadFile(SystemPath(QStringLiteral("数学/第一章/a.txt"))), QByteArray("a"));
    QCOMPARE(QDir(TextbookRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), topBefore);
    // Saves an image of the window for each data row, named after the data tag with spaces made
    // hyphens; nothing is checked here.
    window->grab().save(
        QStringLiteral("/tmp/i18-lessons-%1.png").arg(QString::fromUtf8(QTest::currentDataTag())).replace(u' ', u'-'));
}

// A resource whose name starts with a dot is a resource like any other: it is listed.
void LessonNotesWindowTest::hiddenFilesAreListed()
{
    StoreSystem(QStringLiteral("数学"), {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1")});
    WriteFile(SystemPath(QStringLiteral("数学/第一章/a.txt")), "a");
    WriteFile(SystemPath(QStringLiteral("数学/第一章/.教案.txt")), "b");
    const auto window = Open();
    QTreeWidget* tree = Tree(*window);
    const auto items = window->TreeItems();
    // A real mouse click on 第一章 selects it and fills the file list.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items[1]).center());
    auto* files = window->findChild<QListWidget*>(QStringLiteral("文件框1"));
    QVERIFY(files);
    QStringList listed;
    for (int i = 0; i < files->count(); ++i)
        listed << files->item(i)->text();
    // The dotted name is listed, and it sorts before a.txt.
    QCOMPARE(listed, QStringList({QStringLiteral(".教案.txt"), QStringLiteral("a.txt")}));
}

void LessonNotesWindowTest::titleItemIsNeitherDeletedNorRenamed_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("delete") << QStringLiteral("删除项目");
    QTest::newRow("rename") << QStringLiteral("修改名称");
}

void LessonNotesWindowTest::titleItemIsNeitherDeletedNorRenamed()
{
    QFETCH(QString, command);
    StoreSystem(QStringLiteral("数学"), {QStringLiteral("数学|-1|0")});
    // A file under the title item's directory shows that nothing was deleted.
    WriteFile(SystemPath(QStringLiteral("数学/数学/a.txt")), "a");
    const auto window = Open();
    Command(*window, 0, command);

    // Refused before anything is asked: the tree is stored under the title item's text.
    QCOMPARE(CountOf(*m_prompter, PromptCall::Kind::OkCancel) + CountOf(*m_prompter, PromptCall::Kind::Text), 0);
    QVERIFY(m_prompter->lastMessage());
    QCOMPARE(m_prompter->lastMessage()->title, kTip);
    QCOMPARE(m_prompter->lastMessage()->icon, MessageIcon::Warning);
    QCOMPARE(StoredRows(QStringLiteral("数学")), QStringList({QStringLiteral("数学|-1|0")}));
    QCOMPARE(ShownTree(*window), QStringList({QStringLiteral("数学|-1|0")}));
    QVERIFY(QFileInfo::exists(SystemPath(QStringLiteral("数学/数学/a.txt"))));
}

void LessonNotesWindowTest::damagedTreeDeletesNothingOutside_data()
{
    QTest::addColumn<QString>("chapter");
    // The path in keeps is relative to Root().
    QTest::addColumn<QString>("keeps"); // relative to R

    // Each chapter name climbs out of its expected place, or is a link to outside the textbook
    // directory.
    QTest::newRow("the textbook directory") << ".."
                                            << "textbook/数学/keep.txt";
    QTest::newRow("the program directory") << "../.."
                                           << "textbook/数学/keep.txt";
    QTest::newRow("out of the textbook directory") << "../../outside"
                                                   << "outside/keep.txt";
    QTest::newRow("a link out") << "资料"
                                << "outside/keep.txt";
}

void LessonNotesWindowTest::damagedTreeDeletesNothingOutside()
{
    QFETCH(QString, chapter);
    QFETCH(QString, keeps);
    // Item names from the file are not checked as typed ones are.
    StoreSystem(QStringLiteral("数学"), {QStringLiteral("数学|-1|0"), chapter + QStringLiteral("|-1|1")});
    // These files lie outside the chapter's expected directory; deleting must leave them.
    WriteFile(Root() + QStringLiteral("/textbook/数学/keep.txt"), "k");
    WriteFile(Root() + QStringLiteral("/outside/keep.txt"), "k");
    // The directory StoreSystem made is replaced by a symbolic link to Root()/outside.
    if (chapter == u"资料") {
        QDir(SystemPath(QStringLiteral("数学/资料"))).removeRecursively();
        QVERIFY(QFile::link(Root() + QStringLiteral("/outside"), SystemPath(QStringLiteral("数学/资料"))));
    }

    const auto window = Open();
    m_prompter->pushOk();
    Command(*window, 1, QStringLiteral("删除项目"));

    // The row is removed in every case.
    QCOMPARE(StoredRows(QStringLiteral("数学")), QStringList({QStringLiteral("数学|-1|0")}));
    QVERIFY(QFileInfo::exists(Root() + u'/' + keeps));
    // The database file itself also survives the delete.
    QVERIFY(QFileInfo::exists(m_state->paths.booksDatabase));
    // Afterwards 资料 is not a symbolic link, whether it is gone or was never one.
    QVERIFY(!QFileInfo(SystemPath(QStringLiteral("数学/资料"))).isSymLink());
}

void LessonNotesWindowTest::clearAsksFirst_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void LessonNotesWindowTest::clearAsksFirst()
{
    QFETCH(bool, confirmed);
    const QStringList rows = {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1")};
    StoreSystem(QStringLiteral("数学"), rows);
    WriteFile(SystemPath(QStringLiteral("数学/第一章/a.txt")), "a");
    {
        DbConnection connection;
        DbRecordset records;
        QVERIFY(connection.OpenDatabaseFile(m_state->paths.booksDatabase, QString(), false));
        records.Bind(connection);
        // A statement without rows answers no; the error text says how it went.
        static_cast<void>(records.Open(QStringLiteral("insert into 树型框同步 values ('x', '-1', '0')")));
        // Open answers false for a statement that returns no rows, so success is judged by an
        // empty error text instead.
        QCOMPARE(connection.LastErrorText(), QString());
    }
    const auto window = Open();
    Tree(*window)->setCurrentItem(window->TreeItems()[1]);
    // Selecting a chapter first fills the listed directory, so clearing can be shown to empty it.
    QCOMPARE(window->ListedDirectory(), SystemPath(QStringLiteral("数学/第一章")));

    confirmed ? m_prompter->pushOk() : m_prompter->pushCancel();
    Command(*window, 0, QStringLiteral("清空"));

    const PromptCall& question = m_prompter->calls().back();
    QCOMPARE(question.kind, PromptCall::Kind::OkCancel);
    QCOMPARE(question.title, kTip);
    QVERIFY2(question.text.contains(u"删除"), qPrintable(question.text));
    // Clearing never touches the system's own table of rows.
    QCOMPARE(StoredRows(QStringLiteral("数学")), rows); // the stored tree is never touched
    if (confirmed) {
        // Confirmed: the tree becomes one title row, the system directory is removed but the
        // textbook root stays, the sync table is emptied and nothing is listed.
        QCOMPARE(ShownTree(*window), QStringList({QStringLiteral("教材目录|-1|0")}));
        QVERIFY(!QFileInfo::exists(SystemPath(QStringLiteral("数学"))));
        QVERIFY(FileServices::IsDirectory(TextbookRoot()));
        QCOMPARE(StoredRows(QStringLiteral("树型框同步")), QStringList());
        QVERIFY(window->ListedDirectory().isEmpty());
    } else {
        // Cancelled: the tree, the files and the extra sync row all stay.
        QCOMPARE(ShownTree(*window), rows);
        QCOMPARE(ReadFile(SystemPath(QStringLiteral("数学/第一章/a.txt"))), QByteArray("a"));
        QCOMPARE(StoredRows(QStringLiteral("树型框同步")), QStringList({QStringLiteral("x|-1|0")}));
    }
}

void LessonNotesWindowTest::savingNotes_data()
{
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("stored");

    const QString saveSummary = QStringLiteral("按钮_保存简介");
    const QString saveReflection = QStringLiteral("按钮_保存反思");
    // Apostrophes, double quotes, a semicolon and "--" must all be stored as typed.
    const QString quoted = QStringLiteral("It's Tom's \"plan\"; -- ok");
    // With no stored row, either button writes both notes; with a row, only the clicked note
    // changes.
    QTest::newRow("no row: summary") << false << saveSummary << "新简介"
                                     << "第一章|新简介|新反思|";
    QTest::newRow("no row: reflection") << false << saveReflection << "新简介"
                                        << "第一章|新简介|新反思|";
    QTest::newRow("row: summary only") << true << saveSummary << "新简介"
                                       << "第一章|新简介|旧反思|";
    QTest::newRow("row: reflection only") << true << saveReflection << "新简介"
                                          << "第一章|旧简介|新反思|";
    QTest::newRow("a quote") << true << saveSummary << quoted << QStringLiteral("第一章|%1|旧反思|").arg(quoted);
}

void LessonNotesWindowTest::savingNotes()
{
    QFETCH(bool, hasRow);
    QFETCH(QString, button);
    QFETCH(QString, summary);
    QFETCH(QString, stored);
    StoreSystem(QStringLiteral("数学"), {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1")});
    if (hasRow) {
        QVERIFY(Books().SaveNote(QStringLiteral("第一章"), BooksDatabase::Note::Summary,
                                 {QStringLiteral("旧简介"), QStringLiteral("旧反思")}));
    }
    const auto window = Open();
    QPlainTextEdit* summaryBox = Box(*window, "编辑框_简介");
    QPlainTextEdit* reflectionBox = Box(*window, "编辑框_反思");
    // Both boxes are filled before selecting, so the checks show that selection replaces them with
    // the stored notes or clears them.
    summaryBox->setPlainText(QStringLiteral("未保存"));
    reflectionBox->setPlainText(QStringLiteral("未保存"));

    Tree(*window)->setCurrentItem(window->TreeItems()[1]);
    QCOMPARE(window->CurrentChapterName(), QStringLiteral("第一章"));
    QCOMPARE(summaryBox->toPlainText(), hasRow ? QStringLiteral("旧简介") : QString());
    QCOMPARE(reflectionBox->toPlainText(), hasRow ? QStringLiteral("旧反思") : QString());

    summaryBox->setPlainText(summary);
    reflectionBox->setPlainText(QStringLiteral("新反思"));
    Click(*window, qPrintable(button));
    QCOMPARE(StoredRows(QStringLiteral("配套说明")), QStringList({stored}));
    QVERIFY(m_prompter->calls().empty());

    // With a row, the other note was typed and not saved: it is given up on leaving. Without one,
    // both notes went in at once.
    QCOMPARE(window->HasUnsavedNotes(), hasRow);
    if (hasRow)
        m_prompter->pushSaveAnswer(SaveAnswer::Discard);
    // Shown unchanged when the item is selected again.
    Tree(*window)->setCurrentItem(window->TreeItems()[0]);
    Tree(*window)->setCurrentItem(window->TreeItems()[1]);
    // Fields 1 and 2 of the stored row are the two notes, for example "新简介|旧反思" from
    // "第一章|新简介|旧反思|".
    QCOMPARE(summaryBox->toPlainText() + u'|' + reflectionBox->toPlainText(), stored.section(u'|', 1, 2));
}

// Two systems each have a chapter called 第一章; notes saved under one show under the other.
void LessonNotesWindowTest::equalItemTextsShareNotes()
{
    StoreSystem(QStringLiteral("数学"), {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1")});
    StoreSystem(QStringLiteral("物理"), {QStringLiteral("物理|-1|0"), QStringLiteral("第一章|-1|1")});
    const auto window = Open();
    Tree(*window)->setCurrentItem(window->TreeItems()[1]);
    Box(*window, "编辑框_简介")->setPlainText(QStringLiteral("共用简介"));
    Click(*window, "按钮_保存简介");

    QComboBox* selector = Selector(*window);
    QCOMPARE(selector->itemText(1), QStringLiteral("物理"));
    selector->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which QComboBox emits only on user interaction, so
    // it is emitted here to switch the system.
    emit selector->activated(1);
    QCOMPARE(window->CurrentSystemDirectory(), SystemPath(QStringLiteral("物理")));
    // Clearing the box means the text shown afterwards can only come from the database.
    Box(*window, "编辑框_简介")->clear();
    Tree(*window)->setCurrentItem(window->TreeItems()[1]);
    QCOMPARE(Box(*window, "编辑框_简介")->toPlainText(), QStringLiteral("共用简介"));
    QCOMPARE(window->ListedDirectory(), SystemPath(QStringLiteral("物理/第一章")));
}

void LessonNotesWindowTest::savingBeforeSelectingStoresNothing()
{
    StoreSystem(QStringLiteral("数学"), {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1")});
    const auto window = Open();
    // Right after opening no chapter is current, so both save buttons store nothing and ask
    // nothing.
    QCOMPARE(window->CurrentChapterName(), QString());
    Box(*window, "编辑框_简介")->setPlainText(QStringLiteral("简介"));
    Box(*window, "编辑框_反思")->setPlainText(QStringLiteral("反思"));
    Click(*window, "按钮_保存简介");
    Click(*window, "按钮_保存反思");
    QCOMPARE(StoredRows(QStringLiteral("配套说明")), QStringList());
    QVERIFY(m_prompter->calls().empty());
}

// A typed note is never lost by leaving its chapter: clicking another chapter, moving there by
// key, or closing the window asks 保存 / 不保存 / 取消 first.
void LessonNotesWindowTest::unsavedNotesAreAskedAbout_data()
{
    QTest::addColumn<QString>("leave"); // "click", "key" or "close"
    QTest::addColumn<int>("answer"); // a SaveAnswer
    QTest::addColumn<QString>("stored"); // 配套说明 afterwards
    QTest::addColumn<bool>("left");

    const QString saved = QStringLiteral("第一章|新简介|旧反思|");
    const QString kept = QStringLiteral("第一章|旧简介|旧反思|");
    // Each way of leaving is paired with all three answers.
    for (const char* leave : {"click", "key", "close"}) {
        QTest::addRow("%s, 保存", leave) << leave << int(SaveAnswer::Save) << saved << true;
        QTest::addRow("%s, 不保存", leave) << leave << int(SaveAnswer::Discard) << kept << true;
        QTest::addRow("%s, 取消", leave) << leave << int(SaveAnswer::Cancel) << kept << false;
    }
}

void LessonNotesWindowTest::unsavedNotesAreAskedAbout()
{
    QFETCH(QString, leave);
    QFETCH(int, answer);
    QFETCH(QString, stored);
    QFETCH(bool, left);
    // A note row for 第一章 already exists, so 保存 changes only the summary and 不保存 or 取消 leave the
    // stored row as it was.
    StoreSystem(QStringLiteral("数学"),
                {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1"), QStringLiteral("第二章|-1|1")});
    QVERIFY(Books().SaveNote(QStringLiteral("第一章"), BooksDatabase::Note::Summary,
                             {QStringLiteral("旧简介"), QStringLiteral("旧反思")}));
    const auto window = Open();
    QTreeWidget* tree = Tree(*window);
    const auto items = window->TreeItems();
    tree->setCurrentItem(items[1]);
    QPlainTextEdit* summary = Box(*window, "编辑框_简介");
    summary->selectAll();
    // The text is typed as key events, replacing the selected old summary, so the window sees an
    // edit.
    TypeText(summary, QStringLiteral("新简介"));
    QVERIFY(window->HasUnsavedNotes());
    QVERIFY(m_prompter->calls().empty());

    m_prompter->pushSaveAnswer(static_cast<SaveAnswer>(answer));
    if (leave == u"click") {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items[2]).center());
    } else if (leave == u"key") {
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Down);
    } else {
        window->close();
    }
    // Lets any queued handling finish before the checks.
    QCoreApplication::processEvents();

    // Leaving asks exactly once, whatever the answer.
    QCOMPARE(m_prompter->calls().size(), size_t(1));
    const PromptCall& asked = m_prompter->calls().front();
    QCOMPARE(asked.kind, PromptCall::Kind::SaveChanges);
    QCOMPARE(asked.title, kTip);
    QCOMPARE(asked.text, QStringLiteral("“第一章”的内容简介还没有保存，要保存吗？"));
    QCOMPARE(StoredRows(QStringLiteral("配套说明")), QStringList({stored}));
    if (leave == u"close") {
        // Closing is refused only when the answer is 取消.
        QCOMPARE(window->isVisible(), !left);
    } else {
        QCOMPARE(tree->currentItem(), left ? items[2] : items[1]);
        // When the move is refused, only the old chapter stays selected.
        QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>({tree->currentItem()}));
        QCOMPARE(window->CurrentChapterName(), tree->currentItem()->text(0));
    }
    // Staying keeps the typed text; leaving shows what the chapter left holds.
    if (!left)
        QCOMPARE(summary->toPlainText(), QStringLiteral("新简介"));
    else if (leave != u"close")
        QCOMPARE(summary->toPlainText(), QString());
}

void LessonNotesWindowTest::importResource_data()
{
    QTest::addColumn<int>("selected"); // -1: no item
    QTest::addColumn<QString>("source"); // relative to R; empty: the dialog is cancelled
    QTest::addColumn<bool>("oldFileThere");
    // An empty content means no target file, by how ReadFile reads a missing file.
    QTest::addColumn<QByteArray>("contentAfter"); // of 数学/第一章/res.txt; empty: no such file

    QTest::newRow("into a chapter") << 1 << "res.txt" << false << QByteArray("new");
    QTest::newRow("replacing silently") << 1 << "res.txt" << true << QByteArray("new");
    // Importing the listed file onto itself leaves its old content.
    QTest::newRow("a listed file onto itself") << 1 << "textbook/数学/第一章/res.txt" << true << QByteArray("old");
    // With the title item or no item selected, nothing is copied and no message is shown.
    QTest::newRow("title item") << 0 << "res.txt" << false << QByteArray();
    QTest::newRow("no item") << -1 << "res.txt" << false << QByteArray();
    QTest::newRow("cancelled") << 1 << "" << true << QByteArray("old");
}

void LessonNotesWindowTest::importResource()
{
    QFETCH(int, selected);
    QFETCH(QString, source);
    QFETCH(bool, oldFileThere);
    QFETCH(QByteArray, contentAfter);
    StoreSystem(QStringLiteral("数学"), {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1")});
    // The source file at Root()/res.txt always holds "new"; an existing target holds "old".
    WriteFile(Root() + QStringLiteral("/res.txt"), "new");
    const QString target = SystemPath(QStringLiteral("数学/第一章/res.txt"));
    if (oldFileThere)
        WriteFile(target, "old");
    const QString sourcePath = source.isEmpty() ? QString() : Root() + u'/' + source;

    const auto window = Open();
    // A null current item leaves nothing selected.
    Tree(*window)->setCurrentItem(selected < 0 ? nullptr : window->TreeItems()[static_cast<size_t>(selected)]);
    // The open-file dialog is answered through the same text queue; nothing cancels it.
    m_prompter->pushText(source.isEmpty() ? std::nullopt : std::optional(sourcePath));
    Click(*window, "按钮1");

    const PromptCall& dialog = m_prompter->calls().front();
    QCOMPARE(dialog.kind, PromptCall::Kind::OpenFile);
    // The dialog opens at Root() with a single all-files filter.
    QCOMPARE(dialog.directory, Root());
    QCOMPARE(dialog.filters, QStringList({QStringLiteral("全部文件（*.*）")}));
    QVERIFY(!m_prompter->lastMessage());
    // The import field shows the chosen path, or nothing when the dialog is cancelled.
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("编辑框_导入"))->text(), sourcePath);
    QCOMPARE(ReadFile(target), contentAfter);
    // Nothing is ever copied into the title item's own directory.
    QVERIFY(!QFileInfo::exists(SystemPath(QStringLiteral("数学/数学/res.txt"))));
    // After a copy into the chapter, its file list shows res.txt.
    if (selected == 1 && !source.isEmpty()) {
        auto* files = window->findChild<QListWidget*>(QStringLiteral("文件框1"));
        QCOMPARE(files->count(), 1);
        QCOMPARE(files->item(0)->text(), QStringLiteral("res.txt"));
    }
}

void LessonNotesWindowTest::revealListedFile_data()
{
    QTest::addColumn<bool>("vanished");
    QTest::newRow("listed file") << false;
    QTest::newRow("vanished file") << true;
}

void LessonNotesWindowTest::revealListedFile()
{
    QFETCH(bool, vanished);
    StoreSystem(QStringLiteral("数学"), {QStringLiteral("数学|-1|0"), QStringLiteral("第一章|-1|1")});
    const QString file = SystemPath(QStringLiteral("数学/第一章/课件.ppt"));
    WriteFile(file, "p");
    // The subdirectory is not listed: the list holds ordinary files only.
    QDir().mkpath(SystemPath(QStringLiteral("数学/第一章/子目录")));
    const auto window = Open();
    Tree(*window)->setCurrentItem(window->TreeItems()[1]);

    auto* files = window->findChild<QListWidget*>(QStringLiteral("文件框1"));
    QCOMPARE(files->count(), 1); // ordinary files only
    QListWidgetItem* entry = files->item(0);
    QCOMPARE(entry->text(), QStringLiteral("课件.ppt"));
    if (vanished)
        QVERIFY(QFile::remove(file));
    const QPoint centre = files->visualItemRect(entry).center();
    // A single click first, then the double click that reveals the entry.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, centre);

    if (vanished) {
        // A file removed after listing is neither revealed nor reported.
        QVERIFY(m_prompter->calls().empty());
        return;
    }
    QCOMPARE(m_prompter->calls().size(), size_t(1));
    QCOMPARE(m_prompter->calls().front().kind, PromptCall::Kind::RevealFile);
    // The reveal request carries the file's full path, and the file itself stays in place.
    QCOMPARE(m_prompter->calls().front().text, file);
    QVERIFY(QFileInfo::exists(file));
}
