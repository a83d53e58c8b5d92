/*
 * Qt Test cases for the semester dialog, each run on a fresh copy of a storage folder prepared
 * once in initTestCase. The dialog gets the test's ProgramState and a ScriptedPrompter: its
 * recorded calls show each message the dialog would have shown, and its pushed answers play the
 * user's OK or Cancel. ScriptedModalRunner runs the dialog modally and plays the queued actions
 * inside it. Results are checked on the widgets, on the 学期信息 rows of term.mdb read back through
 * StoredNames, on the semester folders under ePackDirectory and on the user state the dialog
 * changes when a semester is entered.
 */
#include "SemesterDialog.h"

#include "CopyDirectory.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "FileServices.h"
#include "ProgramState.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "SemesterRules.h"
#include "StartMemory.h"
#include "Storage.h"
#include "TestApplication.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

// The semester name most cases create; its folder is made under this same name.
const QString kName = QStringLiteral("2014-2015第一学期");
// The one message expected for any unusable input, whichever box is at fault.
const QString kIncomplete = QStringLiteral("数据填写不完整，请检查后重新添加！！！");

// Boxes are found by object name; findChild gives null when none matches, which the callers check.
QLineEdit* Box(QWidget& dialog, const QString& name)
{
    return dialog.findChild<QLineEdit*>(name);
}

QTableWidget* List(QWidget& dialog)
{
    // The semester list is found by its object name alone.
    return dialog.findChild<QTableWidget*>(QStringLiteral("超级列表框1"));
}

void SetBox(QWidget& dialog, const QString& name, const QString& text)
{
    QLineEdit* box = Box(dialog, name);
    // A failing QVERIFY2 here returns from this helper only; the test is marked failed, but the
    // caller goes on.
    QVERIFY2(box, qPrintable(name));
    // As a paste over the whole text: QTest types Latin-1 only.
    box->selectAll();
    box->insert(text);
    // The box must hold exactly the pasted text, so a box that changes or cuts what is pasted
    // fails here.
    QCOMPARE(box->text(), text);
}

// Runs a menu command as a click on it would.
void Trigger(QWidget& dialog, const QString& text)
{
    // The first action whose text equals the given one exactly is triggered; a disabled match
    // fails instead, since a click on it would do nothing.
    for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->text() == text) {
            QVERIFY(action->isEnabled());
            action->trigger();
            return;
        }
    }
    // Reached only when no action of the dialog has this text.
    QFAIL(qPrintable(QStringLiteral("no command ") + text));
}

void DoubleClickRow(QTableWidget& list, int row)
{
    // Column 1 holds the 学期名称. The single click selects the row first, so the double click lands
    // on a selected row as a person's would.
    QTableWidgetItem* item = list.item(row, 1);
    QVERIFY(item);
    const QPoint centre = list.visualItemRect(item).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
}

void CompareMessage(const PromptCall& call, PromptCall::Kind kind, const QString& title, const QString& text,
                    MessageIcon icon)
{
    // Each QCOMPARE returns from this helper at the first mismatch, so later fields of the call go
    // unchecked.
    QCOMPARE(call.kind, kind);
    QCOMPARE(call.title, title);
    QCOMPARE(call.text, text);
    QCOMPARE(call.icon, icon);
}

} // namespace

class SemesterDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsItsControls();
    void createsTheFirstSemester();
    void refusesADuplicateName();
    void aRefusedDuplicateMakesNoFolder();
    void saysWhenTheSemesterWasNotSaved();
    void refusesASemesterWhoseFolderCannotBeMade();
    void saysWhenTheSemesterListCannotBeRead();
    void refusesIncompleteInput_data();
    void refusesIncompleteInput();
    void countsWeeks_data();
    void countsWeeks();
    void keepsTheWeeksWhileADateIsNoDate();
    void entersASemesterByDoubleClick_data();
    void entersASemesterByDoubleClick();
    void doesNotEnterASemesterItCannotPrepare();
    void buttonsCreateAndEnter_data();
    void buttonsCreateAndEnter();
    void enteringWithoutASelectionSaysSo();
    void enteringDirectlyIsAChoiceOfTheWindow();
    void asksBeforeClosingInGuideMode_data();
    void asksBeforeClosingInGuideMode();
    void neverDeletes_data();
    void neverDeletes();
    void showsAbout();

