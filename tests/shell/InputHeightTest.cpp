/*
 * Checks that every line edit and combo box in every window of the program is tall enough to show
 * a whole line of its font, in each skin and at three font sizes. The window table pairs a name
 * with a factory and is built twice: once to name the data rows, and once to build the window a
 * row asks for. Each row starts the program as administrator, seeds two students, applies the skin
 * and the application font, and shows the window. It then gathers every input whose height is
 * below the style's size hint, or whose hint is below the font's line height. Where a window has
 * the record grid's font slider, the check is repeated at the slider's ends, and cleanup restores
 * the font and style sheet for the next row.
 */
#include "DatabaseEdits.h"
#include "LessonNotesWindow.h"
#include "LoginDialog.h"
#include "MainWindow.h"
#include "PasswordWindow.h"
#include "PermissionMatrixWindow.h"
#include "ProgramState.h"
#include "RecordForm.h"
#include "RecordKinds.h"
#include "RecycleBinWindow.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "SemesterDialog.h"
#include "SemesterFixture.h"
#include "Skin.h"
#include "StudentForm.h"
#include "TavloMainWindow.h"
#include "TavloParameterWindow.h"
#include "TestApplication.h"
#include "TimetableWindow.h"
#include "UserManagerWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// The smallest and the largest size of the font-size slider, in points, and the programs' own.
constexpr int kSmallestPoints = 9;
// Each data row uses one of these three sizes, so every window and skin is checked at the extremes
// and at the usual size.
constexpr int kLargestPoints = 13;
constexpr int kProgramPoints = 10;

using WindowMaker = std::function<std::unique_ptr<QWidget>(ProgramState&, Prompter&, ModalRunner&)>;

// A window under the name that labels its data rows and selects it in the test.
struct NamedWindow
{
    QString name;
    WindowMaker make;
};

// Fixed windows first, then one entry form per record kind, titled with the kind's form title.
std::vector<NamedWindow> EveryWindow()
{
    // Each factory builds a fresh window from the running program's state and the scripted
    // prompter and runner.
    std::vector<NamedWindow> windows {
        {QStringLiteral("主窗口"),
         [](ProgramState& state, Prompter& prompter, ModalRunner& runner) {
             return std::make_unique<MainWindow>(state, prompter, runner);
         }},
        {QStringLiteral("登录"),
         [](ProgramState& state, Prompter& prompter, ModalRunner&) {
             return std::make_unique<LoginDialog>(state, prompter);
         }},
        {QStringLiteral("学期"),
         [](ProgramState& state, Prompter& prompter, ModalRunner&) {
             return std::make_unique<SemesterDialog>(state, prompter);
         }},
        {QStringLiteral("学生信息修改"),
         [](ProgramState& state, Prompter& prompter, ModalRunner&) {
             // An edit form filled with a full record, so the inputs show real text at the size
             // being checked.
             return std::make_unique<StudentForm>(state, prompter, QStringLiteral("修改"),
                                                  QStringList {"1", "杜梓萱", "20230301", "女", "2008-3-1", "无",
                                                               "回族", "本地生", "住校", "", "", "团员", "", ""});
         }},
        {QStringLiteral("权限管理"),
         [](ProgramState& state, Prompter& prompter, ModalRunner&) {
             return std::make_unique<PermissionMatrixWindow>(state, prompter);
         }},
        {QStringLiteral("用户管理"),
         [](ProgramState& state, Prompter& prompter, ModalRunner&) {
             return std::make_unique<UserManagerWindow>(state, prompter, QDate(2015, 3, 7));
         }},
        {QStringLiteral("更改密码"),
         [](ProgramState& state, Prompter& prompter, ModalRunner&) {
             return std::make_unique<PasswordWindow>(state, prompter);
         }},
        {QStringLiteral("备课笔记"),
         [](ProgramState& state, Prompter& prompter, ModalRunner&) {
             return std::make_unique<LessonNotesWindow>(state, prompter);
         }},
        {QStringLiteral("查看课表"),
         [](ProgramState& state, Prompter& prompter, ModalRunner& runner) {
             return std::make_unique<TimetableWindow>(state, prompter, runner);
         }},
        {QStringLiteral("回收站"),
         [](ProgramState& state, Prompter& prompter, ModalRunner&) {
             return std::make_unique<RecycleBinWindow>(state, prompter);
         }},
        {QStringLiteral("Tavlo"),
         [](ProgramState& state, Prompter& prompter, ModalRunner& runner) {
             // Given the data root and an empty string rather than program state.
             return std::make_unique<TavloMainWindow>(state.paths.root, QString(), prompter, runner);
         }},
        {QStringLiteral("Tavlo参数"),
         [](ProgramState& state, Prompter& prompter, ModalRunner&) {
             // Opened on a file path under the data root.
             return std::make_unique<TavloParameterWindow>(state.paths.root + QStringLiteral("/tavlo-test.mdb"),
                                                           prompter);
         }},
    };
    for (const RecordKind& kind : RecordKinds()) {
        // The lambda holds a reference to the kind, so that element of RecordKinds() must still
        // exist when the factory runs.
        windows.push_back({kind.formTitle, [&kind](ProgramState& state, Prompter& prompter, ModalRunner&) {
                               // A kind without its own inputs is entered through the student form
                               // in add mode.
                               if (kind.entryForm.inputs.empty())
                                   return std::unique_ptr<QWidget>(
                                       std::make_unique<StudentForm>(state, prompter, QStringLiteral("新增")));
                               // Both branches return unique_ptr<QWidget> explicitly, because a
                               // lambda's return statements must all deduce one type.
                               return std::unique_ptr<QWidget>(std::make_unique<RecordForm>(state, prompter, kind));
                           }});
    }
    return windows;
}

