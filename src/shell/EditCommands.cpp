/*
 * Ties a QUndoStack to the 编辑 menu. Changes reported by RecordHistory::changeRecorded reach
 * Record, which wraps each one in a RecordChangeCommand on the stack, and 撤销 and 重做 run those
 * commands back or forward. Each run ends in Applied, which shows any failure and calls reload for
 * the change's kind. The stack remembers the semester database and the user name its steps belong
 * to, and it is cleared as soon as either stops matching.
 */
#include "EditCommands.h"

#include "ModalRunner.h"
#include "ProgramState.h"
#include "RecordChangeCommand.h"
#include "RecordHistory.h"
#include "RecycleBinWindow.h"
#include "ReportFailure.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace {

const QString kUndo = QStringLiteral("撤销");
const QString kRedo = QStringLiteral("重做");

QString Caption(const QString& verb, const QString& step)
{
    // For example, "撤销" with the step "删除 考勤管理 3 条" gives "撤销 删除 考勤管理 3 条"; an empty step leaves
    // just "撤销".
    return step.isEmpty() ? verb : verb + u' ' + step;
}

} // namespace

EditCommands::EditCommands(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* window,
                           std::function<void(const QString& kind)> reload)
    : QObject(window)
    , m_state(state)
    , m_prompter(prompter)
    , m_runner(runner)
    , m_window(window)
    , m_reload(std::move(reload))
    , m_menu(new QMenu(QStringLiteral("编辑(&E)"), window))
{
    m_undo = m_menu->addAction(kUndo);
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redo = m_menu->addAction(kRedo);
    m_redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The shortcuts work while the menu is closed: the window holds the actions too.
    window->addAction(m_undo);
    window->addAction(m_redo);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("回收站")), &QAction::triggered, this, &EditCommands::OpenRecycleBin);

    const auto follow = [this] {
        m_undo->setEnabled(m_steps.canUndo());
        m_undo->setText(Caption(kUndo, m_steps.undoText()));
        m_redo->setEnabled(m_steps.canRedo());
        m_redo->setText(Caption(kRedo, m_steps.redoText()));
    };
    // Connected to three signals so the captions and enabled state follow every push, undo, redo
    // and clear.
    connect(&m_steps, &QUndoStack::indexChanged, this, follow);
    connect(&m_steps, &QUndoStack::canUndoChanged, this, follow);
    connect(&m_steps, &QUndoStack::canRedoChanged, this, follow);
    // Run once now so both actions start disabled, with bare captions.
    follow();
    connect(m_undo, &QAction::triggered, this, &EditCommands::Undo);
    connect(m_redo, &QAction::triggered, this, &EditCommands::Redo);
    // Checked as the menu opens, so steps from another semester or login are cleared before their
    // captions are shown.
    connect(m_menu, &QMenu::aboutToShow, this, &EditCommands::StepsAreCurrent);
    // An import records its change off the window's thread: the step is pushed here, in turn.
    connect(&m_state.History(), &RecordHistory::changeRecorded, this, &EditCommands::Record);
}

void EditCommands::Undo()
{
    // Steps are only taken while they belong to the current semester, the current user and a live
    // login. Otherwise the stack is emptied and nothing runs.
    if (StepsAreCurrent() && m_steps.canUndo())
        m_steps.undo();
}

void EditCommands::Redo()
{
    if (StepsAreCurrent() && m_steps.canRedo())
        m_steps.redo();
}

void EditCommands::OpenRecycleBin()
{
    // The window lives on the stack for the modal run, and its connection goes away with it.
    RecycleBinWindow window(m_state, m_prompter, m_window);
    connect(&window, &RecycleBinWindow::recordsRestored, this, [this](const QString& kind) { m_reload(kind); });
    m_runner.Run(window);
}

void EditCommands::Record(const QString& semesterDatabase, const RecordChange& change, const QString& caption)
{
    // Compared with the database the change reports, not the current state, so the first change
    // after switching semesters starts a fresh stack.
    if (semesterDatabase != m_stepsSemester || m_state.user.userName != m_stepsUser) {
        m_steps.clear();
        m_stepsSemester = semesterDatabase;
        m_stepsUser = m_state.user.userName;
    }
    // The stack owns the command from here on.
    m_steps.push(new RecordChangeCommand(
        m_state, change, caption, [this](const RecordChange& applied, RecordChange::Side side, const Outcome& outcome) {
            // Side Before means the change was taken back, which picks the wording "没有撤销" over
            // "没有重做".
            Applied(applied, side == RecordChange::Side::Before, outcome.Error());
        }));
}

bool EditCommands::StepsAreCurrent()
{
    // After a logout the steps are cleared, even for the same user and semester.
    if (m_state.user.semester.database == m_stepsSemester && m_state.user.userName == m_stepsUser
        && m_state.user.loggedIn)
        return true;
    m_steps.clear();
    return false;
}

void EditCommands::Applied(const RecordChange& change, bool takenBack, const QString& failure)
{
    if (!failure.isEmpty())
        ReportFailure(m_prompter, m_window, takenBack ? QStringLiteral("没有撤销") : QStringLiteral("没有重做"),
                      failure);
    // The reload runs even after a failure, so the view shows the records as they now stand.
    m_reload(change.kind);
}
