/*
 * Drives StudentForm, the dialog that adds a row to the 学生信息 table or rewrites one, through its
 * named widgets as a user would. It then checks two things: the prompts the form raised and the
 * rows it left in the semester database. Each test gets a semester started from the copy prepared
 * once in initTestCase, a fresh ScriptedPrompter that records every prompt call, and a form built
 * by Open. Helpers find inputs by object name, type into them and click the confirm button 按钮3.
 * Rows are read and written over a separate DbConnection, so stored data is checked apart from the
 * form, as 14-string lists in grid order.
 */
#include "StudentForm.h"

#include "DateText.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "ProgramState.h"
#include "ScriptedPrompter.h"
#include "SemesterFixture.h"
#include "TestApplication.h"
#include "TypeText.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <algorithm>
#include <memory>

namespace {

// Mode strings passed to the StudentForm constructor. The tests expect add mode to start from
// defaults with 编辑框3 enabled, and modify mode to fill from a row with 编辑框3 disabled.
const QString kAdd = QStringLiteral("新增");
const QString kModify = QStringLiteral("修改");

// A 学生信息 row as the grid shows it: table order, dates as 2015-3-7.
QStringList GridRow(int classNumber, const QString& name, int number)
{
    // Cells by index: 0 class, 1 name, 2 number, 3 sex, 4 birth date, 5 曾用姓名, 6 nation, 7 type, 8
    // boarding, 9 post, 10 hobby, 11 politics, 12 contact, 13 address. Insert and Stored rely on 0
    // and 2 being integers and 4 being a date.
    return {QString::number(classNumber),  name,
            QString::number(number),       QStringLiteral("女"),
            QStringLiteral("2014-6-30"),   QStringLiteral("小名"),
            QStringLiteral("非汉族"),      QStringLiteral("借读生"),
            QStringLiteral("不住校"),      QStringLiteral("班长"),
            QStringLiteral("绘画"),        QStringLiteral("群众"),
            QStringLiteral("13800000000"), QStringLiteral("北京路1号")};
}

} // namespace

// Fields are declared so that m_form is destroyed first, and cleanup resets it before the semester
// stops, so no form outlives the state and prompter it was built from.
class StudentFormTest : public QObject
{
    Q_OBJECT

private slots:
    // The semester is prepared once and copied for each test: preparing storage hashes a password.
    void initTestCase()
    {
        // Prepare fills failures with its reasons. A failure here fails initTestCase, and QtTest
        // then runs none of the test functions.
        QStringList failures;
        QVERIFY2(m_semester.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        // A null state fails this test in init, before Open could dereference it.
        m_state = m_semester.Start();
        QVERIFY(m_state);
        // A new prompter per test makes calls() start empty, which the exact counts of one in the
        // checks depend on.
        m_prompter = std::make_unique<ScriptedPrompter>();
    }

    void cleanup()
    {
        // Destroy the form before Stop, since the form was built from *m_state and *m_prompter.
        m_form.reset();
        m_semester.Stop();
    }

    // Label texts must match exactly, including the padding spaces and full-width colon. The seven
    // rows marked true must sit left of the form's midline, the other seven right of it.
    void labelsNameTheirInputsInTwoColumns_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("leftColumn");
        QTest::newRow("班级") << "班    级："
                              << "编辑框1" << true;
        QTest::newRow("姓名") << "姓    名："
                              << "编辑框2" << true;
        QTest::newRow("学号") << "学    号："
                              << "编辑框3" << true;
        QTest::newRow("性别") << "性    别："
                              << "组合框1" << true;
        QTest::newRow("出生日期") << "出生日期："
                                  << "编辑框9" << true;
        QTest::newRow("曾用姓名") << "曾用姓名："
                                  << "编辑框4" << true;
        QTest::newRow("民族") << "民    族："
                              << "组合框2" << true;
        QTest::newRow("学生类型") << "学生类型："
                                  << "组合框3" << false;
        QTest::newRow("是否住校") << "是否住校："
                                  << "组合框4" << false;
        QTest::newRow("所任职务") << "所任职务："
                                  << "编辑框5" << false;
        QTest::newRow("特长爱好") << "特长爱好："
                                  << "编辑框6" << false;
        QTest::newRow("政治面貌") << "政治面貌："
                                  << "组合框5" << false;
        QTest::newRow("家庭地址") << "家庭地址："
                                  << "编辑框7" << false;
        QTest::newRow("联系方式") << "联系方式："
                                  << "编辑框8" << false;
    }

