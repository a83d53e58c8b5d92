/*
 * Drives each record-entry form the way a person would and checks what the form shows and what
 * reaches the semester database. For every test, init starts a fresh program state from the
 * semester fixture and a new scripted prompter. Register then inserts students through Run, and
 * Open builds the form for one record kind with a fixed "today". Choices are changed through
 * Choose, which raises activated; buttons are clicked and keys typed. Rows afterwards reads the
 * kind's table through its own connection, and the prompter's recorded calls show which messages
 * and file dialogs the form raised. Tests that take every kind draw their rows from KindsTable.
 */
#include "RecordForm.h"

#include "DateText.h"
#include "DbConnection.h"
#include "DbRecordset.h"
#include "NameFilterPopup.h"
#include "ProgramState.h"
#include "RecordKinds.h"
#include "ScriptedPrompter.h"
#include "SemesterFixture.h"
#include "TestApplication.h"
#include "TypeText.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <memory>

namespace {

// The day Open passes as today unless a test gives another. The expected rows and messages write
// it in the list format, with no leading zeros.
const QDate kSeventhOfMarch(2015, 3, 7);

// Students as "班级,姓名,学号".
using Students = QStringList;

// Class 1 holds two students and class 2 holds one, so the form opens on class 1 and choosing
// class 2 changes the name and number lists.
const Students kTwoClasses = {"1,张三,11", "1,李四,12", "2,王五,21"};
// One class of names to find by typing.
const Students kFilterClass = {"1,张梓轩,11", "1,张三,12", "1,曾小明,13", "1,李四,14", "1,O'Neil,15", "1,吕布,16"};

// Reads what the control shows: a choice's current text or a box's text. Any other widget gives a
// marker text, so a comparison against an expected value fails visibly instead of matching an
// empty string.
QString InputText(const QWidget* input)
{
    if (const auto* choice = qobject_cast<const QComboBox*>(input))
        return choice->currentText();
    if (const auto* box = qobject_cast<const QLineEdit*>(input))
        return box->text();
    if (const auto* longBox = qobject_cast<const QPlainTextEdit*>(input))
        return longBox->toPlainText();
    return QStringLiteral("(no input)");
}

// Does nothing for a combo box; the tests set choices through Choose, so the choice's activated
// signal fires.
void SetInputText(QWidget* input, const QString& text)
{
    if (auto* box = qobject_cast<QLineEdit*>(input))
        box->setText(text);
    else if (auto* longBox = qobject_cast<QPlainTextEdit*>(input))
        longBox->setPlainText(text);
}

// A null choice gives an empty list, so a kind without, for example, an officer choice compares
// equal to an empty expected list.
QStringList Items(const QComboBox* choice)
{
    QStringList items;
    if (choice) {
        for (int i = 0; i < choice->count(); ++i)
            items << choice->itemText(i);
    }
    return items;
}

// As the person does: select the item, which raises activated.
bool Choose(QComboBox* choice, const QString& item)
{
    // Both a missing choice and an item not listed give false, which the callers wrap in QVERIFY.
    const int index = choice ? choice->findText(item) : -1;
    if (index < 0)
        return false;
    choice->setCurrentIndex(index);
    // setCurrentIndex does not raise activated, because Qt raises it only for a person's choice.
    // It is emitted here so that whatever the form connects to it runs as it would for a person.
    emit choice->activated(index);
    return true;
}

// Every file and directory under the directory, relative to it.
QStringList Tree(const QString& directory)
{
    QStringList entries;
    // The listing is recursive and includes hidden entries. Sorting makes the before and after
    // snapshots comparable whatever order the iterator walks in.
    QDirIterator it(directory, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(directory).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

} // namespace

// The form is built on *m_state and *m_prompter, so cleanup destroys it before the fixture stops.
// Each test starts with no form, a fresh state and an empty prompter.
class RecordFormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList failures;
        // Prepares the fixture once for the whole class; any failures it reports are joined into
        // the failure message.
        QVERIFY2(m_semester.Prepare(failures), qPrintable(failures.join(u'\n')));
    }

    void init()
    {
        // A fresh state for every test, so rows written by one test are not seen by the next. A
        // null state fails the test before its body runs.
        m_state = m_semester.Start();
        QVERIFY(m_state);
        // A new prompter for every test, so recorded calls and queued answers do not carry over.
        m_prompter = std::make_unique<ScriptedPrompter>();
    }

    void cleanup()
    {
        m_form.reset();
        m_semester.Stop();
    }

    void pickerListsTheRegisteredStudents_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Students>("students");
        // Each listed class is chosen in turn. The expected names and numbers are those of the
        // last class chosen, or of the first class when none is chosen.
        QTest::addColumn<QStringList>("chosenClasses"); // in turn; none: the choices as the form opens
        QTest::addColumn<QString>("chosenName");
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("officers");

