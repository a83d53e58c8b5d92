/*
 * Drives the Tavlo timetable window end to end against a real database file. Every test function
 * gets a fresh temporary root, a ScriptedPrompter that answers and records prompts, and a
 * ScriptedModalRunner that acts inside modal dialogs in place of a person. Open() builds and shows
 * TavloMainWindow on that root, and the TimetableGridDriver helpers click its grid and chooser.
 * Results are checked on screen and also by reading the file back through TimetableFiles; exported
 * workbooks are read back by a Python script and printed PDFs by PdfReader. Answers and dialog
 * scripts are pushed before the click that raises the prompt or dialog.
 */
#include "DbTool.h"
#include "PdfReader.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "TavloMainWindow.h"
#include "TavloParameterWindow.h"
#include "TavloStorage.h"
#include "TestApplication.h"
#include "TimetableFiles.h"
#include "TimetableGridDriver.h"
#include "TimetableStore.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString kPersonal = QStringLiteral("个人课表");
const QString kClass = QStringLiteral("班级课表");
const QString kPersonalParameters = QStringLiteral("个人课表参数");
const QString kClassParameters = QStringLiteral("班级课表参数");
// The seed lists: the personal timetable chooses from these classes and the class timetable from
// these subjects, as the first-start test checks.
const QStringList kClasses = {"11班", "12班", "13班"};
const QStringList kSubjects = {"语文", "数学", "英语"};

// The rows are taken by value, so the caller's copy, usually EmptyTimetable(), stays untouched;
// row and column must be in range.
QList<QStringList> WithCell(QList<QStringList> rows, int row, int column, const QString& value)
{
    rows[row][column] = value;
    return rows;
}

// Python's readers of both workbook formats, as the workbook tests use them.
QJsonObject DumpWithPython(const QString& path)
{
    // The script gets up to 60 seconds; a timeout, a crash or a nonzero exit logs stderr and gives
    // an empty object, so the comparisons that follow fail instead of the test hanging.
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(LUMORA_WORKBOOK_TEST_DATA "/xlsx/dump_workbook.py"), path});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "dump_workbook.py failed:" << process.readAllStandardError();
        return {};
    }
    // Output that is not a JSON object also ends as an empty object.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// Builds a row in the dump's shape: each cell is a pair of kind and value, an empty cell ["empty",
// null], any other ["text", cell].
QJsonArray TextRow(const QStringList& cells)
{
    QJsonArray row;
    for (const QString& cell : cells)
        row.append(cell.isEmpty() ? QJsonArray {QStringLiteral("empty"), QJsonValue()}
                                  : QJsonArray {QStringLiteral("text"), cell});
    return row;
}

} // namespace

