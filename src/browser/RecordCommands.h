#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>

class ModalRunner;
class ProgramState;
class Prompter;
class RecordBrowser;
struct RecordKind;
enum class RecordActionId;

// The record toolbar's commands on the kind the browser shows: entry forms, the editing hint,
// deleting, printing, and the exchange of a kind's table with Excel workbooks.
class RecordCommands : public QObject
{
    Q_OBJECT

public:
    RecordCommands(RecordBrowser& browser, ProgramState& state, Prompter& prompter, ModalRunner& runner);

    // Asks the permission check for the command's permission first, when it has one.
    void Run(RecordActionId id);
    // The student form on a row of 学生信息, given as the texts of its cells.
    void OpenStudentForm(const QStringList& cells);

private:
    // The kind's entry form, opened modally unless one is open already.
    void OpenEntryForm(const RecordKind& kind);
    void DeleteSelectedRecord(const RecordKind& kind);
    void ImportWorkbook(const RecordKind& kind);
    void ExportWorkbook(const RecordKind& kind);
    // The list shown, every row of its source in its order, previewed and then printed or saved as
    // a PDF; for 学生信息 the person may take the class roster instead.
    void PrintShownList(const RecordKind& kind);

    RecordBrowser& m_browser;
    ProgramState& m_state;
    Prompter& m_prompter;
    ModalRunner& m_runner;
    QPointer<QDialog> m_entryForm; // while an entry form is open, so that it opens once
};