        const QStringList none;
        const QStringList firstClass {"张三", "李四"};
        QTest::newRow("two classes") << "考勤管理" << kTwoClasses << none << "" << QStringList {"1", "2"} << firstClass
                                     << QStringList {"11"} << none;
        QTest::newRow("another class") << "考勤管理" << kTwoClasses << QStringList {"2"} << "" << QStringList {"1", "2"}
                                       << QStringList {"王五"} << QStringList {"21"} << none;
        QTest::newRow("back to the first class") << "作业记录" << kTwoClasses << QStringList {"2", "1"} << ""
                                                 << QStringList {"1", "2"} << firstClass << QStringList {"11"} << none;
        QTest::newRow("another name") << "考勤管理" << kTwoClasses << none << "李四" << QStringList {"1", "2"}
                                      << firstClass << QStringList {"12"} << none;
        // Two students share a name. The name list shows both entries, and the number choice lists
        // the numbers of both students with the chosen name (31 and 33), not only the first.
        QTest::newRow("one name, two students")
            << "奖惩记录" << Students {"3,张三,31", "3,李四,32", "3,张三,33"} << none << "张三" << QStringList {"3"}
            << QStringList {"张三", "李四", "张三"} << QStringList {"31", "33"} << none;
        QTest::newRow("name with a quote")
            << "谈话记录" << Students {"1,张三,11", "1,O'Neil,12"} << none << "O'Neil" << QStringList {"1"}
            << QStringList {"张三", "O'Neil"} << QStringList {"12"} << none;
        // Only the duty kind has an officer choice. It lists the current class's names, and for
        // every other kind Items of the missing choice is empty and matches none.
        QTest::newRow("officers on opening") << "值班记录" << kTwoClasses << none << "" << QStringList {"1", "2"}
                                             << firstClass << QStringList {"11"} << firstClass;
        QTest::newRow("officers follow the class")
            << "值班记录" << kTwoClasses << QStringList {"2"} << "" << QStringList {"1", "2"} << QStringList {"王五"}
            << QStringList {"21"} << QStringList {"王五"};
        QTest::newRow("meeting: class only")
            << "班会记录" << kTwoClasses << QStringList {"2"} << "" << QStringList {"1", "2"} << none << none << none;
        QTest::newRow("funds: class only")
            << "收支明细" << kTwoClasses << none << "" << QStringList {"1", "2"} << none << none << none;
        // With no students every list is empty; classes.value(0) then gives an empty string to
        // compare with the empty current text.
        QTest::newRow("no students") << "考勤管理" << Students {} << none << "" << none << none << none << none;
    }

    void pickerListsTheRegisteredStudents()
    {
        QFETCH(QString, kind);
        QFETCH(Students, students);
        QFETCH(QStringList, chosenClasses);
        QFETCH(QString, chosenName);
        QFETCH(QStringList, classes);
        QFETCH(QStringList, names);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, officers);
        // Students are registered before Open, because the expected lists are checked on a form
        // that has just opened.
        Register(students);
        Open(kind);
        auto* classChoice = Choice("组合框_班级");
        for (const QString& chosenClass : chosenClasses)
            QVERIFY(Choose(classChoice, chosenClass));
        if (!chosenName.isEmpty())
            QVERIFY(Choose(Choice("组合框_姓名"), chosenName));

        QCOMPARE(Items(classChoice), classes);
        // value(0) instead of first() keeps the no-students row from failing on an empty list.
        QCOMPARE(classChoice->currentText(), chosenClasses.isEmpty() ? classes.value(0) : chosenClasses.last());
        const bool classOnly = kind == u"班会记录" || kind == u"收支明细";
        // The name and number choices are absent exactly for the two kinds that record only a
        // class.
        QCOMPARE(!Choice("组合框_姓名"), classOnly);
        QCOMPARE(!Choice("组合框_学号"), classOnly);
        if (classOnly)
            return;
        QCOMPARE(Items(Choice("组合框_姓名")), names);
        QCOMPARE(Choice("组合框_姓名")->currentText(), chosenName.isEmpty() ? names.value(0) : chosenName);
        QCOMPARE(Items(Choice("组合框_学号")), numbers);
        QCOMPARE(Choice("组合框_学号")->currentText(), numbers.value(0));
        QCOMPARE(Items(Choice("组合框_班干")), officers);
        // A non-empty officer list starts on its first item.
        if (!officers.isEmpty())
            QCOMPARE(Choice("组合框_班干")->currentIndex(), 0);
    }

    void officerOnDutyKeepsItsChoiceWhenANameIsChosen()
    {
        Register(kTwoClasses);
        Open(QStringLiteral("值班记录"));
        // The officer is chosen first and the name after it, so choosing a name must leave the
        // officer choice alone while the number follows the name.
        QVERIFY(Choose(Choice("组合框_班干"), QStringLiteral("李四")));
        QVERIFY(Choose(Choice("组合框_姓名"), QStringLiteral("李四")));
        QCOMPARE(Items(Choice("组合框_班干")), (QStringList {"张三", "李四"}));
        QCOMPARE(Choice("组合框_班干")->currentText(), QStringLiteral("李四"));
        QCOMPARE(Choice("组合框_学号")->currentText(), QStringLiteral("12"));
    }

    void dateBoxStartsOnToday_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("shown");
        QTest::newRow("single digits") << QDate(2015, 3, 7) << "2015-3-7";
        QTest::newRow("double digits") << QDate(2015, 12, 25) << "2015-12-25";
    }

    void dateBoxStartsOnToday()
    {
        QFETCH(QDate, today);
        QFETCH(QString, shown);
        Open(QStringLiteral("奖惩记录"), today);
        // A single-digit month and day show without a leading zero, and double digits show in
        // full.
        QCOMPARE(Box("编辑框_日期")->text(), shown);
    }

    void formsHaveTheirTitlesSizesAndConfirmButtons_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("confirmName");
        QTest::addColumn<QString>("confirmText");
        QTest::addColumn<bool>("hasDateBox");
        // Most forms share one size. The duty and meeting forms are taller and the funds form is
        // in between. The meeting form's confirm button has another object name, which is why
        // Confirm tries both names.
        const QSize usual(604, 181);
        QTest::newRow("考勤管理") << "考勤管理"
                                  << "考勤管理操作界面" << usual << "按钮_确认"
                                  << "确认操作" << true;
        QTest::newRow("值日卫生") << "值日卫生"
                                  << "考值日卫生操作界面" << usual << "按钮_确认"
                                  << "确认操作" << false;
        QTest::newRow("值班记录") << "值班记录"
                                  << "值班记录操作界面" << QSize(604, 227) << "按钮_确认"
                                  << "提交" << true;
        QTest::newRow("班会记录") << "班会记录"
                                  << "班会记录操作界面" << QSize(604, 227) << "按钮_确定"
                                  << "确认操作" << true;
        QTest::newRow("班干管理") << "班干管理"
                                  << "班干管理操作界面" << usual << "按钮_确认"
                                  << "确认操作" << true;
        QTest::newRow("宿舍管理") << "宿舍管理"
                                  << "宿舍管理操作界面" << usual << "按钮_确认"
                                  << "确认操作" << false;
        QTest::newRow("奖惩记录") << "奖惩记录"
                                  << "奖惩记录操作界面" << usual << "按钮_确认"
                                  << "确认操作" << true;
        QTest::newRow("收支明细") << "收支明细"
                                  << "收支明细操作界面" << QSize(604, 200) << "按钮_确认"
                                  << "确认操作" << true;
        QTest::newRow("谈话记录") << "谈话记录"
                                  << "谈话记录操作界面" << usual << "按钮_确认"
                                  << "确认操作" << true;
        QTest::newRow("作业记录") << "作业记录"
                                  << "作业记录操作界面" << usual << "按钮_确认"
                                  << "确认操作" << true;
        QTest::newRow("批改记录") << "批改记录"
                                  << "批改记录操作界面" << usual << "按钮_确认"
                                  << "确认操作" << true;
    }

    void formsHaveTheirTitlesSizesAndConfirmButtons()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(QString, confirmName);
        QFETCH(QString, confirmText);
        QFETCH(bool, hasDateBox);
        Register(kTwoClasses);
        Open(kind);
        QCOMPARE(m_form->windowTitle(), title);
        auto* tabs = m_form->findChild<QTabWidget*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("资料录入区"));
        QVERIFY(m_form->findChild<QStatusBar*>());
        auto* confirm = m_form->findChild<QPushButton*>(confirmName);
        QVERIFY(confirm);
        QCOMPARE(confirm->text(), confirmText);
        // The date box is absent exactly for the kinds whose row has no date input.
        QCOMPARE(!Box("编辑框_日期"), !hasDateBox);

        // The size is compared only after the window has been shown and exposed. Focus must then
        // start on the class choice.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QCOMPARE(m_form->size(), size);
        QCOMPARE(m_form->focusWidget(), Choice("组合框_班级"));
    }

    // Read from the kind's form description: every input is there, named by its label, the first
    // four in the upper row and the rest below, starting on its first item or its initial text.
    void inputsAreLabelledInTwoRows_data() { KindsTable(); }

    void inputsAreLabelledInTwoRows()
    {
        QFETCH(QString, kind);
        // The kind comes from KindsTable, which takes its names from RecordKinds(), so
        // FindRecordKind finds it.
        const EntryForm& form = FindRecordKind(kind)->entryForm;
        Register(kTwoClasses);
        Open(kind);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // The upper row's y is the first input's top edge mapped into the form.
        const int upperRowY = Input(form.inputs.front().control)->mapTo(m_form.get(), QPoint(0, 0)).y();
        const QList<QLabel*> labels = m_form->findChildren<QLabel*>();
        for (std::size_t i = 0; i < form.inputs.size(); ++i) {
            const FormInput& input = form.inputs[i];
            QWidget* widget = Input(input.control);
            QVERIFY2(widget, qPrintable(input.control));
            // The label must be the input's buddy and carry the description's label text, so a
            // label with the right text on the wrong input does not pass.
            QVERIFY2(
                std::any_of(labels.begin(), labels.end(),
                            [&](QLabel* label) { return label->buddy() == widget && label->text() == input.label; }),
                qPrintable(input.control));
            const int y = widget->mapTo(m_form.get(), QPoint(0, 0)).y();
            // Inputs 0 to 3 sit on the upper row's y and every later input sits elsewhere. A fifth
            // input on the upper row fails, and so does one of the first four placed lower.
            QVERIFY2((i < 4) == (y == upperRowY), qPrintable(input.control));
            if (input.type == FormInput::Choice) {
                QCOMPARE(Items(qobject_cast<QComboBox*>(widget)), input.items);
                // A choice starts on its first described item, and a text input starts on its
                // initialText.
                QCOMPARE(InputText(widget), input.items.first());
            } else if (input.type == FormInput::Text || input.type == FormInput::LongText
                       || input.type == FormInput::Archive) {
                QCOMPARE(InputText(widget), input.initialText);
            }
        }
        // The browse button exists exactly when the form has an archive input, and then has the
        // shown caption.
        const bool archives = form.FindInput(FormInput::Archive) != nullptr;
        auto* browse = m_form->findChild<QPushButton*>(QStringLiteral("按钮_浏览"));
        QCOMPARE(browse != nullptr, archives);
        if (browse)
            QCOMPARE(browse->text(), QStringLiteral("浏览文件"));
    }

    // At the form's size: a student number of ten digits and a whole date fit their inputs, and
    // the last input (原因, 任务, 备注) reaches to the right edge of the entry area.
    void longValuesShowWhole_data() { KindsTable(); }

    void longValuesShowWhole()
    {
        QFETCH(QString, kind);
        const EntryForm& form = FindRecordKind(kind)->entryForm;
        // A single student whose number has ten digits, so the number choice must show ten digits
        // at the form's own size.
        Register({"1,杜梓萱,2023030102"});
        Open(kind);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        if (QComboBox* number = Choice("组合框_学号")) {
            QCOMPARE(number->currentText(), QStringLiteral("2023030102"));
            // What the choice needs around its text: its width for one digit, less that digit.
            QComboBox oneDigit;
            oneDigit.setFont(number->font());
            oneDigit.addItem(QStringLiteral("0"));
            const QFontMetrics metrics = number->fontMetrics();
            // The chrome around the text is a one-digit choice's minimum width less one digit's
            // width. If the hint is 40 and a digit is 7 wide, the chrome is 33, and the number
            // choice must be at least 33 plus the width of the ten digits.
            const int around = oneDigit.minimumSizeHint().width() - metrics.boundingRect(QStringLiteral("0")).width();
            QVERIFY2(number->width() >= around + metrics.boundingRect(number->currentText()).width(),
                     qPrintable(QStringLiteral("%1 < %2").arg(number->width()).arg(around)));
        }
        if (QLineEdit* date = Box("编辑框_日期"))
            QVERIFY(date->width() >= date->fontMetrics().horizontalAdvance(QStringLiteral("2015-12-25")) + 12);
        const auto rightEdge = [this](const QString& control) {
            QWidget* input = Input(control);
            return input->mapTo(m_form.get(), QPoint(input->width(), 0)).x();
        };
        // The upper row ends with its fourth input, or the button beside it.
        auto* browse = m_form->findChild<QPushButton*>(QStringLiteral("按钮_浏览"));
        // Without a browse button the upper row ends at input 3. at() throws when a form has fewer
        // than four inputs.
        const int rightmost = browse ? browse->mapTo(m_form.get(), QPoint(browse->width(), 0)).x()
                                     : rightEdge(form.inputs.at(3).control);
        // The last input's right edge must be within 2 pixels of the upper row's right edge.
        QVERIFY2(std::abs(rightEdge(form.inputs.back().control) - rightmost) <= 2,
                 qPrintable(QStringLiteral("%1 against %2 in %3")
                                .arg(rightEdge(form.inputs.back().control))
                                .arg(rightmost)
                                .arg(m_form->width())));
    }

    void dutyRosterOffersFourDays()
    {
        // No students are registered; the day choice has fixed items that do not depend on the
        // class list.
        Open(QStringLiteral("值日卫生"));
        QCOMPARE(Items(Choice("组合框_星期")), (QStringList {"星期一", "星期二", "星期三", "星期四"}));
        QCOMPARE(Choice("组合框_星期")->currentText(), QStringLiteral("星期一"));
    }

    // Every input set away from its start (the second class, the last item, a text with a quote),
    // then one confirm: exactly one row, with every column as the form showed it.
    void confirmInsertsTheRowTheFormShows_data() { KindsTable(); }

    void confirmInsertsTheRowTheFormShows()
    {
        QFETCH(QString, kind);
        const RecordKind& recordKind = *FindRecordKind(kind);
        // Class 2's first listed student is the one with the quoted name and number 21, so
        // choosing class 2 sets the name and officer to that name and the number to 21.
        Register({"1,张三,11", "2,O'Neil,21", "2,李四,22"});
        Open(kind);
        // The spy starts after Open, so only the confirm is counted.
        QSignalSpy changed(m_form.get(), &RecordForm::recordsChanged);
        QVERIFY(Choose(Choice("组合框_班级"), QStringLiteral("2")));
        QStringList expected;
        for (const FormInput& input : recordKind.entryForm.inputs) {
            QWidget* widget = Input(input.control);
            switch (input.type) {
            case FormInput::Class:
                expected << "2";
                break;
            case FormInput::Name:
            case FormInput::Officer:
                expected << "O'Neil";
                break;
            case FormInput::Number:
                expected << "21";
                break;
            case FormInput::Date:
                SetInputText(widget, QStringLiteral("2014-11-30"));
                expected << "2014-11-30";
                break;
            case FormInput::Choice: {
                auto* choice = qobject_cast<QComboBox*>(widget);
                QVERIFY(Choose(choice, input.items.last()));
                expected << input.items.last();
                break;
            }
            case FormInput::Text:
            case FormInput::LongText:
            case FormInput::Archive: {
                const ColumnType type = recordKind.FindColumn(input.column)->type;
                // Integer columns get a negative whole number and amount columns a negative amount
                // with one decimal. Other text gets the column name with quotes in it, so quoting
                // must survive the insert.
                const QString text = type == ColumnType::Integer ? QStringLiteral("-25")
                    : type == ColumnType::Amount                 ? QStringLiteral("-25.5")
                                                                 : input.column + QStringLiteral("：it's \"ok\"");
                SetInputText(widget, text);
                expected << text;
                break;
            }
            }
        }

        Confirm();
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_prompter->calls().empty());
        // The whole row must equal the inputs' values in input order, so each kind's table columns
        // follow its form's input order.
        QCOMPARE(Rows(recordKind), QList<QStringList> {expected});
        // The form stays open with its inputs as they were.
        for (std::size_t i = 0; i < recordKind.entryForm.inputs.size(); ++i)
            QCOMPARE(InputText(Input(recordKind.entryForm.inputs[i].control)), expected.at(static_cast<int>(i)));
    }

    void twoConfirmsGiveTwoRows()
    {
        Register(kTwoClasses);
        Open(QStringLiteral("考勤管理"));
        QSignalSpy changed(m_form.get(), &RecordForm::recordsChanged);
        // Nothing stops an identical second record; both confirms add the same row.
        Confirm();
        Confirm();
        QCOMPARE(changed.count(), 2);
        // The default row is the first class, its first student and number, today, the status
        // choice's first item and an empty reason.
        const QStringList row {"1", "张三", "11", "2015-3-7", "病假", ""};
        QCOMPARE(Rows(*FindRecordKind(QStringLiteral("考勤管理"))), (QList<QStringList> {row, row}));
    }

    // Enter confirms from a box or a choice, adds a line in a multi-line box; Esc closes.
    void keysConfirmAndClose_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows");
        // rows is 1 where Enter confirms. It is 0 in the multi-line box, where Enter adds a line
        // and writes nothing.
        QTest::newRow("Enter in a box") << "考勤管理"
                                        << "编辑框_原因"
                                        << "ab" << 1;
        QTest::newRow("Enter on a choice") << "考勤管理"
                                           << "组合框_状态"
                                           << "" << 1;
        QTest::newRow("Enter in the date box") << "奖惩记录"
                                               << "编辑框_日期"
                                               << "" << 1;
        QTest::newRow("Enter in a multi-line box") << "值班记录"
                                                   << "编辑框_详情"
                                                   << "ab" << 0;
    }

    void keysConfirmAndClose()
    {
        QFETCH(QString, kind);
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(int, rows);
        Register(kTwoClasses);
        OpenShown(kind);
        QWidget* input = Input(control);
        QVERIFY(input);
        // Focus is set on the input so the typed text and the key reach that input and not the
        // class choice, which has focus on opening.
        input->setFocus();
        TypeText(input, typed);
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(Rows(*FindRecordKind(kind)).size(), rows);
        if (auto* longBox = qobject_cast<QPlainTextEdit*>(input))
            QCOMPARE(longBox->toPlainText(), typed + u'\n');
        QVERIFY(m_prompter->calls().empty());
        QVERIFY(m_form->isVisible());

        // Esc hides the form and writes nothing more, so the row count stays as it was.
        QTest::keyClick(input, Qt::Key_Escape);
        QVERIFY(!m_form->isVisible());
        QCOMPARE(Rows(*FindRecordKind(kind)).size(), rows);
    }

    // After a save by Enter the form keeps its class and date for the next record and names the
    // saved one in its status bar for a few seconds.
    void saveKeepsClassAndDateAndSaysSo()
    {
        Register(kTwoClasses);
        OpenShown(QStringLiteral("考勤管理"));
        QVERIFY(Choose(Choice("组合框_班级"), QStringLiteral("2")));
        QLineEdit* date = Box("编辑框_日期");
        // The date is cleared first so the typed text replaces the default day.
        date->clear();
        TypeText(date, QStringLiteral("2015-3-9"));
        // The keypad Enter is used here, while other tests use Return, so both keys save.
        QTest::keyClick(date, Qt::Key_Enter);
        QCOMPARE(Rows(*FindRecordKind(QStringLiteral("考勤管理"))),
                 (QList<QStringList> {{"2", "王五", "21", "2015-3-9", "病假", ""}}));
        QCOMPARE(Choice("组合框_班级")->currentText(), QStringLiteral("2"));
        QCOMPARE(date->text(), QStringLiteral("2015-3-9"));
        auto* statusBar = m_form->findChild<QStatusBar*>();
        QVERIFY(statusBar);
        QCOMPARE(statusBar->currentMessage(), QStringLiteral("已保存：王五"));
        QVERIFY(m_prompter->calls().empty());
        // The message must clear by itself within 8 seconds; QTRY polls until then.
        QTRY_VERIFY_WITH_TIMEOUT(statusBar->currentMessage().isEmpty(), 8000);

        // A form without a name names the class and the kind.
        m_form.reset();
        OpenShown(QStringLiteral("班会记录"));
        QTest::keyClick(Box("编辑框_日期"), Qt::Key_Return);
        // For a kind without a name choice the message uses the class number and the kind's name.
        QCOMPARE(m_form->findChild<QStatusBar*>()->currentMessage(), QStringLiteral("已保存：1班的班会记录"));
    }

    // Typing on the name choice lists the class's names that match as the quick search matches
    // them; an empty text lists them all.
    void typingFiltersTheNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        // The class's names in registration order, as the list shows them when the typed text is
        // empty.
        const QStringList all {"张梓轩", "张三", "曾小明", "李四", "O'Neil", "吕布"};
        QTest::newRow("initials") << "zzx" << QStringList {"张梓轩"};
        QTest::newRow("full pinyin") << "zhangzixuan" << QStringList {"张梓轩"};
        QTest::newRow("a surname's pinyin") << "zhang" << QStringList {"张梓轩", "张三"};
        // Tone marks, when typed, must match: the right tones find the second name, and a wrong
        // tone finds nothing.
        QTest::newRow("with tones") << "zhāngsān" << QStringList {"张三"};
        QTest::newRow("wrong tone") << "zhǎngsān" << QStringList {"没有相符的姓名"};
        // "zxm" finds the third name only if its first character is read with its surname reading,
        // which starts with z.
        QTest::newRow("surname reading") << "zxm" << QStringList {"曾小明"};
        QTest::newRow("given name") << "xiaoming" << QStringList {"曾小明"};
        // v stands for ü, as on a pinyin keyboard.
        QTest::newRow("ü as v") << "lvb" << QStringList {"吕布"};
        QTest::newRow("Chinese part") << "梓轩" << QStringList {"张梓轩"};
        QTest::newRow("Latin name") << "oneil" << QStringList {"O'Neil"};
        QTest::newRow("in capitals") << "ZS" << QStringList {"张三"};
        // Two letters typed and then erased with two Backspaces give the full list back.
        QTest::newRow("typed, then erased") << "zz\b\b" << all;
        QTest::newRow("nothing matches") << "qq" << QStringList {"没有相符的姓名"};
    }

    void typingFiltersTheNames()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        Register(kFilterClass);
        OpenShown(QStringLiteral("考勤管理"));
        // Null when the popup did not open or focus is not in its typed box; QVERIFY then fails
        // the test.
        NameFilterPopup* popup = TypeOnNameChoice(typed);
        QVERIFY(popup);
        QCOMPARE(ListedNames(popup), listed);

        // Enter on the row saying that nothing matched chooses nothing and keeps the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The single placeholder row means nothing matched. On a match, Enter chooses the first
        // listed name and closes the popup.
        const bool matched = listed != QStringList {"没有相符的姓名"};
        QCOMPARE(popup->isVisible(), !matched);
        // Without a match the name choice keeps the first name it opened on.
        QCOMPARE(Choice("组合框_姓名")->currentText(), matched ? listed.first() : QStringLiteral("张梓轩"));
        // Choosing from the popup never writes a row.
        QCOMPARE(Rows(*FindRecordKind(QStringLiteral("考勤管理"))), QList<QStringList>());
    }

    // Arrows and Enter choose from the filtered names, as does a click; the number follows the
    // name; Esc leaves the choice and the form as they were.
    void filteredNamesAreChosenByKeysOrClick()
    {
        Register(kFilterClass);
        OpenShown(QStringLiteral("值班记录"));
        QSignalSpy changed(m_form.get(), &RecordForm::recordsChanged);
        NameFilterPopup* popup = TypeOnNameChoice(QStringLiteral("zhang"));
        QVERIFY(popup);
        // "zhang" lists two names; Down moves from the first to the second, and Return chooses it
        // together with its number.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        QCOMPARE(Choice("组合框_姓名")->currentText(), QStringLiteral("张三"));
        QCOMPARE(Choice("组合框_学号")->currentText(), QStringLiteral("12"));
        QVERIFY(m_form->isVisible());
        QCOMPARE(changed.count(), 0);

        popup = TypeOnNameChoice(QStringLiteral("l"));
        QCOMPARE(ListedNames(popup), (QStringList {"李四", "O'Neil", "吕布"}));
        QListWidget* list = popup->List();
        // A click on the third row of the "l" list chooses the last student, and its number
        // follows.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        QVERIFY(!popup->isVisible());
        QCOMPARE(Choice("组合框_姓名")->currentText(), QStringLiteral("吕布"));
        QCOMPARE(Choice("组合框_学号")->currentText(), QStringLiteral("16"));

        popup = TypeOnNameChoice(QStringLiteral("zzx"));
        // Esc closes the popup but keeps the name chosen before it and keeps the form open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QVERIFY(m_form->isVisible());
        QCOMPARE(Choice("组合框_姓名")->currentText(), QStringLiteral("吕布"));

        // The officer on duty is found the same way, and choosing him changes no other choice.
        QComboBox* officer = Choice("组合框_班干");
        officer->setFocus();
        // The first key on the officer choice opens its popup and moves the focus, so the
        // remaining keys go to the focus widget.
        TypeText(officer, QStringLiteral("z"));
        TypeText(QApplication::focusWidget(), QStringLiteral("xm"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(officer->currentText(), QStringLiteral("曾小明"));
        QCOMPARE(Choice("组合框_姓名")->currentText(), QStringLiteral("吕布"));
        QCOMPARE(changed.count(), 0);

        // Back on the form, Enter saves what was chosen.
        QTest::keyClick(officer, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        // Only the first six columns are compared; the row may have more.
        QCOMPARE(Rows(*FindRecordKind(QStringLiteral("值班记录"))).value(0).mid(0, 6),
                 (QStringList {"1", "吕布", "16", "2015-3-7", "学习", "曾小明"}));
    }

    void classMeetingOnlyOnceADay()
    {
        Register(kTwoClasses);
        Open(QStringLiteral("班会记录"));
        QSignalSpy changed(m_form.get(), &RecordForm::recordsChanged);
        // The first meeting, for class 1 on today, is saved.
        Confirm();
        QVERIFY(Choose(Choice("组合框_班级"), QStringLiteral("2")));
        // A meeting is refused on a day that already has one, even for another class; the refusal
        // is a warning message and no row is written.
        Confirm(); // another class, the same day
        QCOMPARE(changed.count(), 1);
        const std::optional<PromptCall> refusal = m_prompter->lastMessage();
        QVERIFY(refusal);
        QCOMPARE(refusal->title, QStringLiteral("系统提示"));
        QCOMPARE(refusal->text, QStringLiteral("一天开两次班会，有意思么？搞不懂···"));
        QCOMPARE(refusal->icon, MessageIcon::Warning);

        // On another day the same form saves again, giving one row per day.
        Box("编辑框_日期")->setText(QStringLiteral("2015-3-8"));
        Confirm();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(Rows(*FindRecordKind(QStringLiteral("班会记录"))),
                 (QList<QStringList> {{"1", "2015-3-7", "", "", ""}, {"2", "2015-3-8", "", "", ""}}));
    }

    void refusedConfirmKeepsTheInputsAndWritesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Students>("students");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dropTable");
        // Each row makes confirm fail in a different way: no students, an amount that is not a
        // number or has three decimals, a day that does not exist, a text that is no date, or an
        // insert the database refuses.
        QTest::newRow("no students") << "考勤管理" << Students {} << "编辑框_原因"
                                     << "头疼" << false;
        QTest::newRow("meeting without students") << "班会记录" << Students {} << "编辑框_主题"
                                                  << "安全" << false;
        QTest::newRow("amount no number") << "收支明细" << kTwoClasses << "编辑框_金额"
                                          << "abc" << false;
        QTest::newRow("amount with three decimals") << "收支明细" << kTwoClasses << "编辑框_金额"
                                                    << "1.505" << false;
        QTest::newRow("no such day") << "考勤管理" << kTwoClasses << "编辑框_日期"
                                     << "2015-2-30" << false;
        QTest::newRow("no date") << "班会记录" << kTwoClasses << "编辑框_日期"
                                 << "明天" << false;
        QTest::newRow("insert refused") << "奖惩记录" << kTwoClasses << "编辑框_原因"
                                        << "迟到" << true;
    }

    void refusedConfirmKeepsTheInputsAndWritesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(Students, students);
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(bool, dropTable);
        Register(students);
        Open(kind);
        SetInputText(Input(control), text);
        // Dropping the kind's table after the form opened makes the insert fail in the database
        // rather than in the form's checks.
        if (dropTable)
            Run(QStringLiteral("drop table [%1]").arg(kind));
        QSignalSpy changed(m_form.get(), &RecordForm::recordsChanged);
        Confirm();
        QCOMPARE(changed.count(), 0);
        // Exactly one prompt, an error warning, and no change signal; the input keeps the text
        // that was refused.
        QCOMPARE(m_prompter->calls().size(), std::size_t {1});
        QCOMPARE(m_prompter->calls().front().title, QStringLiteral("出错啦"));
        QCOMPARE(m_prompter->calls().front().icon, MessageIcon::Warning);
        QCOMPARE(InputText(Input(control)), text);
        // With the table dropped, Rows has nothing to select, so the empty table is checked only
        // in the other rows.
        if (!dropTable)
            QCOMPARE(Rows(*FindRecordKind(kind)), QList<QStringList> {});
    }

    // A confirm the database refuses (here: the file is held by another connection) leaves every
    // input as the person set it, by keys as a person does; the retry then stores exactly that.
    // Before, a retried expense of 收支明细 could be stored as 收入.
    void refusedEntryKeepsEveryChoice_data() { KindsTable(); }

    void refusedEntryKeepsEveryChoice()
    {
        QFETCH(QString, kind);
        const RecordKind& recordKind = *FindRecordKind(kind);
        Register({"1,张三,11", "2,李四,21"});
        Open(kind);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QStringList entered;
        for (const FormInput& input : recordKind.entryForm.inputs) {
            QWidget* widget = Input(input.control);
            if (auto* choice = qobject_cast<QComboBox*>(widget)) {
                // The last item: the second class, the other funds direction, the last reason.
                if (input.type == FormInput::Class || input.type == FormInput::Choice) {
                    choice->setFocus();
                    // Down is pressed until the last item, the way a person reaches it, so the
                    // form's key handling and not a direct index change sets the value.
                    while (choice->currentIndex() < choice->count() - 1)
                        QTest::keyClick(choice, Qt::Key_Down);
                }
            } else if (input.type == FormInput::Date) {
                // Selecting all first makes the typed day replace the default one.
                Box("编辑框_日期")->selectAll();
                QTest::keyClicks(widget, QStringLiteral("2015-12-25"));
            } else if (recordKind.FindColumn(input.column)->type == ColumnType::Integer) {
                Box(qPrintable(input.control))->selectAll();
                QTest::keyClicks(widget, QStringLiteral("12"));
            } else if (recordKind.FindColumn(input.column)->type == ColumnType::Amount) {
                Box(qPrintable(input.control))->selectAll();
                QTest::keyClicks(widget, QStringLiteral("12.5"));
            } else if (qobject_cast<QLineEdit*>(widget)) {
                // Other one-line boxes get one character typed onto their initial text; multi-line
                // boxes are left as they start.
                TypeText(widget, QStringLiteral("补"));
            }
        }
        for (const FormInput& input : recordKind.entryForm.inputs)
            entered << InputText(Input(input.control));
        // The first input of every kind with a form is its class, now the second one.
        QCOMPARE(entered.at(0), QStringLiteral("2"));

        // A second connection to the same database file stays open only across the first Confirm.
        // Closing it before the retry lets the same inputs be stored.
        DbConnection holder;
        QVERIFY(holder.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
        Confirm();
        holder.Close();
        QVERIFY(m_prompter->lastMessage());
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
        QStringList shown;
        for (const FormInput& input : recordKind.entryForm.inputs)
            shown << InputText(Input(input.control));
        // Every input must show after the refusal exactly what it showed before it.
        QCOMPARE(shown, entered);

        // Cleared so that an empty call list after the retry means the retry raised no message.
        m_prompter->clear();
        Confirm();
        QVERIFY(m_prompter->calls().empty());
        // Exactly one row, equal to what was entered, so nothing from the refused attempt was
        // written.
        QCOMPARE(Rows(recordKind), QList<QStringList> {entered});
    }

    // A roll of the wheel over a choice the person is not working in changes nothing: the expense
    // stays an expense. In the choice itself, the wheel chooses as usual.
    void wheelChangesOnlyAFocusedChoice()
    {
        Register(kTwoClasses);
        Open(QStringLiteral("收支明细"));
        m_form->show();
        // The window must be active so setFocus and the key press reach the choice.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QComboBox* direction = Choice("组合框_收支");
        direction->setFocus();
        // One Down from the first item gives the second.
        QTest::keyClick(direction, Qt::Key_Down);
        QCOMPARE(direction->currentText(), QStringLiteral("支出"));
        // Focus moves to the amount box, so the next roll reaches a choice without focus.
        Box("编辑框_金额")->setFocus();
        const auto roll = [direction] {
            const QPointF at = direction->rect().center();
            // An angle delta of (0, 120) is one notch of the wheel away from the user. In the
            // focused choice this moves back one item.
            QWheelEvent wheel(at, direction->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(direction, &wheel);
        };
        roll();
        QCOMPARE(direction->currentText(), QStringLiteral("支出"));
        direction->setFocus();
        roll();
        QCOMPARE(direction->currentText(), QStringLiteral("收入"));
    }

    void archivingCopiesEachFileOnceIntoTheMeetingsDay()
    {
        Open(QStringLiteral("班会记录"));
        const QString a = Source(QStringLiteral("a.doc"), "first");
        const QString b = Source(QStringLiteral("b.ppt"), "second");
        // The archive folder for a day is the class meeting directory joined with that day's text.
        const QString archive = QDir(m_state->user.semester.classMeetingDirectory).filePath(QStringLiteral("2015-3-7"));
        // The first file is offered twice; the second offer is refused with a message and not
        // copied again.
        for (const QString& path : {a, b, a}) {
            m_prompter->pushText(path);
            Browse();
        }
        // The last dialog is cancelled, which adds nothing and shows no message.
        m_prompter->pushText(std::nullopt);
        Browse();

        // Each archived name is followed by the separator; the repeated name is not listed again.
        QCOMPARE(Box("编辑框_存档")->text(), QStringLiteral("a.doc|b.ppt|"));
        QCOMPARE(Tree(archive), (QStringList {"a.doc", "b.ppt"}));
        QFile copied(QDir(archive).filePath(QStringLiteral("b.ppt")));
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), QByteArray("second"));

        const std::vector<PromptCall>& calls = m_prompter->calls();
        // Five calls: three file dialogs, the duplicate warning (the fourth call) and the
        // cancelled dialog.
        QCOMPARE(calls.size(), std::size_t {5});
        QCOMPARE(calls.front().kind, PromptCall::Kind::OpenFile);
        // The file dialog opens on the program's root with a single filter for all files.
        QCOMPARE(calls.front().directory, m_state->paths.root);
        QCOMPARE(calls.front().filters, QStringList {"全部文件（*.*）"});
        const PromptCall& duplicate = calls.at(3);
        QCOMPARE(duplicate.kind, PromptCall::Kind::Message);
        QCOMPARE(duplicate.title, QStringLiteral("系统提示"));
        QCOMPARE(duplicate.text, QStringLiteral("文件重名，请修改原文件名，然后再次执行上述操作即可！"));
        QCOMPARE(duplicate.icon, MessageIcon::Warning);
        QCOMPARE(calls.back().kind, PromptCall::Kind::OpenFile);
    }

    // Nothing is created anywhere and nothing is listed; the person is told why.
    void archivingRefuses_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("fileName"); // empty: a file that is not there
        // Days that leave the archive directory, or are not a valid day, are refused before any
        // file is asked for. A name holding the separator, or a file that is gone, is refused
        // after it is chosen.
        QTest::addColumn<bool>("asksForFile");
        QTest::newRow("parent directory") << "../x"
                                          << "a.doc" << false;
        QTest::newRow("slashes") << "2015/3/7/.."
                                 << "a.doc" << false;
        QTest::newRow("absolute") << "/tmp/2015-3-7"
                                  << "a.doc" << false;
        QTest::newRow("no such day") << "2015-2-30"
                                     << "a.doc" << false;
        QTest::newRow("empty") << ""
                               << "a.doc" << false;
        QTest::newRow("name with the separator") << "2015-3-7"
                                                 << "a|b.doc" << true;
        QTest::newRow("file gone") << "2015-3-7"
                                   << "" << true;
    }

    void archivingRefuses()
    {
        QFETCH(QString, day);
        QFETCH(QString, fileName);
        QFETCH(bool, asksForFile);
        Open(QStringLiteral("班会记录"));
        Box("编辑框_存档")->setText(QStringLiteral("old.doc|"));
        Box("编辑框_日期")->setText(day);
        // For the missing-file case the path lies in m_sources, but no file is written there.
        const QString chosen
            = fileName.isEmpty() ? QDir(m_sources.path()).filePath(QStringLiteral("gone.doc")) : Source(fileName, "x");
        // A snapshot of the whole semester root, so any stray file or folder shows up as a
        // difference.
        const QStringList before = Tree(m_semester.Root());
        if (asksForFile)
            m_prompter->pushText(chosen);
        Browse();

        // When asksForFile is set the queued path must have been taken; otherwise none was queued.
        // Either way none is left.
        QCOMPARE(m_prompter->remainingAnswers(), 0);
        const std::optional<PromptCall> refusal = m_prompter->lastMessage();
        QVERIFY(refusal);
        QCOMPARE(refusal->title, QStringLiteral("出错啦"));
        QCOMPARE(refusal->icon, MessageIcon::Warning);
        // The archive box keeps its old text after a refusal.
        QCOMPARE(Box("编辑框_存档")->text(), QStringLiteral("old.doc|"));
        QStringList after = Tree(m_semester.Root());
        if (asksForFile) // the day's directory may have been made before the copy failed
            after.removeAll(QDir(m_semester.Root())
                                .relativeFilePath(QDir(m_state->user.semester.classMeetingDirectory).filePath(day)));
        QCOMPARE(after, before);
        // The absolute day must not have made its folder outside the root either.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/2015-3-7")));
    }