private:
    // Valid only between init and cleanup.
    ProgramState& State() { return *m_state; }
    // The 学期名称 of every row of 学期信息.
    QStringList StoredNames();
    // Creates the semester through the dialog's own command.
    void Create(SemesterDialog& dialog, const QString& name);
    // Every semester folder made so far, by name; the tests use it to prove that a refused
    // semester left no folder.
    QStringList SemesterDirectories() const
    {
        return QDir(m_state->paths.ePackDirectory).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // m_template holds the storage prepared once; each test copies it into a new m_dir and builds
    // m_state over the copy, so no test sees another's semesters.
    QTemporaryDir m_template;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProgramState> m_state;
};

void SemesterDialogTest::initTestCase()
{
    // Preparing the storage hashes a password: it is done once and copied for each test.
    ProgramState state(StoragePaths::Under(m_template.path()), Settings());
    // An empty problem list means the preparation succeeded; the fixed date 2015-03-07 is handed
    // to it rather than today.
    QCOMPARE(Storage::PrepareStorage(state, QDate(2015, 3, 7)), QStringList());
}

void SemesterDialogTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The copy gives each test the prepared files, with no need to prepare them again.
    QVERIFY(CopyDirectory(m_template.path(), m_dir->path()));
    m_state = std::make_unique<ProgramState>(StoragePaths::Under(m_dir->path()), Settings());
    m_state->user.guideMode = GuideFile::ReadGuideMode(m_state->paths.setIni);
    // A freshly prepared folder must start in guide mode; the guide-mode cases and the checks
    // after entering rely on it.
    QVERIFY(m_state->user.guideMode);
}

void SemesterDialogTest::cleanup()
{
    // The state goes before the folder it points into, so the folder is removed only after nothing
    // of the state is left.
    m_state.reset();
    m_dir.reset();
}

QStringList SemesterDialogTest::StoredNames()
{
    DbConnection connection;
    DbRecordset records;
    QStringList names;
    // An open failure returns a marker instead of an empty list, so it can never pass for a table
    // with no rows.
    if (!connection.OpenDatabaseFile(State().paths.termDatabase, QString(), false))
        return {QStringLiteral("<term.mdb does not open>")};
    records.Bind(connection);
    if (records.Open(QStringLiteral("学期信息"), OpenAs::Table)) {
        // read carries MoveNext's result, so a failed move ends the loop as surely as the end of
        // the table does.
        for (bool read = true; read && !records.AtEof(); read = records.MoveNext())
            names << records.GetText(QStringLiteral("学期名称"));
    }
    return names;
}

void SemesterDialogTest::Create(SemesterDialog& dialog, const QString& name)
{
    // Only name, class and teacher are set; the dates and weeks stay as the dialog filled them.
    SetBox(dialog, QStringLiteral("编辑框_学期名称"), name);
    SetBox(dialog, QStringLiteral("编辑框_班级"), QStringLiteral("3"));
    SetBox(dialog, QStringLiteral("编辑框_班主任"), QStringLiteral("老李"));
    Trigger(dialog, QStringLiteral("新建"));
}

void SemesterDialogTest::showsItsControls()
{
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("学期信息操作界面"));
    QStringList menus;
    for (const QMenu* menu : dialog.findChildren<QMenu*>())
        menus << menu->title();
    QCOMPARE(menus, (QStringList {QStringLiteral("文件(&F)"), QStringLiteral("帮助(&H)")}));
    // Each label's buddy must be its own box, so the label leads the keyboard focus to the right
    // input.
    const struct
    {
        const char* label;
        const char* input;
    } inputs[] = {{"学期名称：", "编辑框_学期名称"}, {"班级：", "编辑框_班级"},         {"班主任：", "编辑框_班主任"},
                  {"开学日期：", "编辑框_开学日期"}, {"结束日期：", "编辑框_结束日期"}, {"学期周数：", "编辑框_周数"}};
    const auto labels = dialog.findChildren<QLabel*>();
    for (const auto& input : inputs) {
        const auto label = std::find_if(labels.begin(), labels.end(),
                                        [&](QLabel* l) { return l->text() == QString::fromUtf8(input.label); });
        QVERIFY2(label != labels.end(), input.label);
        QVERIFY2(Box(dialog, QString::fromUtf8(input.input)), input.input);
        QCOMPARE((*label)->buddy(), Box(dialog, QString::fromUtf8(input.input)));
    }
    // The school term of today, its dates written without leading zeros, its weeks counted from them.
    const SemesterRules::SchoolTerm term = SemesterRules::TermOf(QDate::currentDate());
    QCOMPARE(Box(dialog, QStringLiteral("编辑框_学期名称"))->text(), term.name);
    QCOMPARE(Box(dialog, QStringLiteral("编辑框_开学日期"))->text(), term.start.toString(QStringLiteral("yyyy-M-d")));
    QCOMPARE(Box(dialog, QStringLiteral("编辑框_结束日期"))->text(), term.end.toString(QStringLiteral("yyyy-M-d")));
    QCOMPARE(Box(dialog, QStringLiteral("编辑框_周数"))->text(),
             QString::number(SemesterRules::WeeksBetween(term.start, term.end)));
    for (const char* button : {"按钮_新建学期", "按钮_进入"})
        QVERIFY2(dialog.findChild<QPushButton*>(QString::fromUtf8(button)), button);

    const auto* tabs = dialog.findChild<QTabWidget*>();
    QVERIFY(tabs);
    QCOMPARE(tabs->tabText(0), QStringLiteral("学期详细信息"));

    QTableWidget* list = List(dialog);
    QVERIFY(list);
    QVERIFY(!list->accessibleName().isEmpty());
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    const QStringList headers = {QStringLiteral("班级"),     QStringLiteral("学期名称"), QStringLiteral("班主任"),
                                 QStringLiteral("开始日期"), QStringLiteral("结束日期"), QStringLiteral("周数")};
    // Pixel widths of the six columns, in header order.
    const int widths[] = {45, 170, 70, 100, 100, 50};
    QCOMPARE(list->columnCount(), int(headers.size()));
    for (int i = 0; i < list->columnCount(); ++i) {
        QCOMPARE(list->horizontalHeaderItem(i)->text(), headers[i]);
        QCOMPARE(list->columnWidth(i), widths[i]);
    }
}

