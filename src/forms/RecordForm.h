#pragma once

#include <QDialog>

class ProgramState;
class Prompter;
struct RecordKind;

// The entry form of a class-record kind, built from the kind's EntryForm description: one input
// per column, the class, name and number chosen from the registered students. Every confirm
// inserts one row into the kind's table of the current semester and leaves the form open with
// its inputs as they are. It knows nothing of the record grid: the caller refreshes its list on
// recordsChanged.
class RecordForm : public QDialog
{
    Q_OBJECT

public:
    RecordForm(ProgramState& state, Prompter& prompter, const RecordKind& kind, QWidget* parent = nullptr);

signals:
    // Emitted after a row was inserted.
    void recordsChanged();
};
