#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>

class ModalRunner;
class ProgramState;
class Prompter;
class QAction;
class QMenu;
class QWidget;
struct RecordChange;

// The 编辑 menu: 撤销 and 重做 (Ctrl+Z, Ctrl+Y) of the changes made to the records in this run, with
// captions naming the change ("撤销 删除 考勤管理 3 条"), and the 回收站 window. The steps are of one
// semester and one user: entering another semester or logging in as someone else forgets them.
// After a step is taken back or made again, reload shows the kind's records again.
class EditCommands : public QObject
{
    Q_OBJECT

public:
    EditCommands(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* window,
                 std::function<void(const QString& kind)> reload);

    QMenu* Menu() const { return m_menu; }
    QAction* UndoAction() const { return m_undo; }
    QAction* RedoAction() const { return m_redo; }
    const QUndoStack& Steps() const { return m_steps; }

    void Undo();
    void Redo();
    void OpenRecycleBin();

private:
    void Record(const QString& semesterDatabase, const RecordChange& change, const QString& caption);
    // Forgets the steps when the semester or the login is no longer theirs; answers whether they are.
    bool StepsAreCurrent();
    void Applied(const RecordChange& change, bool takenBack, const QString& failure);

    ProgramState& m_state;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    QWidget* m_window;
    std::function<void(const QString& kind)> m_reload;
    QUndoStack m_steps;
    QString m_stepsSemester;
    QString m_stepsUser;
    QMenu* m_menu;
    QAction* m_undo;
    QAction* m_redo;
};
