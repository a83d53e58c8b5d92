#pragma once

#include "Prompter.h"

#include <deque>
#include <optional>
#include <utility>
#include <vector>

// What a window asked of the person, as ScriptedPrompter saw it.
struct PromptCall
{
    enum class Kind
    {
        Message, // ShowMessage
        OkCancel, // AskOkCancel
        Choice, // AskChoice
        SaveChanges, // AskSaveChanges
        Text, // AskText
        OpenFile, // AskOpenFile
        SaveFile, // AskSaveFile
        Directory, // AskDirectory
        RevealFile, // RevealFile
        Progress // BeginProgress
    };

    Kind kind = Kind::Message;
    // As shown: the boxes' empty title is recorded as "信息：".
    QString title;
    // The message, the input box's prompt, the path given to RevealFile, or the progress label.
    QString text;
    MessageIcon icon = MessageIcon::None;
    QString initialText; // AskText
    QString directory; // the file and folder dialogs
    QStringList filters; // the file dialogs
    QStringList choices; // AskChoice
};

// A Prompter for tests: records every call in order and answers from a script filled before the
// action. ShowMessage and RevealFile take no answer from the script. AskOkCancel takes the next
// answer's yes/no; AskChoice its choice; AskSaveChanges its 保存/不保存/取消 (pushOk: 保存,
// pushCancel: 取消); AskText and the file and folder dialogs take its text, or nothing when it is a
// cancel. With the script empty, AskOkCancel answers false, AskSaveChanges 取消 and the others
// nothing.
class ScriptedPrompter : public Prompter
{
public:
    void pushOk();
    void pushCancel();
    // The choice taken at the next AskChoice, by its index.
    void pushChoice(int index);
    void pushSaveAnswer(SaveAnswer answer);
    // A text for an input box or a file dialog; nothing means the person cancelled.
    void pushText(const std::optional<QString>& text);

    const std::vector<PromptCall>& calls() const { return m_calls; }
    // The last message box (ShowMessage, AskOkCancel or AskSaveChanges), if one was shown.
    std::optional<PromptCall> lastMessage() const;
    // Answers pushed but not yet used: a test that scripted more than was asked has a fault.
    int remainingAnswers() const { return static_cast<int>(m_script.size()); }
    // The next progress window cancels at its advance number `advance` (1 for the first); -1, the
    // default, never cancels.
    void cancelProgressAt(int advance) { m_cancelAt = advance; }
    // The next progress window cancels at its first advance of the bar alone (AdvanceBar): the
    // first report of work such as reading a file.
    void cancelProgressAtFirstBar() { m_cancelAtFirstBar = true; }
    // Every (done, total) the progress windows were given with a count, in order.
    const std::vector<std::pair<qint64, qint64>>& progress() const { return m_progress; }
    // Every (done, total) they were given for the bar alone (AdvanceBar), in order.
    const std::vector<std::pair<qint64, qint64>>& barProgress() const { return m_barProgress; }
    // Every label a progress window was given after it began, in order.
    const QStringList& progressLabels() const { return m_progressLabels; }
    // Forgets the calls and the unused answers.
    void clear();

    void ShowMessage(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) override;
    bool AskOkCancel(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) override;
    std::optional<int> AskChoice(QWidget* parent, const QString& title, const QString& text,
                                 const QStringList& choices) override;
    SaveAnswer AskSaveChanges(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& prompt,
                                   const QString& initialText) override;
    std::optional<QString> AskOpenFile(QWidget* parent, const QString& title, const QString& directory,
                                       const QStringList& filters) override;
    std::optional<QString> AskSaveFile(QWidget* parent, const QString& title, const QString& directory,
                                       const QStringList& filters) override;
    std::optional<QString> AskDirectory(QWidget* parent, const QString& title, const QString& directory) override;
    std::unique_ptr<ProgressMonitor> BeginProgress(QWidget* parent, const QString& title,
                                                   const QString& label) override;
    void RevealFile(QWidget* parent, const QString& path) override;

private:
    struct Answer
    {
        bool accepted = false;
        QString text;
        int choice = -1;
        SaveAnswer save = SaveAnswer::Save;
    };

    std::optional<Answer> NextAnswer();
    std::optional<QString> NextText();
    std::optional<QString> AskFile(PromptCall::Kind kind, const QString& title, const QString& directory,
                                   const QStringList& filters);

    std::vector<PromptCall> m_calls;
    std::vector<std::pair<qint64, qint64>> m_progress, m_barProgress;
    QStringList m_progressLabels;
    int m_cancelAt = -1;
    bool m_cancelAtFirstBar = false;
    std::deque<Answer> m_script;
};
