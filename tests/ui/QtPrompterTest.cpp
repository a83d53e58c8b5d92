/*
 * Drives QtPrompter's real modal dialogs. Each test schedules a handler with WhenModalShows, then
 * calls the prompter, whose exec() loop runs that handler once the dialog is up. The handler
 * records what the dialog shows (title, text, icon, buttons, filters) and answers it by clicking,
 * typing or pressing Escape. The test then compares both the record and the prompter's return
 * value with the expected row. The _data functions supply rows that QtTest runs one by one through
 * the test of the same name.
 */
#include "QtPrompterTest.h"

#include "ProgramStart.h"
#include "QtPrompter.h"
#include "TypeText.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

// Schedules act for when the dialog about to be exec()ed is up: the timer fires inside its loop.
// A dialog that act leaves open (a failed check returns early) is rejected, so that exec() returns
// and the failure is reported instead of hanging the test.
void WhenModalShows(std::function<void(QWidget&)> act, int triesLeft = 100)
{
    // A zero timer runs after the events already queued, so each try gives a pending exec() a
    // chance to open its dialog; after 100 empty tries it gives up and act is never called.
    QTimer::singleShot(0, [act = std::move(act), triesLeft]() mutable {
        // Held as a QPointer so that a dialog which act deletes reads as null below instead of
        // being touched after deletion.
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal) {
            if (triesLeft > 0)
                WhenModalShows(std::move(act), triesLeft - 1);
            return;
        }
        act(*modal);
        // A dialog that act already answered is no longer visible and is left alone.
        if (auto* dialog = qobject_cast<QDialog*>(modal.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
}

// What an answer shows in a failure message.
QString Described(const std::optional<QString>& answer)
{
    // An empty string reads as two quote marks, so an empty answer and no answer stay apart in the
    // compare.
    return answer ? QStringLiteral("\"%1\"").arg(*answer) : QStringLiteral("(nothing)");
}

// Labels of visible buttons, sorted so the compare does not depend on the order the style lays
// them out; the expected lists are written in that sorted order.
QStringList ButtonTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->isVisible())
            texts << button->text();
    }
    texts.sort();
    return texts;
}

// Returns the first button with that label, hidden or not, or nullptr when none has it.
QPushButton* ButtonWithText(const QWidget& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Filters in the program's own form, shared by the file dialog tests; the dialog is expected to
// show them with Qt's patterns appended.
const QStringList ExcelFilters {QStringLiteral("Excel文件（*.xls）"), QStringLiteral("Excel 2007文件（*.xlsx）")};

} // namespace

// Lets QTest data columns and QFETCH hold these types.
Q_DECLARE_METATYPE(MessageIcon)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

void QtPrompterTest::showMessageShowsTheBox_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QMessageBox::Icon>("shownIcon");

    QTest::newRow("错误") << QStringLiteral("出错啦") << MessageIcon::Warning << QStringLiteral("出错啦")
                          << QMessageBox::Warning;
    QTest::newRow("提示") << QStringLiteral("提示") << MessageIcon::Information << QStringLiteral("提示")
                          << QMessageBox::Information;
    QTest::newRow("询问") << QStringLiteral("请确认") << MessageIcon::Question << QStringLiteral("请确认")
                          << QMessageBox::Question;
    QTest::newRow("无图标") << QStringLiteral("说明") << MessageIcon::None << QStringLiteral("说明")
                            << QMessageBox::NoIcon;
    // An empty title is shown as 信息：, the title other tests expect for a missing one too.
    QTest::newRow("空标题") << QString() << MessageIcon::Information << QStringLiteral("信息：")
                            << QMessageBox::Information;
}

void QtPrompterTest::showMessageShowsTheBox()
{
    QFETCH(QString, title);
    QFETCH(MessageIcon, icon);
    QFETCH(QString, shownTitle);
    QFETCH(QMessageBox::Icon, shownIcon);
    // Text from stored data can look like markup; the person must see it as it is.
    const QString text = QStringLiteral("学号<b>2023001</b>已存在，\n请换一个。");

    QString seenTitle;
    QString seenText;
    // Start values that no row expects, so if the handler never runs, the compares below fail
    // rather than pass by chance.
    QMessageBox::Icon seenIcon = QMessageBox::Critical;
    Qt::TextFormat seenFormat = Qt::AutoText;
    QStringList seenButtons;
    WhenModalShows([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        QVERIFY(box);
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        seenFormat = box->textFormat();
        seenButtons = ButtonTexts(*box);
        box->button(QMessageBox::Ok)->click();
    });
    QtPrompter().ShowMessage(nullptr, title, text, icon);

    QCOMPARE(seenTitle, shownTitle);
    QCOMPARE(seenText, text);
    QCOMPARE(seenIcon, shownIcon);
    // PlainText keeps the <b> in the text from being rendered as bold.
    QCOMPARE(seenFormat, Qt::PlainText);
    QCOMPARE(seenButtons, QStringList {QStringLiteral("确定")});
}

