#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

// The icons of the program's message boxes, by the numbers the earlier programs used.
enum class MessageIcon
{
    None = 0,
    Question = 32,
    Warning = 48,
    Information = 64,
};

// The answer to a question whether to keep changes that are not saved yet.
enum class SaveAnswer
{
    Save, // 保存
    Discard, // 不保存
    Cancel, // 取消: stay where the changes are
};

// The progress of a long task that the person may cancel.
class ProgressMonitor
{
public:
    virtual ~ProgressMonitor() = default;

    // Shows done of total; answers false once the person has cancelled.
    virtual bool Advance(qint64 done, qint64 total) = 0;
    // Moves the bar to done of total without showing the count, for work measured in a unit a
    // person does not count (bytes of a file read); answers false once the person has cancelled.
    virtual bool AdvanceBar(qint64 done, qint64 total) = 0;
    // Replaces the text above the bar, for a task that goes through several steps.
    virtual void SetLabel(const QString& label) = 0;
};

// Everything the program asks of the person in front of it, through one seam: message boxes,
// OK/Cancel questions, input boxes, file dialogs and showing a file in the file manager. The Qt
// implementation shows the real dialogs; tests give a scripted one that records each call and
// answers from its script. Nothing outside src/ui calls Qt's dialogs directly.
class Prompter
{
public:
    virtual ~Prompter() = default;

    // A message box with an OK button. An empty title is shown as "信息：".
    virtual void ShowMessage(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) = 0;
    // A box with OK and Cancel; answers true for OK.
    virtual bool AskOkCancel(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) = 0;
    // A question answered by one of several choices: a button for each, in order, and 取消.
    // Answers the index of the choice taken, nothing when cancelled.
    virtual std::optional<int> AskChoice(QWidget* parent, const QString& title, const QString& text,
                                         const QStringList& choices)
        = 0;
    // A question with 保存, 不保存 and 取消 about changes that would otherwise be lost. Closing the
    // box answers Cancel, which loses nothing.
    virtual SaveAnswer AskSaveChanges(QWidget* parent, const QString& title, const QString& text) = 0;
    // An input box; answers nothing when cancelled.
    virtual std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& prompt,
                                           const QString& initialText)
        = 0;
    // File dialogs. filters are entries such as "Excel文件（*.xls）"; the first is selected.
    // Answers nothing when cancelled.
    virtual std::optional<QString> AskOpenFile(QWidget* parent, const QString& title, const QString& directory,
                                               const QStringList& filters)
        = 0;
    virtual std::optional<QString> AskSaveFile(QWidget* parent, const QString& title, const QString& directory,
                                               const QStringList& filters)
        = 0;
    // A folder dialog starting in directory; answers the chosen folder, nothing when cancelled.
    virtual std::optional<QString> AskDirectory(QWidget* parent, const QString& title, const QString& directory) = 0;
    // A progress window for a task that may take more than a moment: it appears only once the
    // task has lasted a moment, offers to cancel it, and goes when the monitor is destroyed.
    virtual std::unique_ptr<ProgressMonitor> BeginProgress(QWidget* parent, const QString& title, const QString& label)
        = 0;
    // Shows the file selected in the desktop's file manager, or its folder where that cannot be done.
    virtual void RevealFile(QWidget* parent, const QString& path) = 0;
};
