#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

class ProgramState;
class Prompter;
class QLineEdit;
class QStatusBar;
class QWidget;
struct FormInput;
struct RecordKind;

// The entry form of a class-record kind, built from the kind's EntryForm description: one input
// per column, the class, name and number chosen from the registered students. Every confirm
// (the button, or Enter outside a multi-line box) inserts one row into the kind's table of the
// current semester, says so briefly in the status bar and leaves the form open with its inputs as
// they are, ready for the next record of the same class and day. It knows nothing of the record grid: the caller
// refreshes its list on recordsChanged.
class RecordForm : public QDialog
{
    Q_OBJECT

public:
    RecordForm(ProgramState& state, Prompter& prompter, const RecordKind& kind, QWidget* parent = nullptr);
    // The same, with the day the date box starts on.
    RecordForm(ProgramState& state, Prompter& prompter, const RecordKind& kind, const QDate& today,
               QWidget* parent = nullptr);

signals:
    // Emitted after a row was inserted.
    void recordsChanged();

private:
    void BuildControls();
    void Confirm();
    // A short note in the status bar naming the record just saved; it goes by itself.
    void ShowSavedNote(const QVariantList& values);
    // The row's values in table order, or nothing after the refusal has been shown.
    std::optional<QVariantList> CollectValues();
    // Whether a class meeting is already recorded on that day; nothing after a refusal.
    std::optional<bool> HasMeetingOn(const QDate& day);
    // Copies a chosen file into the archive directory of the meeting's day and lists its name.
    void ArchiveFile();
    // Shows why the form did not do what was asked: what was refused, and the value or reason.
    void Refuse(const QString& what, const QString& why);

    ProgramState& m_state;
    Prompter& m_prompter;
    const RecordKind& m_kind;
    // One per input of the kind's form, in table order.
    std::vector<QWidget*> m_inputs;
    QLineEdit* m_archiveBox = nullptr;
    QLineEdit* m_dateBox = nullptr;
    QStatusBar* m_statusBar = nullptr;
};