void SemesterDialogTest::createsTheFirstSemester()
{
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    QCOMPARE(List(dialog)->rowCount(), 0);
    // The dialog offers class 1 and teacher 老王 before anything is typed.
    QCOMPARE(Box(dialog, QStringLiteral("编辑框_班级"))->text(), QStringLiteral("1"));
    QCOMPARE(Box(dialog, QStringLiteral("编辑框_班主任"))->text(), QStringLiteral("老王"));
    SetBox(dialog, QStringLiteral("编辑框_学期名称"), kName);
    // Dates typed with leading zeros and with slashes must both be accepted.
    SetBox(dialog, QStringLiteral("编辑框_开学日期"), QStringLiteral("2014-09-01"));
    SetBox(dialog, QStringLiteral("编辑框_结束日期"), QStringLiteral("2015/1/18"));

    Trigger(dialog, QStringLiteral("新建"));

    // No message at all means the semester was created without complaint.
    QCOMPARE(prompter.calls().size(), size_t(0));
    QTableWidget* list = List(dialog);
    QCOMPARE(list->rowCount(), 1);
    // The row writes both dates as yyyy-M-d whatever form was typed: 2014-09-01 shows as 2014-9-1
    // and 2015/1/18 as 2015-1-18; 20 is the week count of that span.
    const QStringList expected
        = {QStringLiteral("1"), kName, QStringLiteral("老王"), QStringLiteral("2014-9-1"), QStringLiteral("2015-1-18"),
           QStringLiteral("20")};
    for (int column = 0; column < expected.size(); ++column)
        QCOMPARE(list->item(0, column)->text(), expected[column]);
    // Class and teacher are emptied after a successful creation, ready for the next semester.
    QVERIFY(Box(dialog, QStringLiteral("编辑框_班级"))->text().isEmpty());
    QVERIFY(Box(dialog, QStringLiteral("编辑框_班主任"))->text().isEmpty());
    QCOMPARE(StoredNames(), QStringList {kName});

    // Its files are there, but only entering it makes it current or ends guide mode.
    const SemesterStore created = SemesterStore::InDirectory(State().paths.SemesterDirectory(kName));
    for (const QString& file : {created.database, created.timetableDatabase, created.permissionDatabase})
        QVERIFY2(QFile::exists(file), qPrintable(file));
    QVERIFY(State().user.semester.IsEmpty());
    QVERIFY(State().user.guideMode);
    QVERIFY(dialog.enteredSemester().isEmpty());
}