// Where the text of an input is cut: the height the style needs to show a line of the input's
// own font inside the frame it draws, and the height the input has.
QString Clipped(const QWidget& input)
{
    // The style's minimum hint for the input's font: the height it needs to draw the text inside
    // its frame.
    const int needed = input.minimumSizeHint().height();
    if (input.height() >= needed && needed >= input.fontMetrics().height())
        return {};
    return QStringLiteral("%1 %2 pixels high, needs %3 (line %4)")
        .arg(input.objectName())
        .arg(input.height())
        .arg(needed)
        .arg(input.fontMetrics().height());
}

// Collects the clipped descriptions of one window's inputs, empty when none is clipped.
QStringList ClippedInputs(const QWidget& window)
{
    QStringList clipped;
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) {
        // A combo box's own edit is measured with the combo box.
        if (!qobject_cast<QComboBox*>(box->parentWidget()))
            clipped << Clipped(*box);
    }
    for (const QComboBox* choice : window.findChildren<QComboBox*>())
        clipped << Clipped(*choice);
    // Drops the empty strings Clipped returns for inputs that fit.
    clipped.removeAll(QString());
    return clipped;
}

} // namespace

// Every line edit and combo box of every window shows a whole line of its font: at the slider's
// smallest and largest sizes, in each skin. A fixed pixel height of the original design would
// clip the glyphs of Noto Sans CJK (杜梓萱 read as 朴梓营).
class InputHeightTest : public QObject
{
    Q_OBJECT

private slots:
    // The font saved here is the baseline that each data row and cleanup work from.
    void initTestCase()
    {
        QStringList failures;
        QVERIFY2(m_semester.Prepare(failures), qPrintable(failures.join(u'\n')));
        m_font = QApplication::font();
    }

    void cleanup()
    {
        // The font, style sheet and semester are reset so one row's skin and size never carry into
        // the next.
        QApplication::setFont(m_font);
        qApp->setStyleSheet(QString());
        m_semester.Stop();
    }

    // One row per window, skin and size, for windows × skins × 3 rows.
    void inputsShowAWholeLine_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<int>("points");
        for (const NamedWindow& window : EveryWindow()) {
            for (const QString& skin : SkinNames()) {
                // Row names combine window, skin and points, such as "登录 <skin> 9 pt".
                for (const int points : {kSmallestPoints, kProgramPoints, kLargestPoints})
                    QTest::addRow("%s %s %d pt", qPrintable(window.name), qPrintable(skin), points)
                        << window.name << skin << points;
            }
        }
    }

    void inputsShowAWholeLine()
    {
        QFETCH(QString, window);
        QFETCH(QString, skin);
        QFETCH(int, points);
        // Each row starts a fresh program; cleanup stops it.
        ProgramState* state = m_semester.StartAsAdministrator();
        QVERIFY(state);
        // Students with the long numbers and the names that clipped, for the choices to show.
        for (const QVariantList& student : {QVariantList {1, QStringLiteral("杜梓萱"), 20230301},
                                            QVariantList {1, QStringLiteral("王子涵"), 2023030102}}) {
            // RunStatement answers with an error text; an empty string means the insert succeeded.
            QCOMPARE(RunStatement(state->user.semester.database, QString(),
                                  QStringLiteral("insert into [学生信息] ([班级], [姓名], [学号]) values (?, ?, ?)"),
                                  student),
                     QString());
        }
        QVERIFY(ApplySkin(*qApp, skin));
        // Only the point size changes; the rest of the saved font stays.
        QFont font = m_font;
        font.setPointSize(points);
        QApplication::setFont(font);

        // Declared before the window, so the window, which is given both, is destroyed before
        // them.
        ScriptedPrompter prompter;
        ScriptedModalRunner runner;
        std::unique_ptr<QWidget> shown;
        // Builds only the window whose name matches this row.
        for (const NamedWindow& named : EveryWindow()) {
            if (named.name == window)
                shown = named.make(*state, prompter, runner);
        }
        // Fails when no entry carries the row's window name.
        QVERIFY(shown);
        // The main window as on a 1366 x 768 screen, showing the students; the dialogs open at
        // their own size.
        auto* mainWindow = qobject_cast<MainWindow*>(shown.get());
        // Only the main window is resized; the dialogs keep the size they choose.
        if (mainWindow)
            shown->resize(1366, 768);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        if (mainWindow)
            QVERIFY(mainWindow->SelectNavigationItem(QStringLiteral("学生信息")));
        // Lets the layouts that the new font and the navigation triggered finish before measuring.
        QCoreApplication::processEvents();
        // LUMORA_SCREENSHOT_DIR keeps the pictures for a look.
        const QString directory = qEnvironmentVariable("LUMORA_SCREENSHOT_DIR");
        if (!directory.isEmpty())
            QVERIFY(shown->grab().save(QStringLiteral("%1/%2-%3-%4pt.png").arg(directory, window, skin).arg(points)));
        QStringList clipped = ClippedInputs(*shown);
        // The record grid's slider sizes its font, and with it the cell editor, on its own.
        if (auto* slider = shown->findChild<QSlider*>(QStringLiteral("滑块条1"))) {
            // The slider's minimum and maximum are checked in turn, and each position adds its own
            // clipped inputs.
            for (const int position : {slider->minimum(), slider->maximum()}) {
                slider->setValue(position);
                QCoreApplication::processEvents();
                clipped += ClippedInputs(*shown);
            }
        }
        // All clipped inputs of the row are listed together in the failure text.
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

private:
    SemesterFixture m_semester;
    QFont m_font;
};

LUMORA_TEST_MAIN(InputHeightTest)
#include "InputHeightTest.moc"