    void labelsNameTheirInputsInTwoColumns()
    {
        QFETCH(QString, label);
        QFETCH(QString, input);
        QFETCH(bool, leftColumn);
        Open(kAdd);
        QLabel* found = nullptr;
        // Keeps the last label whose text matches; a label with any other spacing is never found
        // and the QVERIFY below fails.
        for (QLabel* candidate : m_form->findChildren<QLabel*>())
            if (candidate->text() == label)
                found = candidate;
        QVERIFY(found);
        QWidget* widget = m_form->findChild<QWidget*>(input);
        QVERIFY(widget);
        QCOMPARE(found->buddy(), widget);
        // 176 x 20 at least, and as high as a line of the font with the frame around it.
        QVERIFY(widget->width() >= 176);
        // With a size hint of 22 the box must be 22 high; with a hint of 18 it must still be 20.
        QCOMPARE(widget->height(), std::max(20, widget->sizeHint().height()));
        const int middle = m_form->width() / 2;
        // The box's top-left corner, in form coordinates, decides the column: on a form 600 wide,
        // x 150 is left and x 320 is right of 300.
        QCOMPARE(widget->mapTo(m_form.get(), QPoint(0, 0)).x() < middle, leftColumn);
    }

    // Add mode: every text box is empty except the 2015-1-1 date, 学号 is editable, each choice
    // shows its default, and 组合框5 offers three items.
    void addModeOpensWithItsDefaults()
    {
        Open(kAdd);
        QCOMPARE(m_form->windowTitle(), QStringLiteral("学生信息操作界面"));
        auto* tabs = m_form->findChild<QTabWidget*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("资料操作区"));
        auto* confirm = m_form->findChild<QPushButton*>(QStringLiteral("按钮3"));
        QVERIFY(confirm);
        QCOMPARE(confirm->text(), QStringLiteral("确  认  操  作"));
        for (const char* name :
             {"编辑框1", "编辑框2", "编辑框3", "编辑框4", "编辑框5", "编辑框6", "编辑框7", "编辑框8"})
            QCOMPARE(Box(QString::fromUtf8(name))->text(), QString());
        QCOMPARE(Box(QStringLiteral("编辑框9"))->text(), QStringLiteral("2015-1-1"));
        QVERIFY(Box(QStringLiteral("编辑框3"))->isEnabled());
        QCOMPARE(Choices(), (QStringList {"男", "汉族", "本地生", "住校", "团员"}));
        QCOMPARE(Choice(QStringLiteral("组合框5"))->count(), 3);
    }

    // Add mode stores all 14 columns. Unchosen choices keep 汉族, 本地生 and 住校, and the empty 曾用姓名
    // comes back as 无. The apostrophes in 古丽'娜 and O'Brien路1号 must come back unchanged.
    void addStoresEveryColumnAsTyped()
    {
        Open(kAdd);
        QSignalSpy changed(m_form.get(), &StudentForm::recordsChanged);
        Type(QStringLiteral("编辑框1"), QStringLiteral("3"));
        Type(QStringLiteral("编辑框2"), QStringLiteral("古丽'娜"));
        Type(QStringLiteral("编辑框3"), QStringLiteral("12"));
        // Cleared first because the date box opens holding 2015-1-1.
        Box(QStringLiteral("编辑框9"))->clear();
        Type(QStringLiteral("编辑框9"), QStringLiteral("2014-6-30"));
        Type(QStringLiteral("编辑框5"), QStringLiteral("班长"));
        Type(QStringLiteral("编辑框6"), QStringLiteral("绘画"));
        Type(QStringLiteral("编辑框8"), QStringLiteral("13800000000"));
        Type(QStringLiteral("编辑框7"), QStringLiteral("O'Brien路1号"));
        // Index 1 of 组合框1 is 女 and index 2 of 组合框5 is 群众, as the expected row shows.
        Choice(QStringLiteral("组合框1"))->setCurrentIndex(1);
        Choice(QStringLiteral("组合框5"))->setCurrentIndex(2);
        // 曾用姓名 left empty
        Confirm();
        QCOMPARE(Stored(),
                 (QList<QStringList> {{"3", "古丽'娜", "12", "女", "2014-6-30", "无", "汉族", "本地生", "住校", "班长",
                                       "绘画", "群众", "13800000000", "O'Brien路1号"}}));
        ExpectSuccess(changed);
    }

    // Columns: the grid cell to overwrite, the text put there, the choice that shows that cell,
    // and the text it must show. 男 with a trailing blank must be shown as typed, not matched to 男.
    void modifyModeChoosesTwoItemChoices_data()
    {
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("shown");
        QTest::newRow("男") << 3 << "男"
                            << "组合框1"
                            << "男";
        QTest::newRow("女") << 3 << "女"
                            << "组合框1"
                            << "女";
        // A value outside the items is kept, as an item of its own: confirming stores it unchanged.
        QTest::newRow("empty sex") << 3 << ""
                                   << "组合框1"
                                   << "";
        QTest::newRow("男 with a blank") << 3 << "男 "
                                         << "组合框1"
                                         << "男 ";
        QTest::newRow("汉族") << 6 << "汉族"
                              << "组合框2"
                              << "汉族";
        QTest::newRow("other nation") << 6 << "回族"
                                      << "组合框2"
                                      << "回族";
        QTest::newRow("本地生") << 7 << "本地生"
                                << "组合框3"
                                << "本地生";
        QTest::newRow("other type") << 7 << ""
                                    << "组合框3"
                                    << "";
        QTest::newRow("住校") << 8 << "住校"
                              << "组合框4"
                              << "住校";
        QTest::newRow("other boarding") << 8 << "走读"
                                        << "组合框4"
                                        << "走读";
        QTest::newRow("党员") << 11 << "党员"
                              << "组合框5"
                              << "党员";
        QTest::newRow("群众") << 11 << "群众"
                              << "组合框5"
                              << "群众";
        QTest::newRow("other politics") << 11 << "少先队员"
                                        << "组合框5"
                                        << "少先队员";
        QTest::newRow("empty politics") << 11 << ""
                                        << "组合框5"
                                        << "";
    }

    void modifyModeChoosesTwoItemChoices()
    {
        QFETCH(int, cell);
        QFETCH(QString, text);
        QFETCH(QString, choice);
        QFETCH(QString, shown);
        // Every choice cell starts at an ordinary value so that only the cell under test differs
        // from row to row.
        QStringList row = GridRow(1, QStringLiteral("王五"), 12);
        row[3] = QStringLiteral("男");
        row[6] = QStringLiteral("汉族");
        row[7] = QStringLiteral("本地生");
        row[8] = QStringLiteral("住校");
        row[11] = QStringLiteral("团员");
        row[cell] = text;
        Open(kModify, row);
        QCOMPARE(Choice(choice)->currentText(), shown);
    }

    // The 回族 round trip: a student opened and confirmed unchanged keeps every stored value,
    // also those no choice lists, and the choices still offer their own items besides.
    void storedValuesOutsideTheChoicesSurviveAConfirm()
    {
        QStringList row = GridRow(1, QStringLiteral("王子涵"), 12);
        row[3] = QStringLiteral("男");
        row[6] = QStringLiteral("回族");
        row[7] = QStringLiteral("走读生");
        row[8] = QStringLiteral("否");
        row[11] = QStringLiteral("少先队员");
        // The row is stored first, because confirming in modify mode rewrites an existing row.
        Insert(row);
        Open(kModify, row);
        QCOMPARE(Choices(), (QStringList {"男", "回族", "走读生", "否", "少先队员"}));
        // The stored 回族 adds one item to the choice, making three items, with 非汉族 still the
        // second.
        QCOMPARE(Choice(QStringLiteral("组合框2"))->count(), 3);
        QCOMPARE(Choice(QStringLiteral("组合框2"))->itemText(1), QStringLiteral("非汉族"));
        QSignalSpy changed(m_form.get(), &StudentForm::recordsChanged);
        Confirm();
        // Exactly this one row remains: the confirm rewrote the row in place with every value
        // unchanged and added none.
        QCOMPARE(Stored(), QList<QStringList> {row});
        ExpectSuccess(changed);
    }

    // 学号 names one student of the semester: a second student with a taken number is refused,
    // naming the number and who has it, and the form keeps what was typed.
    void addRefusesATakenNumber()
    {
        // The refusal names 12, class 1 and 王五 from this existing row, although the new student is
        // typed into class 2.
        Insert(GridRow(1, QStringLiteral("王五"), 12));
        Open(kAdd);
        QSignalSpy changed(m_form.get(), &StudentForm::recordsChanged);
        Type(QStringLiteral("编辑框1"), QStringLiteral("2"));
        Type(QStringLiteral("编辑框2"), QStringLiteral("赵六"));
        Type(QStringLiteral("编辑框3"), QStringLiteral("12"));
        Choice(QStringLiteral("组合框1"))->setCurrentIndex(1);
        Confirm();
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        const PromptCall shown = m_prompter->calls().at(0);
        QCOMPARE(shown.title, QStringLiteral("出错啦"));
        QCOMPARE(shown.icon, MessageIcon::Warning);
        // The message repeats the number, the holder's class and the holder's name.
        QCOMPARE(shown.text, QStringLiteral("学号 12 已经登记给了 1 班的王五，同一学期里学号不能重复，没有添加。"));
        QCOMPARE(Stored(), QList<QStringList> {GridRow(1, QStringLiteral("王五"), 12)});
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_form->isVisible());
        QCOMPARE(Box(QStringLiteral("编辑框2"))->text(), QStringLiteral("赵六"));
        // Index 1 typed above must still be chosen after the refusal.
        QCOMPARE(Choice(QStringLiteral("组合框1"))->currentText(), QStringLiteral("女"));

        // Another number goes in.
        m_prompter->clear();
        Box(QStringLiteral("编辑框3"))->clear();
        Type(QStringLiteral("编辑框3"), QStringLiteral("13"));
        Confirm();
        QCOMPARE(Stored().size(), 2);
        ExpectSuccess(changed);
    }

    // Modify mode rewrites every row whose number is 12, across classes. Both 王五 and 张三 become the
    // edited student, class 1 included, while 李四 with number 3 is untouched and row order is kept.
    void modifyRewritesEveryRowWithTheNumber()
    {
        Insert(GridRow(1, QStringLiteral("王五"), 12));
        Insert(GridRow(2, QStringLiteral("张三"), 12));
        Insert(GridRow(1, QStringLiteral("李四"), 3));
        Open(kModify, GridRow(1, QStringLiteral("王五"), 12));
        QSignalSpy changed(m_form.get(), &StudentForm::recordsChanged);
        QVERIFY(!Box(QStringLiteral("编辑框3"))->isEnabled());
        QCOMPARE(Box(QStringLiteral("编辑框3"))->text(), QStringLiteral("12"));
        Box(QStringLiteral("编辑框2"))->clear();
        Type(QStringLiteral("编辑框2"), QStringLiteral("王'五"));
        // Clearing 曾用姓名 stores 无, as cell 5 of the rewritten row shows.
        Box(QStringLiteral("编辑框4"))->clear();
        Confirm();
        QStringList rewritten = {"1",      "王'五",  "12",   "女",   "2014-6-30", "无",          "非汉族",
                                 "借读生", "不住校", "班长", "绘画", "群众",      "13800000000", "北京路1号"};
        QCOMPARE(Stored(), (QList<QStringList> {rewritten, rewritten, GridRow(1, QStringLiteral("李四"), 3)}));
        ExpectSuccess(changed);
    }

    // Contact is typed into 编辑框8 and must land in cell 12; the address goes from 编辑框7 to cell 13.
    // Reopening from the stored row must put each value back into its own box.
    void contactAndAddressComeBackToTheirOwnBoxes()
    {
        Insert(GridRow(1, QStringLiteral("王五"), 12));
        Open(kModify, GridRow(1, QStringLiteral("王五"), 12));
        Box(QStringLiteral("编辑框8"))->clear();
        Type(QStringLiteral("编辑框8"), QStringLiteral("电话66"));
        Box(QStringLiteral("编辑框7"))->clear();
        Type(QStringLiteral("编辑框7"), QStringLiteral("南京路2号"));
        Confirm();
        const QList<QStringList> stored = Stored();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).at(12), QStringLiteral("电话66"));
        QCOMPARE(stored.at(0).at(13), QStringLiteral("南京路2号"));
        // Open replaces the form, so the reopened one is filled only from the stored row.
        Open(kModify, stored.at(0));
        QCOMPARE(Box(QStringLiteral("编辑框8"))->text(), QStringLiteral("电话66"));
        QCOMPARE(Box(QStringLiteral("编辑框7"))->text(), QStringLiteral("南京路2号"));
    }

    // Each message is a fixed prefix plus the typed text verbatim, so an empty box gives a message
    // ending in the colon.
    void refusedInputWritesNothingAndKeepsTheForm_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("class not a number") << "编辑框1"
                                            << "三班"
                                            << "班级必须是整数：三班";
        QTest::newRow("class empty") << "编辑框1"
                                     << ""
                                     << "班级必须是整数：";
        QTest::newRow("class a fraction") << "编辑框1"
                                          << "1.5"
                                          << "班级必须是整数：1.5";
        QTest::newRow("number not a number") << "编辑框3"
                                             << "12a"
                                             << "学号必须是整数：12a";
        QTest::newRow("bad date") << "编辑框9"
                                  << "2015-13-40"
                                  << "出生日期必须是日期：2015-13-40";
        QTest::newRow("empty date") << "编辑框9"
                                    << ""
                                    << "出生日期必须是日期：";
    }

    void refusedInputWritesNothingAndKeepsTheForm()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Open(kAdd);
        QSignalSpy changed(m_form.get(), &StudentForm::recordsChanged);
        // Valid class, name and number first, so only the box named by the data row is wrong.
        Type(QStringLiteral("编辑框1"), QStringLiteral("3"));
        Type(QStringLiteral("编辑框2"), QStringLiteral("艾米"));
        Type(QStringLiteral("编辑框3"), QStringLiteral("5"));
        // For 编辑框1 and 编辑框3 this replaces the valid text just typed; for 编辑框9 it removes the
        // 2015-1-1 default.
        Box(box)->clear();
        Type(box, text);
        Confirm();
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        const PromptCall shown = m_prompter->calls().at(0);
        QCOMPARE(shown.title, QStringLiteral("出错啦"));
        QCOMPARE(shown.icon, MessageIcon::Warning);
        QCOMPARE(shown.text, message);
        QCOMPARE(Stored(), QList<QStringList>());
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_form->isVisible());
        // The dialog was neither accepted nor closed: it is still shown and its result stays
        // Rejected.
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QCOMPARE(Box(box)->text(), text);
        QCOMPARE(Box(QStringLiteral("编辑框2"))->text(), QStringLiteral("艾米"));
    }

    // Three ways for saving to fail: the database file deleted, the file kept open by another
    // connection, and the table dropped.
    void databaseFailureIsToldAndKeepsTheForm_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("file missing") << "missing";
        QTest::newRow("file held by another connection") << "held";
        QTest::newRow("statement refused") << "refused";
    }

    void databaseFailureIsToldAndKeepsTheForm()
    {
        QFETCH(QString, failure);
        // Declared outside the branches so that, in the held case, the connection stays open
        // through the Confirm below and closes only when the test returns.
        DbConnection holder;
        if (failure == QLatin1String("missing")) {
            QVERIFY(QFile::remove(m_state->user.semester.database));
        } else if (failure == QLatin1String("held")) {
            QVERIFY(holder.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
        } else {
            // The table is dropped over its own connection and closed again, so the file is
            // present and free but the insert has no table.
            DbConnection connection;
            QVERIFY(connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
            QVERIFY(connection.Execute(QStringLiteral("drop table [学生信息]")));
            connection.Close();
        }
        Open(kAdd);
        QSignalSpy changed(m_form.get(), &StudentForm::recordsChanged);
        Type(QStringLiteral("编辑框1"), QStringLiteral("3"));
        Type(QStringLiteral("编辑框3"), QStringLiteral("5"));
        Confirm();
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        const PromptCall shown = m_prompter->calls().at(0);
        QCOMPARE(shown.title, QStringLiteral("出错啦"));
        QCOMPARE(shown.icon, MessageIcon::Warning);
        // The error text comes from the database layer, so only the prefix and the presence of
        // some text after it are checked.
        QVERIFY2(shown.text.startsWith(QStringLiteral("保存学生信息失败：")), qPrintable(shown.text));
        QVERIFY2(shown.text.size() > QStringLiteral("保存学生信息失败：").size(), qPrintable(shown.text));
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_form->isVisible());
        QCOMPARE(Box(QStringLiteral("编辑框1"))->text(), QStringLiteral("3"));
    }

    // Enter in a box confirms, as the button does; Esc closes without writing.
    void enterConfirmsAndEscCloses()
    {
        // Return in 编辑框3 must take the same path as the button: one change signal, the success
        // prompt and one stored row.
        Open(kAdd);
        QSignalSpy changed(m_form.get(), &StudentForm::recordsChanged);
        Type(QStringLiteral("编辑框1"), QStringLiteral("3"));
        Type(QStringLiteral("编辑框2"), QStringLiteral("张三"));
        Type(QStringLiteral("编辑框3"), QStringLiteral("12"));
        QTest::keyClick(Box(QStringLiteral("编辑框3")), Qt::Key_Return);
        ExpectSuccess(changed);
        QCOMPARE(Stored().size(), 1);

        // A second form replaces the first. The spy watched only the first form, so the Esc case
        // is judged by visibility, result and row count.
        Open(kAdd);
        Type(QStringLiteral("编辑框1"), QStringLiteral("4"));
        Type(QStringLiteral("编辑框3"), QStringLiteral("13"));
        QTest::keyClick(Box(QStringLiteral("编辑框1")), Qt::Key_Escape);
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QCOMPARE(Stored().size(), 1);
    }

    // reject() closes directly, as a window close would: nothing is written, no signal is sent and
    // no prompt is raised.
    void closingWithoutConfirmWritesNothing()
    {
        Open(kAdd);
        QSignalSpy changed(m_form.get(), &StudentForm::recordsChanged);
        Type(QStringLiteral("编辑框1"), QStringLiteral("3"));
        Type(QStringLiteral("编辑框3"), QStringLiteral("5"));
        m_form->reject();
        QCOMPARE(Stored(), QList<QStringList>());
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_prompter->calls().empty());
    }