void SemesterDialogTest::refusesADuplicateName()
{
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    Create(dialog, kName);
    QCOMPARE(prompter.calls().size(), size_t(0));
    QCOMPARE(List(dialog)->rowCount(), 1);

    Create(dialog, kName);

    // The duplicate costs exactly one warning and no second row, in the list or in term.mdb.
    QCOMPARE(prompter.calls().size(), size_t(1));
    CompareMessage(
        prompter.calls().front(), PromptCall::Kind::Message, QStringLiteral("系统提示"),
        QStringLiteral("违规操作！在学期名称不重复的情况下，只允许添加一个班级&一个班主任的相关信息！！！\r\n"
                       "\r\n"
                       "但是，我们在后续添加学生信息的时候，可以添加多个班级的学生信息（即1人带多个班级）！\r\n"
                       "\r\n"
                       "如果想让其他人也可以使用的话，稍微修改下学期名称，保证不重复即可！^_^"),
        MessageIcon::Warning);
    QCOMPARE(List(dialog)->rowCount(), 1);
    QCOMPARE(StoredNames(), QStringList {kName});
    // Class and teacher are emptied even though the semester was refused.
    QVERIFY(Box(dialog, QStringLiteral("编辑框_班级"))->text().isEmpty());
    QVERIFY(Box(dialog, QStringLiteral("编辑框_班主任"))->text().isEmpty());
}

void SemesterDialogTest::aRefusedDuplicateMakesNoFolder()
{
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    Create(dialog, kName);
    // The row stays in term.mdb while its folder is gone (moved away by hand): the refusal of the
    // same name again must not make the folder anew.
    const QString folder = State().paths.SemesterDirectory(kName);
    QVERIFY(QDir(folder).removeRecursively());

    Create(dialog, kName);

    QCOMPARE(prompter.calls().size(), size_t(1));
    QCOMPARE(prompter.calls().front().title, QStringLiteral("系统提示"));
    // The refusal comes before any folder is made, so the removed folder stays gone.
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(StoredNames(), QStringList {kName});
}

void SemesterDialogTest::saysWhenTheSemesterWasNotSaved()
{
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    DbConnection holder; // another holder of term.mdb: the new row cannot be written
    QVERIFY(holder.OpenDatabaseFile(State().paths.termDatabase, QString(), false));

    Create(dialog, kName);

    QCOMPARE(prompter.calls().size(), size_t(1));
    QCOMPARE(prompter.calls().front().title, QStringLiteral("出错啦"));
    QVERIFY(prompter.calls().front().text.startsWith(QStringLiteral("学期没有保存。")));
    QCOMPARE(prompter.calls().front().icon, MessageIcon::Warning);
    QCOMPARE(Box(dialog, QStringLiteral("编辑框_班主任"))->text(), QStringLiteral("老李")); // kept as typed
    // Once the holder lets go, term.mdb shows that the failed write left no row behind.
    holder.Close();
    QCOMPARE(StoredNames(), QStringList());
}

void SemesterDialogTest::refusesASemesterWhoseFolderCannotBeMade()
{
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    // 100 characters of three bytes each: longer than a file name may be.
    const QString name(100, QChar(0x5B66));

    Create(dialog, name);

    QCOMPARE(prompter.calls().size(), size_t(1));
    QCOMPARE(prompter.calls().front().title, QStringLiteral("出错啦"));
    QCOMPARE(prompter.calls().front().icon, MessageIcon::Warning);
    const QString text = prompter.calls().front().text;
    // The message opens with the failed save, then the folder problem, then the system's own
    // reason.
    QVERIFY2(text.startsWith(QStringLiteral("学期没有保存。\n学期的文件夹或文件无法建立：\n无法建立目录")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("超过了文件系统允许的长度")), qPrintable(text));
    QCOMPARE(StoredNames(), QStringList());
    // Neither a catalog row nor a folder remains of the failed semester.
    QCOMPARE(SemesterDirectories(), QStringList());
    QCOMPARE(Box(dialog, QStringLiteral("编辑框_学期名称"))->text(), name); // kept as typed
}

void SemesterDialogTest::saysWhenTheSemesterListCannotBeRead()
{
    {
        QFile file(State().paths.termDatabase);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray(4096, 'x')), qint64(4096));
    }
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);

    // The failure is reported while the dialog is being built, before any command.
    QCOMPARE(prompter.calls().size(), size_t(1));
    QCOMPARE(prompter.calls().front().title, QStringLiteral("出错啦"));
    QVERIFY2(prompter.calls().front().text.startsWith(QStringLiteral("学期列表没有读出：")),
             qPrintable(prompter.calls().front().text));
    dialog.show();
    // A picture of the dialog in this state is saved for a look by hand; nothing checks it.
    dialog.grab().save(QStringLiteral("/tmp/i18-semester-list-unreadable.png"));

    // Nothing is made for a new semester while the catalog cannot tell whether the name is taken.
    Create(dialog, kName);
    // The second prompt refuses the new semester, and no folder appears.
    QCOMPARE(prompter.calls().size(), size_t(2));
    QVERIFY2(prompter.calls().back().text.startsWith(QStringLiteral("学期没有保存。")),
             qPrintable(prompter.calls().back().text));
    QCOMPARE(SemesterDirectories(), QStringList());
}