void QtPrompterTest::askOkCancelAnswersTheButton_data()
{
    QTest::addColumn<int>("how"); // 0: OK, 1: Cancel, 2: Escape
    QTest::addColumn<bool>("answer");

    QTest::newRow("确定") << 0 << true;
    QTest::newRow("取消") << 1 << false;
    QTest::newRow("Esc") << 2 << false;
}

void QtPrompterTest::askOkCancelAnswersTheButton()
{
    QFETCH(int, how);
    QFETCH(bool, answer);

    QString seenTitle;
    QStringList seenButtons;
    WhenModalShows([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        QVERIFY(box);
        seenTitle = box->windowTitle();
        seenButtons = ButtonTexts(*box);
        // how picks the way of answering; Escape must count as a refusal, the same as 取消.
        if (how == 0)
            ButtonWithText(*box, QStringLiteral("确定"))->click();
        else if (how == 1)
            ButtonWithText(*box, QStringLiteral("取消"))->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    const bool answered
        = QtPrompter().AskOkCancel(nullptr, QString(), QStringLiteral("确定要删除吗？"), MessageIcon::Question);

    QCOMPARE(answered, answer);
    // No title was given, so the default title is expected.
    QCOMPARE(seenTitle, QStringLiteral("信息："));
    QCOMPARE(seenButtons, (QStringList {QStringLiteral("取消"), QStringLiteral("确定")}));
}

void QtPrompterTest::askChoiceAnswersTheChosenButton_data()
{
    QTest::addColumn<QString>("button"); // empty: Escape
    QTest::addColumn<std::optional<int>>("answer");

    QTest::newRow("first") << QStringLiteral("学生信息列表") << std::optional<int>(0);
    QTest::newRow("second") << QStringLiteral("班级花名册") << std::optional<int>(1);
    QTest::newRow("取消") << QStringLiteral("取消") << std::optional<int>();
    QTest::newRow("Esc") << QString() << std::optional<int>();
}

void QtPrompterTest::askChoiceAnswersTheChosenButton()
{
    QFETCH(QString, button);
    QFETCH(std::optional<int>, answer);

    QStringList seenButtons;
    WhenModalShows([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        QVERIFY(box);
        seenButtons = ButtonTexts(*box);
        // When LUMORA_SCREENSHOT_DIR is set, the box is also saved there as an image before it is
        // answered.
        const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!directory.isEmpty())
            QVERIFY(box->grab().save(directory + QStringLiteral("/choice-box.png")));
        if (button.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        QPushButton* chosen = ButtonWithText(*box, button);
        QVERIFY(chosen);
        // Sent as a mouse press and release on the button, as a person would do it.
        QTest::mouseClick(chosen, Qt::LeftButton);
    });
    const std::optional<int> answered
        = QtPrompter().AskChoice(nullptr, QStringLiteral("打印"), QStringLiteral("打印什么？"),
                                 {QStringLiteral("学生信息列表"), QStringLiteral("班级花名册")});

    // The answer is the index of the chosen label in the list given to AskChoice; 取消 and Escape
    // give no index.
    QCOMPARE(answered, answer);
    // The box shows 取消 besides the two choices.
    QCOMPARE(seenButtons,
             (QStringList {QStringLiteral("取消"), QStringLiteral("学生信息列表"), QStringLiteral("班级花名册")}));
}

void QtPrompterTest::askSaveChangesAnswersTheButton_data()
{
    QTest::addColumn<QString>("press"); // a button's text, or "Esc"
    // The expected SaveAnswer is kept as int, so the column needs no registered type for it.
    QTest::addColumn<int>("answer");

    QTest::newRow("保存") << QStringLiteral("保存") << int(SaveAnswer::Save);
    QTest::newRow("不保存") << QStringLiteral("不保存") << int(SaveAnswer::Discard);
    QTest::newRow("取消") << QStringLiteral("取消") << int(SaveAnswer::Cancel);
    QTest::newRow("Esc") << QStringLiteral("Esc") << int(SaveAnswer::Cancel);
}

void QtPrompterTest::askSaveChangesAnswersTheButton()
{
    QFETCH(QString, press);
    QFETCH(int, answer);

    QString seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QStringList seenButtons;
    WhenModalShows([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        QVERIFY(box);
        seenText = box->text();
        seenIcon = box->icon();
        seenButtons = ButtonTexts(*box);
        if (press == u"Esc")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            ButtonWithText(*box, press)->click();
    });
    const SaveAnswer answered = QtPrompter().AskSaveChanges(nullptr, QStringLiteral("系统提示"),
                                                            QStringLiteral("“第一章”的内容简介还没有保存，要保存吗？"));

    // Escape maps to Cancel, as the 'Esc' row expects, just like pressing 取消.
    QCOMPARE(int(answered), answer);
    QCOMPARE(seenText, QStringLiteral("“第一章”的内容简介还没有保存，要保存吗？"));
    QCOMPARE(seenIcon, QMessageBox::Question);
    QCOMPARE(seenButtons, (QStringList {QStringLiteral("不保存"), QStringLiteral("保存"), QStringLiteral("取消")}));
}

void QtPrompterTest::askTextAnswersTheTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<std::optional<QString>>("answer");

    QTest::newRow("确定") << QStringLiteral("2024年秋季") << true
                          << std::optional<QString>(QStringLiteral("2024年秋季"));
    // An accepted empty field gives an empty string, not nothing; only 取消 gives nothing.
    QTest::newRow("确定空白") << QString() << true << std::optional<QString>(QString());
    QTest::newRow("取消") << QStringLiteral("2024年秋季") << false << std::optional<QString>();
}

void QtPrompterTest::askTextAnswersTheTypedText()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(std::optional<QString>, answer);
    const QString prompt = QStringLiteral("请输入新学期的名称：\n（例如：2024年秋季）");

    QString seenTitle;
    QString seenInitial;
    bool promptShown = false;
    QStringList seenButtons;
    WhenModalShows([&](QWidget& modal) {
        auto* dialog = qobject_cast<QInputDialog*>(&modal);
        QVERIFY(dialog);
        seenTitle = dialog->windowTitle();
        auto* edit = dialog->findChild<QLineEdit*>();
        QVERIFY(edit);
        // The field's text before any typing, expected to be the default passed to AskText.
        seenInitial = edit->text();
        // Any label showing the whole prompt counts, wherever the dialog places it.
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            promptShown = promptShown || label->text() == prompt;
        seenButtons = ButtonTexts(*dialog);
        // The default text is cleared first, so the answer is only what TypeText enters.
        edit->clear();
        TypeText(edit, typed);
        ButtonWithText(*dialog, accept ? QStringLiteral("确定") : QStringLiteral("取消"))->click();
    });
    const std::optional<QString> answered
        = QtPrompter().AskText(nullptr, QStringLiteral("新建学期"), prompt, QStringLiteral("新学期"));

    // Compared as described text, so a failure prints both answers readably.
    QCOMPARE(Described(answered), Described(answer));
    QCOMPARE(seenTitle, QStringLiteral("新建学期"));
    QCOMPARE(seenInitial, QStringLiteral("新学期"));
    QVERIFY(promptShown);
    QCOMPARE(seenButtons, (QStringList {QStringLiteral("取消"), QStringLiteral("确定")}));
}

