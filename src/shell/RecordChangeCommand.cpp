#include "RecordChangeCommand.h"

#include "ProgramState.h"
#include "RecordStore.h"

RecordChangeCommand::RecordChangeCommand(ProgramState& state, RecordChange change, const QString& caption,
                                         Applied applied)
    : QUndoCommand(caption)
    , m_state(state)
    , m_change(std::move(change))
    , m_applied(std::move(applied))
{
}

void RecordChangeCommand::undo()
{
    Put(RecordChange::Side::Before);
}

void RecordChangeCommand::redo()
{
    // The push calls redo: the change is already made.
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    Put(RecordChange::Side::After);
}

void RecordChangeCommand::Put(RecordChange::Side side)
{
    const Outcome outcome = m_state.Records().Apply(m_change, side);
    // The stack drops a step that could not be taken: the records are as they were, and the steps
    // around it still find what they expect or refuse in turn.
    if (!outcome)
        setObsolete(true);
    m_applied(m_change, side, outcome);
}