void SemesterDialogTest::refusesIncompleteInput_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");

    const QString name = QStringLiteral("编辑框_学期名称");
    // Names the dialog must refuse: empty or blank, . and .., and any name holding one of these
    // characters.
    const QStringList unusable
        = {"", "  ", ".", "..", "a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a|b", "a[b", "a]b"};
    // Each unusable name becomes a row whose tag shows the text itself.
    for (const QString& text : unusable)
        QTest::addRow("name \"%s\"", qPrintable(text)) << name << text;
    // Each remaining row spoils one box and leaves the others as the dialog filled them.
    QTest::newRow("no class") << "编辑框_班级"
                              << "";
    QTest::newRow("class in words") << "编辑框_班级"
                                    << "一";
    QTest::newRow("class with a fraction") << "编辑框_班级"
                                           << "1.5";
    QTest::newRow("no teacher") << "编辑框_班主任"
                                << "";
    QTest::newRow("start no date") << "编辑框_开学日期"
                                   << "明天";
    // Dates that look like dates but are not: month 13, 30 February, a date without its day.
    QTest::newRow("start in month 13") << "编辑框_开学日期"
                                       << "2014-13-1";
    QTest::newRow("start empty") << "编辑框_开学日期"
                                 << "";
    QTest::newRow("end no date") << "编辑框_结束日期"
                                 << "2015-2-30";
    QTest::newRow("end half typed") << "编辑框_结束日期"
                                    << "2015-1";
    QTest::newRow("weeks empty") << "编辑框_周数"
                                 << "";
    QTest::newRow("weeks in words") << "编辑框_周数"
                                    << "二十";
}

void SemesterDialogTest::refusesIncompleteInput()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    // Only the box under test is changed, so the refusal can only be due to it.
    SetBox(dialog, box, text);

    Trigger(dialog, QStringLiteral("新建"));

    QCOMPARE(prompter.calls().size(), size_t(1));
    CompareMessage(prompter.calls().front(), PromptCall::Kind::Message, QStringLiteral("系统信息"), kIncomplete,
                   MessageIcon::Warning);
    // Nothing is shown, stored or made for refused input.
    QCOMPARE(List(dialog)->rowCount(), 0);
    QCOMPARE(StoredNames(), QStringList());
    QCOMPARE(SemesterDirectories(), QStringList());
    // The faulty text stays in its box for the user to correct.
    QCOMPARE(Box(dialog, box)->text(), text);
}

void SemesterDialogTest::countsWeeks_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("weeks");
    // The rows fit a count of Sundays after the start up to the end. Saturday 2015-3-7 to Sunday
    // 2015-3-8 is 1 although only a day apart, while Sunday 2015-3-8 to Saturday 2015-3-14 is 0.
    // 2014-9-1 to Sunday 2015-1-18 takes in 20 Sundays, and reversed dates give −20.
    QTest::newRow("same day") << "2015-3-7"
                              << "2015-3-7"
                              << "0";
    QTest::newRow("Saturday to Sunday") << "2015-3-7"
                                        << "2015-3-8"
                                        << "1";
    QTest::newRow("Sunday to Saturday") << "2015-3-8"
                                        << "2015-3-14"
                                        << "0";
    QTest::newRow("a school term") << "2014-9-1"
                                   << "2015-1-18"
                                   << "20";
    QTest::newRow("end before start") << "2015-1-18"
                                      << "2014-9-1"
                                      << "-20";
    QTest::newRow("leading zeros and slashes") << "2014/09/01"
                                               << "2014/09/07"
                                               << "1";
}

void SemesterDialogTest::countsWeeks()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, weeks);
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    SetBox(dialog, QStringLiteral("编辑框_开学日期"), start);
    SetBox(dialog, QStringLiteral("编辑框_结束日期"), end);
    // The weeks box follows the dates as they are typed, with no command run.
    QCOMPARE(Box(dialog, QStringLiteral("编辑框_周数"))->text(), weeks);
}