void QtPrompterTest::askSaveFileAddsTheFiltersExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("saved");

    // The suffix comes from the type selected when Enter is pressed; a typed extension is kept
    // even when it differs from that type.
    QTest::newRow("无扩展名") << QStringLiteral("成绩") << 0 << QStringLiteral("成绩.xls");
    QTest::newRow("换类型") << QStringLiteral("成绩") << 1 << QStringLiteral("成绩.xlsx");
    QTest::newRow("已有扩展名") << QStringLiteral("成绩.xlsx") << 0 << QStringLiteral("成绩.xlsx");
}

void QtPrompterTest::askSaveFileAddsTheFiltersExtension()
{
    QFETCH(QString, typed);
    QFETCH(int, filterIndex);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    QStringList seenFilters;
    QString seenSelected;
    WhenModalShows([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        QVERIFY(dialog);
        seenFilters = dialog->nameFilters();
        seenSelected = dialog->selectedNameFilter();
        // As the person does it: the type list, then the name, then Enter.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        // Each Down moves the selection one type onward from the first, so filterIndex presses
        // reach that type.
        for (int i = 0; i < filterIndex; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        TypeText(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    const std::optional<QString> answered
        = QtPrompter().AskSaveFile(nullptr, QStringLiteral("导出学生信息"), dir.path(), ExcelFilters);

    QCOMPARE(seenFilters,
             (QStringList {QStringLiteral("Excel文件（*.xls） (*.xls)"),
                           QStringLiteral("Excel 2007文件（*.xlsx） (*.xlsx)")}));
    // The first type is chosen; the dialog names it as the person reads it, without Qt's patterns.
    QCOMPARE(seenSelected, ExcelFilters.value(0));
    // The answer is the full path in the start folder, with the extension added where the row
    // expects it.
    QCOMPARE(Described(answered), Described(std::optional<QString>(dir.filePath(saved))));
}

void QtPrompterTest::askOpenFileAnswersTheChosenFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("学生名单.xls"));
    // The file must exist for the open dialog to accept the typed name; an empty one is enough.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QString seenTitle;
    WhenModalShows([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        QVERIFY(dialog);
        seenTitle = dialog->windowTitle();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        TypeText(name, QStringLiteral("学生名单.xls"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const std::optional<QString> answered
        = QtPrompter().AskOpenFile(nullptr, QStringLiteral("导入学生信息"), dir.path(), ExcelFilters);

    QCOMPARE(seenTitle, QStringLiteral("导入学生信息"));
    QCOMPARE(Described(answered), Described(std::optional<QString>(path)));
}

void QtPrompterTest::askOpenFileCancelledAnswersNothing()
{
    WhenModalShows([](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        QVERIFY(dialog);
        dialog->reject();
    });
    const std::optional<QString> answered
        = QtPrompter().AskOpenFile(nullptr, QStringLiteral("导入学生信息"), QDir::tempPath(), ExcelFilters);

    // A dialog closed without a choice gives no path.
    QCOMPARE(Described(answered), Described(std::optional<QString>()));
}

// The type list shows each type as the program names it, once: "Excel文件（*.xls）", not that
// name followed by Qt's own pattern list.
void QtPrompterTest::fileTypesAreShownOnce()
{
    QStringList shown;
    WhenModalShows([&](QWidget& modal) {
        auto* types = modal.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        // Reads every entry of the type list as it is displayed.
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
        qobject_cast<QDialog*>(&modal)->reject();
    });
    QtPrompter().AskOpenFile(nullptr, QStringLiteral("导入学生信息"), QDir::tempPath(), ExcelFilters);
    QCOMPARE(shown, ExcelFilters);
}

// With Qt's translations installed, as both programs do at start, what Qt's own dialogs say
// themselves is Chinese too: here the complaint about a file name that names no file.
void QtPrompterTest::qtsOwnDialogTextsAreChinese()
{
    // Installed before the dialog opens so that its texts are translated; it is removed and
    // deleted after the call so later tests run without it.
    QTranslator* translator = ProgramStart::InstallQtTranslations(*qApp);
    QVERIFY2(translator, "Qt's Chinese translations are not installed (qt6-translations-l10n)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    QString complaint;
    QStringList buttons;
    WhenModalShows([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        QVERIFY(dialog);
        buttons = ButtonTexts(*dialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        TypeText(name, QStringLiteral("没有这个文件.xls"));
        // Scheduled before Return is pressed, so its timer fires inside the loop of the message
        // box that Return opens for an unknown name. After this handler returns, the outer
        // handler's own check rejects the file dialog, which is still open.
        WhenModalShows([&](QWidget& box) {
            // Anything other than a message box is left untouched.
            if (auto* message = qobject_cast<QMessageBox*>(&box)) {
                complaint = message->text();
                message->accept();
            }
        });
        QTest::keyClick(name, Qt::Key_Return);
    });
    QtPrompter().AskOpenFile(nullptr, QStringLiteral("导入学生信息"), dir.path(), ExcelFilters);
    QCoreApplication::removeTranslator(translator);
    delete translator;

    QVERIFY2(complaint.contains(QStringLiteral("没有这个文件.xls")), qPrintable(complaint));
    QVERIFY2(!complaint.contains(QStringLiteral("File not found")), qPrintable(complaint));
    // Range of CJK Unified Ideographs: with the file name taken out, the complaint must still hold
    // a run of at least four of them, meaning Qt's own text was translated.
    static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]{4,}"));
    QVERIFY2(complaint.remove(QStringLiteral("没有这个文件.xls")).contains(chinese), qPrintable(complaint));
}
