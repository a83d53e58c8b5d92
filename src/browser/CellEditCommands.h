#pragma once

#include <QObject>
#include <QPoint>

class ProgramState;
class Prompter;
class RecordBrowser;
class RecordCommands;
class RecordGrid;
struct RecordKind;

// Changing a record from the grid: a double click opens the student form on a row of 学生信息, or
// lays the cell editor over an editable cell of a class record, whose text then goes into the
// kind's table.
class CellEditCommands : public QObject
{
    Q_OBJECT

public:
    CellEditCommands(RecordBrowser& browser, RecordGrid& grid, RecordCommands& commands, ProgramState& state,
                     Prompter& prompter);

    // A double click at a point of the grid's viewport; either opens only after the permission
    // check allowed 修改 on the kind.
    void Begin(const QPoint& at);
    // Ends an edit in progress: the text goes into the cell and the kind's table, and the kind is
    // shown again from its first page. Without an edit in progress it does nothing.
    void End();

private:
    // The permission check's 修改, before the cell editor or the student form opens.
    bool MayChange(const RecordKind& kind);

    RecordBrowser& m_browser;
    RecordGrid& m_grid;
    RecordCommands& m_commands;
    ProgramState& m_state;
    Prompter& m_prompter;
};