void SemesterDialogTest::keepsTheWeeksWhileADateIsNoDate()
{
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    SetBox(dialog, QStringLiteral("编辑框_开学日期"), QStringLiteral("2014-9-1"));
    SetBox(dialog, QStringLiteral("编辑框_结束日期"), QStringLiteral("2015-1-18"));
    // Retyping the end date passes through texts that are no dates yet.
    SetBox(dialog, QStringLiteral("编辑框_结束日期"), QStringLiteral("2015-"));
    // The half-typed end date leaves the last count, 20, in place.
    QCOMPARE(Box(dialog, QStringLiteral("编辑框_周数"))->text(), QStringLiteral("20"));
    // keyClicks types Latin-1 only, which digits and the dash are; 2015-1-25 is one Sunday past
    // 2015-1-18, so 20 becomes 21.
    QTest::keyClicks(Box(dialog, QStringLiteral("编辑框_结束日期")), QStringLiteral("1-25"));
    QCOMPARE(Box(dialog, QStringLiteral("编辑框_周数"))->text(), QStringLiteral("21"));
}

void SemesterDialogTest::entersASemesterByDoubleClick_data()
{
    QTest::addColumn<bool>("removeDirectory");
    QTest::newRow("as created") << false;
    QTest::newRow("directory removed") << true;
}

// The first dialog is destroyed before the second opens, so the second must read both semesters
// from storage.
void SemesterDialogTest::entersASemesterByDoubleClick()
{
    QFETCH(bool, removeDirectory);
    const QString name = QStringLiteral("2015春季");
    {
        ScriptedPrompter prompter;
        SemesterDialog dialog(State(), prompter);
        Create(dialog, kName);
        Create(dialog, name);
        QCOMPARE(prompter.calls().size(), size_t(0));
    }
    const QString directory = State().paths.SemesterDirectory(name);
    // With the folder removed, entering must make the semester's folder and databases anew.
    if (removeDirectory)
        QVERIFY(QDir(directory).removeRecursively());

    ScriptedPrompter prompter;
    ScriptedModalRunner runner;
    SemesterDialog dialog(State(), prompter);
    QTableWidget* list = List(dialog);
    QCOMPARE(list->rowCount(), 2);
    // Which row holds the name is read from the list instead of being assumed.
    const int row = list->item(0, 1)->text() == name ? 0 : 1;
    // The action is played once the dialog is running modally.
    runner.push([&](QDialog&) { DoubleClickRow(*list, row); });

    QCOMPARE(runner.Run(dialog), int(QDialog::Accepted));

    QCOMPARE(prompter.calls().size(), size_t(0));
    QCOMPARE(dialog.enteredSemester(), name);
    QVERIFY(!dialog.quitRequested());
    // Entering ends guide mode and makes the semester current.
    QVERIFY(!State().user.guideMode);
    const SemesterStore& current = State().user.semester;
    QCOMPARE(current.directory, directory);
    QVERIFY(FileServices::IsDirectory(current.classMeetingDirectory));
    const struct
    {
        QString path;
        int tables;
    } files[] = {{current.database, 12}, {current.timetableDatabase, 3}, {current.permissionDatabase, 1}};
    for (const auto& file : files) {
        QVERIFY2(file.path.startsWith(directory + u'/'), qPrintable(file.path));
        QStringList tables;
        QVERIFY2(FileServices::ListTables(file.path, QString(), false, tables), qPrintable(file.path));
        QCOMPARE(tables.size(), file.tables);
    }
}

void SemesterDialogTest::doesNotEnterASemesterItCannotPrepare()
{
    {
        ScriptedPrompter prompter;
        SemesterDialog dialog(State(), prompter);
        Create(dialog, kName);
    }
    // Another program holds the semester's permission file: no group's rights can be given there.
    DbConnection holder;
    QVERIFY(holder.OpenDatabaseFile(
        SemesterStore::InDirectory(State().paths.SemesterDirectory(kName)).permissionDatabase, QString(), false));

    ScriptedPrompter prompter;
    ScriptedModalRunner runner;
    SemesterDialog dialog(State(), prompter);
    runner.push([&](QDialog&) { DoubleClickRow(*List(dialog), 0); });
    // The refused semester leaves the dialog open until it is rejected, with one message only.
    QCOMPARE(runner.Run(dialog), int(QDialog::Rejected));

    QCOMPARE(prompter.calls().size(), size_t(1));
    const PromptCall& call = prompter.calls().front();
    QCOMPARE(call.title, QStringLiteral("出错啦"));
    QCOMPARE(call.icon, MessageIcon::Warning);
    // The message names the semester and passes on the reason that the file is in use.
    QVERIFY2(call.text.startsWith(QStringLiteral("没有进入学期“%1”：\n").arg(kName)), qPrintable(call.text));
    QVERIFY2(call.text.contains(QStringLiteral("正在使用中")), qPrintable(call.text));
    // Nothing of the failed entry remains: no entered name, no current semester, guide mode still
    // on.
    QCOMPARE(dialog.enteredSemester(), QString());
    QVERIFY(State().user.semester.IsEmpty());
    QVERIFY(State().user.guideMode);
}