private:
    // Only kinds whose form has inputs get a row, so the tests that take every kind run once for
    // each such kind.
    void KindsTable()
    {
        QTest::addColumn<QString>("kind");
        for (const RecordKind& kind : RecordKinds()) {
            if (!kind.entryForm.inputs.empty())
                QTest::newRow(qPrintable(kind.name)) << kind.name;
        }
    }

    void Open(const QString& kind, const QDate& today = kSeventhOfMarch)
    {
        const RecordKind* recordKind = FindRecordKind(kind);
        QVERIFY(recordKind);
        // A new form replaces any earlier one, and today is fixed so the expected dates do not
        // depend on the clock.
        m_form = std::make_unique<RecordForm>(*m_state, *m_prompter, *recordKind, today);
    }

    void OpenShown(const QString& kind)
    {
        Open(kind);
        m_form->show();
        // The form is activated and awaited so key clicks and focus changes reach it.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    // Types on the name choice as a person does: the first key there, the rest wherever the focus
    // went; "\b" is a Backspace.
    NameFilterPopup* TypeOnNameChoice(const QString& typed)
    {
        QComboBox* name = Choice("组合框_姓名");
        name->setFocus();
        // The first character goes to the name choice, which opens the popup and moves focus to
        // its typed box. Every later character goes to whatever has focus.
        TypeText(name, typed.left(1));
        for (const QChar c : typed.mid(1)) {
            if (c == u'\b')
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            else
                TypeText(QApplication::focusWidget(), QString(c));
        }
        // The popup is looked up as a child of the name choice.
        auto* popup = name->findChild<NameFilterPopup*>();
        if (!popup || !popup->isVisible() || QApplication::focusWidget() != popup->TypedBox())
            return nullptr;
        return popup;
    }

    // A null popup gives an empty list, so the comparison fails instead of crashing.
    static QStringList ListedNames(const NameFilterPopup* popup)
    {
        QStringList names;
        for (int row = 0; popup && row < popup->List()->count(); ++row)
            names << popup->List()->item(row)->text();
        return names;
    }

    // Each of these looks up a child by object name and gives null when the form has no such
    // control; tests compare that null to check a control is absent.
    QWidget* Input(const QString& name) const { return m_form->findChild<QWidget*>(name); }
    QComboBox* Choice(const char* name) const { return m_form->findChild<QComboBox*>(QString::fromUtf8(name)); }
    QLineEdit* Box(const char* name) const { return m_form->findChild<QLineEdit*>(QString::fromUtf8(name)); }

    void Confirm()
    {
        // Most forms name their confirm button 按钮_确认; the meeting form names it 按钮_确定.
        QPushButton* confirm = m_form->findChild<QPushButton*>(QStringLiteral("按钮_确认"));
        if (!confirm)
            confirm = m_form->findChild<QPushButton*>(QStringLiteral("按钮_确定"));
        QVERIFY(confirm);
        confirm->click();
    }

    void Browse()
    {
        auto* browse = m_form->findChild<QPushButton*>(QStringLiteral("按钮_浏览"));
        QVERIFY(browse);
        browse->click();
    }

    // A file to archive, outside the program's directories.
    QString Source(const QString& name, const QByteArray& content)
    {
        // Sources live in the temporary directory, outside the semester root, so the Tree
        // snapshots of the root never include them.
        const QString path = QDir(m_sources.path()).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }

    void Run(const QString& statement, const QVariantList& values = {})
    {
        // Each statement runs on its own connection, closed afterwards, so the form's connection
        // and this one never share a transaction.
        DbConnection connection;
        QVERIFY(connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false));
        DbRecordset records;
        records.Bind(connection);
        // A statement without rows answers no; the error text says how it went.
        static_cast<void>(records.Open(statement, values));
        // Any error text fails the test, including one from an insert or a drop.
        QCOMPARE(connection.LastErrorText(), QString());
        connection.Close();
    }

    void Register(const Students& students)
    {
        for (const QString& student : students) {
            // Each entry is class, name and number, split at commas. Class and number are stored
            // as integers, so "1,x,11" inserts 1, "x" and 11.
            const QStringList fields = student.split(u',');
            Run(QStringLiteral("insert into [学生信息] ([班级], [姓名], [学号]) values (?, ?, ?)"),
                {fields.at(0).toInt(), fields.at(1), fields.at(2).toInt()});
        }
    }

    // The kind's rows in the order they were written; dates as 2015-3-7.
    QList<QStringList> Rows(const RecordKind& kind) const
    {
        QList<QStringList> rows;
        DbConnection connection;
        // If the file cannot be opened, a marker row is returned so the comparison fails with the
        // reason in view.
        if (!connection.OpenDatabaseFile(m_state->user.semester.database, QString(), false))
            return {QStringList {QStringLiteral("cannot open"), connection.LastErrorText()}};
        DbRecordset records;
        records.Bind(connection);
        if (records.Open(QStringLiteral("select * from [%1]").arg(kind.name))) {
            while (!records.AtEof()) {
                QStringList row;
                for (int i = 0; i < records.FieldCount(); ++i) {
                    // Column types come from the kind's description by position. Date fields are
                    // written in the list format, so they compare with unpadded text.
                    const bool date = kind.columns.at(static_cast<std::size_t>(i)).type == ColumnType::Date;
                    row << (date ? DateText::ListDateText(records.GetDate(i).date()) : records.GetText(i));
                }
                rows << row;
                if (!records.MoveNext())
                    break; // a row short: the comparison that follows fails
            }
            records.Close();
        }
        connection.Close();
        return rows;
    }

    SemesterFixture m_semester;
    // Holds the source files to archive for the whole test class; it is created once and removed
    // when the test object is destroyed.
    QTemporaryDir m_sources;
    // Set anew by init for each test.
    ProgramState* m_state = nullptr;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<RecordForm> m_form;
};

LUMORA_TEST_MAIN(RecordFormTest)
#include "RecordFormTest.moc"