// Inherits the grid and chooser helpers from TimetableGridDriver; the Window() override tells them
// which window to act on.
class TavloTest : public QObject, public TimetableGridDriver
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test function gets a new root, prompter and runner, so answers, recorded calls and
        // database files never carry over between tests.
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_prompter = std::make_unique<ScriptedPrompter>();
        m_runner = std::make_unique<ScriptedModalRunner>();
    }

    void cleanup()
    {
        // The window is destroyed before the root is removed, so anything it does on the way out
        // still finds its directory.
        m_window.reset();
        m_root.reset();
    }

    void theFirstStartCreatesTheDatabaseAndSeedsBothLists()
    {
        // The database must not exist before Open(), which creates it with the four tables in this
        // order and seeds both parameter lists.
        QVERIFY(!QFileInfo::exists(Database()));
        Open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Tavlo V1.6"));
        QVERIFY(QFileInfo::exists(Database()));
        QCOMPARE(DbTool().ListTables(Database(), QString(), false),
                 QStringList({kPersonal, kClass, kPersonalParameters, kClassParameters}));
        QCOMPARE(TimetableFiles::Values(Database(), kPersonalParameters), kClasses);
        QCOMPARE(TimetableFiles::Values(Database(), kClassParameters), kSubjects);
        QVERIFY(TimetableFiles::Rows(Database(), kPersonal).isEmpty());
        QCOMPARE(m_window->CurrentTimetable(), kPersonal);
        QCOMPARE(TimetableChoice()->currentText(), kPersonal);
        QCOMPARE(GridTexts(), TimetableStore::EmptyTimetable());
        QCOMPARE(Grid()->columnWidth(1), 88);
        QCOMPARE(ChooserEntries(), kClasses);
        QCOMPARE(m_window->CurrentSkin(), QStringLiteral("科技前卫"));
        QVERIFY(m_window->findChild<QLabel*>(QStringLiteral("超级链接框2")));
        QCOMPARE(m_window->findChild<QPushButton*>(QStringLiteral("按钮1"))->text(), QStringLiteral("另存为Excel"));
        // A first start neither asks anything nor shows a message.
        QVERIFY(m_prompter->calls().empty());
    }

    void anEmptiedListIsSeededAgainWhileAKeptOneStays()
    {
        Open();
        // The window is dropped before the file is edited directly, and the second Open() starts
        // from the edited file.
        m_window.reset();
        // Seeding refills a list only when it has no rows: the emptied subject list gets its three
        // subjects back, while the personal list missing 12班 stays at two entries.
        QCOMPARE(TimetableFiles::Run(Database(), QStringLiteral("delete from 班级课表参数")), QString());
        QCOMPARE(TimetableFiles::Run(Database(), QStringLiteral("delete from 个人课表参数 where 参数 = '12班'")),
                 QString());
        Open();
        QCOMPARE(TimetableFiles::Values(Database(), kClassParameters), kSubjects);
        QCOMPARE(TimetableFiles::Values(Database(), kPersonalParameters), QStringList({"11班", "13班"}));
    }

    void anExistingFileWithoutTablesIsNotRepairedButReported()
    {
        // An existing database file without any tables: Open() leaves it without tables, shows the
        // empty timetable and reports an error titled 出错啦.
        QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("timetable"))));
        QString error;
        QVERIFY2(DbTool().CreateDatabase(Database(), QString(), error), qPrintable(error));
        Open();
        QVERIFY(DbTool().ListTables(Database(), QString(), false).isEmpty());
        QCOMPARE(GridTexts(), TimetableStore::EmptyTimetable());
        QVERIFY(m_prompter->lastMessage().has_value());
        QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("出错啦"));
    }

    void theAuthorsContactIsASetting()
    {
        const QString settings = m_root->filePath(QStringLiteral("settings.ini"));
        // Loading writes settings.ini with the default contact when the file is missing; a value
        // written later under author/contact is what the next load reads.
        QCOMPARE(TavloStorage::LoadAuthorContact(m_root->path()), QStringLiteral("800100200"));
        QVERIFY(QFileInfo::exists(settings));
        QSettings(settings, QSettings::IniFormat)
            .setValue(QStringLiteral("author/contact"), QStringLiteral("信箱 a@b"));
        QCOMPARE(TavloStorage::LoadAuthorContact(m_root->path()), QStringLiteral("信箱 a@b"));
    }

    void thePeriodLabelIsChosenLikeAnyCell()
    {
        Open();
        DoubleClick(0, 0);
        QVERIFY(Chooser()->isVisible());
        // The chooser lies over the cell, one pixel wider and taller than the cell's visual rect.
        QCOMPARE(Chooser()->geometry(), Grid()->visualItemRect(Grid()->item(0, 0)).adjusted(0, 0, 1, 1));
        Chooser()->setCurrentText(QStringLiteral("13班"));
        // Leaving the chooser writes the whole personal timetable at once, with 13班 in cell 0,0.
        LeaveChooser();
        const QList<QStringList> saved = WithCell(TimetableStore::EmptyTimetable(), 0, 0, QStringLiteral("13班"));
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), saved);

        // The chooser opens on what the cell holds.
        Chooser()->setCurrentIndex(0);
        DoubleClick(0, 0);
        QCOMPARE(Chooser()->currentText(), QStringLiteral("13班"));
        // Leaving again without a change writes the same rows.
        LeaveChooser();
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), saved);
    }

    void anOpenChoiceIsSavedBeforeSwitchingOrClosing()
    {
        Open();
        DoubleClick(3, 7);
        Chooser()->setCurrentText(QStringLiteral("12班"));
        // Switching timetables while the chooser is still open first saves the pending 12班 into
        // the personal table; the class table stays empty.
        TimetableChoice()->setCurrentText(kClass);
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal),
                 WithCell(TimetableStore::EmptyTimetable(), 3, 7, QStringLiteral("12班")));
        QVERIFY(TimetableFiles::Rows(Database(), kClass).isEmpty());

        DoubleClick(5, 1);
        Chooser()->setCurrentText(QStringLiteral("英语"));
        // Closing the window likewise saves the pending 英语, now into the class table.
        m_window->close();
        QCOMPARE(TimetableFiles::Rows(Database(), kClass),
                 WithCell(TimetableStore::EmptyTimetable(), 5, 1, QStringLiteral("英语")));
    }

    // Rows 4 and 9 separate morning and afternoon, and row 15 lies below the grid; a double click
    // on any of them opens no chooser and writes nothing.
    void separatorRowsAreNeverChosen_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("morning separator") << 4;
        QTest::newRow("afternoon separator") << 9;
        QTest::newRow("below the last row") << 15;
    }

    void separatorRowsAreNeverChosen()
    {
        QFETCH(int, row);
        Open();
        QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(row, 2));
        QVERIFY(!Chooser()->isVisible());
        QVERIFY(TimetableFiles::Rows(Database(), kPersonal).isEmpty());
    }

    // Unlike a double click, a right click empties labels and separator cells too, and saves the
    // whole timetable; only a point below the last row writes nothing.
    void aRightClickEmptiesAnyCell_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("saved");
        QTest::newRow("three-space label of row 4") << 4 << 0 << true;
        QTest::newRow("period label") << 10 << 0 << true;
        QTest::newRow("separator cell") << 9 << 5 << true;
        QTest::newRow("lesson") << 2 << 3 << true;
        QTest::newRow("below the last row") << 15 << 3 << false;
    }

    void aRightClickEmptiesAnyCell()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, saved);
        Open();
        QTest::mousePress(Grid()->viewport(), Qt::RightButton, Qt::NoModifier, CellCenter(row, column));
        // When saved, the table holds the empty timetable with that one cell blanked; otherwise
        // nothing was written and the table has no rows.
        const QList<QStringList> expected
            = saved ? WithCell(TimetableStore::EmptyTimetable(), row, column, QString()) : QList<QStringList> {};
        QCOMPARE(TimetableFiles::Rows(Database(), kPersonal), expected);
        if (saved)
            QCOMPARE(GridTexts(), expected);
    }

    void switchingTimetablesLoadsTableAndList()
    {
        Open();
        const QList<QStringList> classRows = WithCell(TimetableStore::EmptyTimetable(), 1, 1, QStringLiteral("数学"));
        // The class table is filled through the file and the personal one through the grid, so
        // each switch must load its own rows and its own list.
        QCOMPARE(TimetableFiles::Store(Database(), kClass, classRows), QString());
        DoubleClick(1, 1);
        Chooser()->setCurrentText(QStringLiteral("12班"));
        LeaveChooser();

        TimetableChoice()->setCurrentText(kClass);
        QCOMPARE(m_window->CurrentTimetable(), kClass);
        QCOMPARE(GridTexts(), classRows);
        QCOMPARE(ChooserEntries(), kSubjects);
        // The right click blanks 数学, leaving the class table equal to the empty timetable.
        QTest::mousePress(Grid()->viewport(), Qt::RightButton, Qt::NoModifier, CellCenter(1, 1));
        QCOMPARE(TimetableFiles::Rows(Database(), kClass), TimetableStore::EmptyTimetable());

        TimetableChoice()->setCurrentText(kPersonal);
        // Switching back shows the personal 12班 and offers the class list again.
        QCOMPARE(GridTexts(), WithCell(TimetableStore::EmptyTimetable(), 1, 1, QStringLiteral("12班")));
        QCOMPARE(ChooserEntries(), kClasses);
    }

    // A name ending in .xls or .xlsx is kept; any other name, even one with another suffix such as
    // .2015, gets .xls appended.
    void theExportHoldsTheTwoTimetables_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("bare name") << "课表"
                                   << "课表.xls";
        QTest::newRow("already .xls") << "课表.xls"
                                      << "课表.xls";
        QTest::newRow(".xlsx") << "课表.xlsx"
                               << "课表.xlsx";
        QTest::newRow("other ending") << "课表.2015"
                                      << "课表.2015.xls";
    }

    void theExportHoldsTheTwoTimetables()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        Open();
        DoubleClick(0, 1);
        Chooser()->setCurrentText(QStringLiteral("11班"));
        LeaveChooser();
        m_prompter->pushText(m_root->filePath(chosen));
        ExportButton()->click();

        const QString workbook = m_root->filePath(written);
        // Exactly two prompts: the save dialog, opened in the root with the .xls filter first,
        // then revealing the written file.
        QCOMPARE(m_prompter->calls().size(), size_t(2));
        QCOMPARE(m_prompter->calls()[0].kind, PromptCall::Kind::SaveFile);
        QCOMPARE(m_prompter->calls()[0].directory, m_root->path());
        QCOMPARE(m_prompter->calls()[0].filters.first(), QStringLiteral("Excel文件（*.xls）"));
        QCOMPARE(m_prompter->calls()[1].kind, PromptCall::Kind::RevealFile);
        QCOMPARE(m_prompter->calls()[1].text, workbook);
        QVERIFY(QFileInfo::exists(workbook));
        // The kept name gets no second suffix.
        QVERIFY(!QFileInfo::exists(workbook + QStringLiteral(".xls")));

        const QJsonObject dump = DumpWithPython(workbook);
        // Two sheets, named after the timetables in this order; the personal sheet's first row is
        // the column titles and its second the first timetable row with 11班, while the class
        // sheet, with no stored rows, holds only the titles.
        QCOMPARE(dump[QStringLiteral("names")].toArray(), QJsonArray({kPersonal, kClass}));
        const QJsonArray personal = dump[QStringLiteral("sheets")].toObject()[kPersonal].toArray();
        QCOMPARE(personal.size(), 15);
        QCOMPARE(personal[0].toArray(), TextRow(TimetableStore::ColumnTitles()));
        QCOMPARE(personal[1].toArray(), TextRow(WithCell(TimetableStore::EmptyTimetable(), 0, 1, "11班")[0]));
        QCOMPARE(dump[QStringLiteral("sheets")].toObject()[kClass].toArray(),
                 QJsonArray({TextRow(TimetableStore::ColumnTitles())}));
    }

    void aFailedOrCancelledExportRevealsNothing()
    {
        Open();
        // A cancelled save dialog ends the export after one prompt, with nothing revealed.
        m_prompter->pushText(std::nullopt);
        ExportButton()->click();
        QCOMPARE(m_prompter->calls().size(), size_t(1));

        m_prompter->clear();
        // A path in a folder that does not exist makes the write fail: the second prompt is a
        // warning titled 出错啦 mentioning 没有导出, and nothing is revealed.
        m_prompter->pushText(m_root->filePath(QStringLiteral("没有的文件夹/课表")));
        ExportButton()->click();
        QCOMPARE(m_prompter->calls().size(), size_t(2));
        QCOMPARE(m_prompter->calls()[1].kind, PromptCall::Kind::Message);
        QCOMPARE(m_prompter->calls()[1].title, QStringLiteral("出错啦"));
        QCOMPARE(m_prompter->calls()[1].icon, MessageIcon::Warning);
        QVERIFY(m_prompter->calls()[1].text.contains(QStringLiteral("没有导出")));
    }

    // 打印 in Tavlo: both timetables a page each, without a semester; a cancelled file dialog
    // writes nothing.
    void printPreviewsBothTimetablesAPageEach()
    {
        Open();
        QCOMPARE(TimetableFiles::Store(Database(), kClass, WithCell(TimetableStore::EmptyTimetable(), 1, 2, "数学")),
                 QString());
        const QString path = m_root->filePath(QStringLiteral("课表"));
        // The answers go to the two 保存PDF clicks in order: the first is cancelled, the second
        // names the file, which is written with .pdf appended.
        m_prompter->pushText(std::nullopt);
        m_prompter->pushText(path);
        // The runner stands in for the modal preview: it checks for two pages and clicks 保存PDF
        // twice while the preview is open.
        m_runner->push([](QDialog& preview) {
            QCOMPARE(preview.findChild<QPrintPreviewWidget*>(QStringLiteral("打印预览"))->pageCount(), 2);
            auto* save = preview.findChild<QPushButton*>(QStringLiteral("按钮_保存PDF"));
            QTest::mouseClick(save, Qt::LeftButton);
            QTest::mouseClick(save, Qt::LeftButton);
        });
        // A screenshot is saved only when LUMORA_SCREENSHOT_DIR is set.
        const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!directory.isEmpty())
            QVERIFY(m_window->grab().save(directory + QStringLiteral("/tavlo-window-print.png")));
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("按钮_打印")), Qt::LeftButton);

        // The save dialog opens in the root, and both clicks asked for a file.
        QCOMPARE(m_prompter->calls()[0].kind, PromptCall::Kind::SaveFile);
        QCOMPARE(m_prompter->calls()[0].directory, m_root->path());
        QCOMPARE(m_prompter->calls()[1].kind, PromptCall::Kind::SaveFile);
        const PdfReader pdf(path + QStringLiteral(".pdf"));
        QCOMPARE(pdf.Pages(), 2);
        // Page 1 is the personal timetable with a print date and no semester; page 2 carries the
        // class timetable's 数学.
        const QString personal = PdfReader::Squeezed(pdf.Text(1));
        QVERIFY(personal.contains(QStringLiteral("个人课表")));
        QVERIFY(personal.contains(QStringLiteral("打印日期：")));
        QVERIFY(!personal.contains(QStringLiteral("学期")));
        QVERIFY(PdfReader::Squeezed(pdf.Text(2)).contains(QStringLiteral("数学")));
    }

    void theSkinMenuAndTheAboutBox()
    {
        Open();
        QAction* skin = FindAction(QStringLiteral("魅惑黑红"));
        QVERIFY(skin && skin->isCheckable());
        QVERIFY(FindAction(QStringLiteral("科技前卫"))->isChecked());
        // The skin actions exclude each other: checking 魅惑黑红 unchecks 科技前卫.
        skin->trigger();
        QCOMPARE(m_window->CurrentSkin(), QStringLiteral("魅惑黑红"));
        QVERIFY(skin->isChecked());
        QVERIFY(!FindAction(QStringLiteral("科技前卫"))->isChecked());

        FindAction(QStringLiteral("关于"))->trigger();
        QVERIFY(m_prompter->lastMessage().has_value());
        // The about box shows the contact passed to the window in Open().
        QVERIFY(m_prompter->lastMessage()->text.contains(QStringLiteral("作者联系方式：12345")));
    }

    // The parameter window: each case acts on one type's list and checks the table afterwards.
    void parameterCommands_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("selectedRow"); // -1: none
        QTest::addColumn<QString>("command");
        QTest::addColumn<std::optional<QString>>("input");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("duplicate");
        // Adding a value already in the list changes nothing and warns 参数名重复！.
        QTest::newRow("new 语文 is a duplicate")
            << kClass << kSubjects << -1 << "新建" << std::optional<QString>("语文") << kSubjects << true;
        QTest::newRow("new 物理") << kClass << kSubjects << -1 << "新建" << std::optional<QString>("物理")
                                  << (kSubjects + QStringList {"物理"}) << false;
        QTest::newRow("new, cancelled") << kClass << kSubjects << -1 << "新建" << std::optional<QString>() << kSubjects
                                        << false;
        // Changing the selected value rewrites every entry equal to it, here both 11班 rows.
        QTest::newRow("change a value held twice")
            << kPersonal << QStringList {"11班", "12班", "11班"} << 0 << "修改" << std::optional<QString>("21班")
            << QStringList {"21班", "12班", "21班"} << false;
        // Changing a value to itself counts as a duplicate and changes nothing.
        QTest::newRow("change to itself is a duplicate")
            << kPersonal << kClasses << 1 << "修改" << std::optional<QString>("12班") << kClasses << true;
        // Without a selection, 修改 fills every empty entry with the input.
        QTest::newRow("change without selection works on empty entries")
            << kPersonal << QStringList {"11班", "", "13班"} << -1 << "修改" << std::optional<QString>("12班")
            << kClasses << false;
        QTest::newRow("delete the selected entry") << kPersonal << kClasses << 2 << "删除" << std::optional<QString>()
                                                   << QStringList {"11班", "12班"} << false;
        // Without a selection, 删除 takes out only the empty entries.
        QTest::newRow("delete without selection takes only empty entries")
            << kPersonal << QStringList {"", "11班", ""} << -1 << "删除" << std::optional<QString>()
            << QStringList {"11班"} << false;
        QTest::newRow("clear") << kClass << kSubjects << 0 << "清空" << std::optional<QString>() << QStringList {}
                               << false;
    }

    void parameterCommands()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, stored);
        QFETCH(int, selectedRow);
        QFETCH(QString, command);
        QFETCH(std::optional<QString>, input);
        QFETCH(QStringList, after);
        QFETCH(bool, duplicate);
        Open();
        // The type's parameter table is overwritten with the case's rows before the window opens.
        const QString table = TavloStorage::ParameterTable(type);
        QList<QStringList> rows;
        for (const QString& value : stored)
            rows << QStringList {value};
        QCOMPARE(TimetableFiles::Store(Database(), table, rows), QString());
        // Only 新建 and 修改 ask for a name; an answer pushed for 删除 or 清空 would stay unused and fail
        // the remainingAnswers check.
        if (command != u"删除" && command != u"清空")
            m_prompter->pushText(input);

        QStringList listed;
        QStringList offeredMeanwhile;
        // Runs inside the modal parameter window: chooses the type, selects the row, triggers each
        // action with the command's text, then records the listed values and what the main chooser
        // offers while the window is still open.
        m_runner->push([&](QDialog& dialog) {
            auto& window = dynamic_cast<TavloParameterWindow&>(dialog);
            QCOMPARE(window.windowTitle(), QStringLiteral("参数设定"));
            auto* types = window.findChild<QComboBox*>(QStringLiteral("组合框1"));
            types->setCurrentText(type);
            auto* list = window.findChild<QTableWidget*>(QStringLiteral("超级列表框1"));
            if (selectedRow >= 0)
                list->selectRow(selectedRow);
            for (QAction* action : window.findChildren<QAction*>()) {
                if (action->text() == command)
                    action->trigger();
            }
            for (int row = 0; row < list->rowCount(); ++row) {
                // Column 0 numbers the rows from 1; column 1 holds the value.
                QCOMPARE(list->item(row, 0)->text(), QString::number(row + 1));
                listed << list->item(row, 1)->text();
            }
            offeredMeanwhile = ChooserEntries();
        });
        OpenParameterLink();

        // The file and the window's list must both show the list after the command.
        QCOMPARE(TimetableFiles::Values(Database(), table), after);
        QCOMPARE(listed, after);
        if (duplicate) {
            QVERIFY(m_prompter->lastMessage().has_value());
            QCOMPARE(m_prompter->lastMessage()->title, QStringLiteral("系统提示"));
            QCOMPARE(m_prompter->lastMessage()->text, QStringLiteral("参数名重复！"));
            QCOMPARE(m_prompter->lastMessage()->icon, MessageIcon::Warning);
        } else {
            QVERIFY(!m_prompter->lastMessage().has_value());
        }
        // While the window is open the main chooser offers the list edited; afterwards its own.
        if (input.has_value() || command == u"删除" || command == u"清空")
            QCOMPARE(offeredMeanwhile, duplicate ? TimetableFiles::Values(Database(), kPersonalParameters) : after);
        QCOMPARE(ChooserEntries(), TimetableFiles::Values(Database(), kPersonalParameters));
        // Every pushed answer was used by a prompt.
        QCOMPARE(m_prompter->remainingAnswers(), 0);
    }

    void theParameterWindowAsksWithTheOldValue()
    {
        Open();
        m_prompter->pushText(std::nullopt);
        m_runner->push([](QDialog& dialog) {
            auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("超级列表框1"));
            // A click, then a double click on row 1's value asks for the changed name with 12BAN's
            // old value prefilled; the pushed nullopt cancels it.
            const QPoint at = list->visualItemRect(list->item(1, 1)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        });
        OpenParameterLink();
        QCOMPARE(m_prompter->calls().size(), size_t(1));
        QCOMPARE(m_prompter->calls()[0].title, QStringLiteral("新建"));
        QCOMPARE(m_prompter->calls()[0].text, QStringLiteral("请输入修改后的参数名称"));
        QCOMPARE(m_prompter->calls()[0].initialText, QStringLiteral("12班"));
    }