void SemesterDialogTest::buttonsCreateAndEnter_data()
{
    QTest::addColumn<QString>("how");
    // With no click, the dialog's own offer is entered, which the rows expect to be the newest
    // semester.
    QTest::addColumn<int>("clickedRow"); // the row clicked before; -1 leaves the offered one
    QTest::addColumn<QString>("entered");
    QTest::newRow("Enter on the newest, offered") << "Enter" << -1 << "2015春季";
    QTest::newRow("Enter on a clicked row") << "Enter" << 0 << "2014-2015第一学期";
    QTest::newRow("进入 on the newest, offered") << "进入" << -1 << "2015春季";
    QTest::newRow("进入 on a clicked row") << "进入" << 0 << "2014-2015第一学期";
}

void SemesterDialogTest::buttonsCreateAndEnter()
{
    QFETCH(QString, how);
    QFETCH(int, clickedRow);
    QFETCH(QString, entered);
    // Created by the visible button; Enter in a box being filled in enters nothing.
    {
        ScriptedPrompter prompter;
        SemesterDialog dialog(State(), prompter);
        for (const QString& name : {kName, QStringLiteral("2015春季")}) {
            SetBox(dialog, QStringLiteral("编辑框_学期名称"), name);
            SetBox(dialog, QStringLiteral("编辑框_班级"), QStringLiteral("3"));
            SetBox(dialog, QStringLiteral("编辑框_班主任"), QStringLiteral("老李"));
            // Return in the teacher box must neither create nor enter; the button click that
            // follows creates.
            QTest::keyClick(Box(dialog, QStringLiteral("编辑框_班主任")), Qt::Key_Return);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_新建学期")), Qt::LeftButton);
        }
        // Two semesters and no message prove that each click created exactly one.
        QCOMPARE(prompter.calls().size(), size_t(0));
        QCOMPARE(List(dialog)->rowCount(), 2);
        QVERIFY(dialog.enteredSemester().isEmpty());
    }

    ScriptedPrompter prompter;
    ScriptedModalRunner runner;
    SemesterDialog dialog(State(), prompter);
    runner.push([&](QDialog&) {
        QTableWidget* list = List(dialog);
        // The click on the name cell selects the row before Return or the button enters it.
        if (clickedRow >= 0)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(clickedRow, 1)).center());
        if (how == u"Enter")
            QTest::keyClick(list, Qt::Key_Return);
        else
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_进入")), Qt::LeftButton);
    });
    // The picture is taken only when the variable names a directory; a failed save fails the test.
    if (const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR"); !directory.isEmpty()) {
        dialog.show();
        QVERIFY(dialog.grab().save(directory + QStringLiteral("/semester-dialog.png")));
    }
    QCOMPARE(runner.Run(dialog), int(QDialog::Accepted));
    QCOMPARE(prompter.calls().size(), size_t(0));
    QCOMPARE(dialog.enteredSemester(), entered);
    // The current semester's directory is that of the entered name.
    QCOMPARE(State().user.semester.directory, State().paths.SemesterDirectory(entered));
}

void SemesterDialogTest::enteringWithoutASelectionSaysSo()
{
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    dialog.show();
    // With nothing in the list, 进入 has no selection to enter.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("按钮_进入")), Qt::LeftButton);
    QCOMPARE(prompter.calls().size(), size_t(1));
    CompareMessage(prompter.calls().front(), PromptCall::Kind::Message, QStringLiteral("系统提示"),
                   QStringLiteral("请先在列表中选中要进入的学期！"), MessageIcon::Warning);
    // The warning leaves the dialog open and no semester current.
    QVERIFY(dialog.isVisible());
    QVERIFY(State().user.semester.IsEmpty());
}

void SemesterDialogTest::enteringDirectlyIsAChoiceOfTheWindow()
{
    // StartMemory reads settings.ini, so it shows what the dialog has written there.
    const StartMemory memory(State().paths.settingsIni);
    // Order matters: the first pass expects the box ticked and unticks it, and the second dialog
    // must then read the stored choice as unticked.
    for (const bool checkedBefore : {true, false}) {
        ScriptedPrompter prompter;
        SemesterDialog dialog(State(), prompter);
        dialog.show();
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("选择框_直接进入"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("登录后直接进入上次的学期"));
        QCOMPARE(box->isChecked(), checkedBefore);
        // The click lands at the box's left edge, where its indicator is drawn.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        // Each click is written at once, without closing the dialog.
        QCOMPARE(memory.EntersLastSemester(), !checkedBefore);
    }
}

