#pragma once

#include "RecordChange.h"
#include "Result.h"

#include <QUndoCommand>

#include <functional>

class ProgramState;

// One change to the semester's records as a step of the undo stack: taking it back puts the records
// as they were before it, making it again as they were after. The change was made when it is
// pushed, so the push does not make it a second time. A step that cannot be taken (the records
// changed otherwise since) leaves the stack; applied is told either way.
class RecordChangeCommand : public QUndoCommand
{
public:
    using Applied = std::function<void(const RecordChange& change, RecordChange::Side side, const Outcome& outcome)>;

    RecordChangeCommand(ProgramState& state, RecordChange change, const QString& caption, Applied applied);

    void undo() override;
    void redo() override;

private:
    void Put(RecordChange::Side side);

    ProgramState& m_state;
    const RecordChange m_change;
    const Applied m_applied;
    bool m_pushed = false;
};