private:
    // Each call replaces and destroys the previous form. An empty row is what add mode receives,
    // and show makes isVisible and the key and mouse events meaningful.
    void Open(const QString& mode, const QStringList& row = {})
    {
        m_form = std::make_unique<StudentForm>(*m_state, *m_prompter, mode, row);
        m_form->show();
    }

    // qFatal stops the whole run on a missing name, instead of returning null for a later call to
    // dereference.
    QLineEdit* Box(const QString& name) const
    {
        auto* box = m_form->findChild<QLineEdit*>(name);
        if (!box)
            qFatal("no box %s", qPrintable(name));
        return box;
    }

    QComboBox* Choice(const QString& name) const
    {
        auto* choice = m_form->findChild<QComboBox*>(name);
        if (!choice)
            qFatal("no choice %s", qPrintable(name));
        return choice;
    }

    // The order follows the grid cells 3, 6, 7, 8 and 11: sex, nation, type, boarding and
    // politics.
    QStringList Choices() const
    {
        QStringList texts;
        for (const char* name : {"组合框1", "组合框2", "组合框3", "组合框4", "组合框5"})
            texts << Choice(QString::fromUtf8(name))->currentText();
        return texts;
    }

    void Type(const QString& box, const QString& text) const { TypeText(Box(box), text); }

    void Confirm() const
    {
        // A failed QVERIFY here records the failure and returns only from Confirm; the calling
        // test goes on to its own checks.
        auto* confirm = m_form->findChild<QPushButton*>(QStringLiteral("按钮3"));
        QVERIFY(confirm);
        QTest::mouseClick(confirm, Qt::LeftButton);
    }

    // Success means one recordsChanged, one prompt reading 操作成功 under 系统提示 with the Question icon,
    // an accepted result and a hidden form. Any earlier prompt must be cleared first, or the count
    // of one fails.
    void ExpectSuccess(const QSignalSpy& changed) const
    {
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        const PromptCall shown = m_prompter->calls().at(0);
        QCOMPARE(shown.title, QStringLiteral("系统提示"));
        QCOMPARE(shown.text, QStringLiteral("操作成功"));
        QCOMPARE(shown.icon, MessageIcon::Question);
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        QVERIFY(!m_form->isVisible());
    }

    // Writes a grid row straight into the table over its own connection. The statement lists no
    // columns, so the row's order must match the table's. Cells 0 and 2 go in as integers, cell 4
    // as a date parsed from the grid text, and the rest as text.
    void Insert(const QStringList& row) const
    {
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
        DbRecordset records;
        records.Bind(connection);
        QVariantList values;
        for (int i = 0; i < row.size(); ++i) {
            if (i == 0 || i == 2)
                values << row.at(i).toInt();
            else if (i == 4)
                values << DateText::Parse(row.at(i))->date();
            else
                values << row.at(i);
        }
        // A statement without rows answers no; the error text says how it went.
        static_cast<void>(records.Open(
            QStringLiteral("insert into [学生信息] values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), values));
        // An empty error text is the only sign that the insert succeeded, since Open's result is
        // ignored.
        QCOMPARE(connection.LastErrorText(), QString());
        connection.Close();
    }

    // The rows of 学生信息 in the order they were written, as the grid would show them.
    QList<QStringList> Stored() const
    {
        QList<QStringList> rows;
        DbConnection connection;
        // A failed open yields one row with the reason, so the caller's comparison fails and
        // prints it.
        if (!connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false))
            return {QStringList {QStringLiteral("cannot open"), connection.LastErrorText()}};
        DbRecordset records;
        records.Bind(connection);
        if (records.Open(QStringLiteral("select * from [学生信息]"))) {
            while (!records.AtEof()) {
                QStringList row;
                for (int i = 0; i < records.FieldCount(); ++i)
                    row << (i == 4 ? DateText::ListDateText(records.GetDate(i).date()) : records.GetText(i));
                rows << row;
                if (!records.MoveNext())
                    break; // a row short: the comparison that follows fails
            }
            records.Close();
        }
        connection.Close();
        return rows;
    }

    // Prepared once in initTestCase; started in init and stopped in cleanup for each test.
    SemesterFixture m_semester;
    ProgramState* m_state = nullptr;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<StudentForm> m_form;
};

LUMORA_TEST_MAIN(StudentFormTest)
#include "StudentFormTest.moc"