private:
    void Open()
    {
        // The window gets the root, the contact the about box shows, and the scripted prompter and
        // runner in place of real prompts and dialogs.
        m_window = std::make_unique<TavloMainWindow>(m_root->path(), QStringLiteral("12345"), *m_prompter, *m_runner);
        m_window->show();
        // Waits for exposure so geometry and clicks act on a laid-out window.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void OpenParameterLink()
    {
        auto* link = m_window->findChild<QLabel*>(QStringLiteral("超级链接框2"));
        // Clicking the 超级链接框2 label opens the parameter window, which the script pushed onto the
        // runner then handles.
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
    }

    QString Database() const { return TavloStorage::DatabasePath(m_root->path()); }
    QComboBox* TimetableChoice() const { return m_window->findChild<QComboBox*>(QStringLiteral("组合框_课表")); }
    QPushButton* ExportButton() const { return m_window->findChild<QPushButton*>(QStringLiteral("按钮1")); }

    QAction* FindAction(const QString& text) const
    {
        // Only actions under the menu bar are searched; the first with matching text wins, and
        // none gives null.
        for (QAction* action : m_window->menuBar()->findChildren<QAction*>()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // The window the TimetableGridDriver helpers act on.
    QWidget* Window() const override { return m_window.get(); }

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<ScriptedModalRunner> m_runner;
    std::unique_ptr<TavloMainWindow> m_window;
};

LUMORA_TEST_MAIN(TavloTest)
#include "TavloTest.moc"