void SemesterDialogTest::asksBeforeClosingInGuideMode_data()
{
    QTest::addColumn<bool>("guideMode");
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");

    // Only guide mode asks; closing happens unless the question is cancelled, and quitting is
    // requested only when guide mode closes.
    QTest::newRow("guide mode, confirmed") << true << false << true << true << true;
    QTest::newRow("guide mode, cancelled") << true << false << false << true << false;
    QTest::newRow("guide mode, Esc confirmed") << true << true << true << true << true;
    QTest::newRow("guide mode, Esc cancelled") << true << true << false << true << false;
    QTest::newRow("no guide mode") << false << false << false << false << true;
    QTest::newRow("no guide mode, Esc") << false << true << false << false << true;
}

void SemesterDialogTest::asksBeforeClosingInGuideMode()
{
    QFETCH(bool, guideMode);
    QFETCH(bool, byEscape);
    QFETCH(bool, confirm);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    // Guide mode is set directly, in place of what init read.
    State().user.guideMode = guideMode;
    ScriptedPrompter prompter;
    // The answer is pushed before the dialog exists, since the question comes during the close.
    if (asked)
        confirm ? prompter.pushOk() : prompter.pushCancel();
    SemesterDialog dialog(State(), prompter);
    dialog.show();

    // Escape and close() must both go through the same question.
    if (byEscape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();

    QCOMPARE(prompter.calls().size(), size_t(asked ? 1 : 0));
    if (asked) {
        CompareMessage(prompter.calls().front(), PromptCall::Kind::OkCancel, QStringLiteral("系统提示"),
                       QStringLiteral("您还没有完成学期信息相关操作，是否确定要退出吗？！\r\n\r\n"
                                      "流程：完善信息后，新建学期信息，双击新建的学期进入系统！"),
                       MessageIcon::None);
    }
    QCOMPARE(dialog.isVisible(), !closed);
    QCOMPARE(dialog.quitRequested(), guideMode && closed);
    QVERIFY(dialog.enteredSemester().isEmpty());
    // Closing, confirmed or not, leaves guide mode as it was.
    QCOMPARE(State().user.guideMode, guideMode);
}

void SemesterDialogTest::neverDeletes_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void SemesterDialogTest::neverDeletes()
{
    QFETCH(bool, confirm);
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    Create(dialog, kName);
    // A row is selected so the command has a semester to act on.
    List(dialog)->selectRow(0);
    confirm ? prompter.pushOk() : prompter.pushCancel();

    Trigger(dialog, QStringLiteral("删除"));

    // Cancel ends after the question; OK brings the refusal as a second message.
    QCOMPARE(prompter.calls().size(), size_t(confirm ? 2 : 1));
    CompareMessage(prompter.calls()[0], PromptCall::Kind::OkCancel, QStringLiteral("系统提示"),
                   QStringLiteral("请确认是否删除学期，该操作不可逆，将会删除所有与之有关的文件资料！！！"),
                   MessageIcon::None);
    if (confirm) {
        CompareMessage(prompter.calls()[1], PromptCall::Kind::Message, QStringLiteral("系统提示"),
                       QStringLiteral("权限不够，没事别瞎倒腾！"), MessageIcon::Warning);
    }
    // Either way the semester survives in the list, in term.mdb, as a folder and as its database.
    QCOMPARE(List(dialog)->rowCount(), 1);
    QCOMPARE(StoredNames(), QStringList {kName});
    QCOMPARE(SemesterDirectories(), QStringList {kName});
    QVERIFY(QFile::exists(SemesterStore::InDirectory(State().paths.SemesterDirectory(kName)).database));
}

void SemesterDialogTest::showsAbout()
{
    ScriptedPrompter prompter;
    SemesterDialog dialog(State(), prompter);
    // 关于 answers with one fixed message and nothing else.
    Trigger(dialog, QStringLiteral("关于"));
    QCOMPARE(prompter.calls().size(), size_t(1));
    CompareMessage(prompter.calls().front(), PromptCall::Kind::Message, QStringLiteral("系统提示"),
                   QStringLiteral("-_-# 代码太多，敲代码太累啊！各位客官，耐心等等吧···"), MessageIcon::Warning);
}

LUMORA_TEST_MAIN(SemesterDialogTest)
#include "SemesterDialogTest.moc"
