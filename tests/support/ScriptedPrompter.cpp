/*
 * Each prompt is recorded in m_calls, and every prompt that asks something takes the front Answer
 * from the queue m_script. The push methods encode the answers: pushOk and pushChoice accept,
 * pushCancel rejects, pushSaveAnswer accepts unless given Cancel, and pushText accepts only with a
 * text. Progress windows are RecordedProgress objects that write into the prompter's own logs.
 * Each one takes the cancel settings, which BeginProgress resets as it hands them over.
 */
#include "ScriptedPrompter.h"

namespace {

// Only the message boxes pass through this; text, file, folder and progress calls record their
// title as given.
QString BoxTitle(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("信息：") : title;
}

} // namespace

void ScriptedPrompter::pushOk()
{
    // The choice is -1 and the text empty, so a pushOk taken by AskChoice answers nothing, while
    // one taken by AskText answers an empty text.
    m_script.push_back({true, {}, -1});
}

void ScriptedPrompter::pushCancel()
{
    m_script.push_back({false, {}, -1});
}

void ScriptedPrompter::pushChoice(int index)
{
    m_script.push_back({true, {}, index});
}

void ScriptedPrompter::pushSaveAnswer(SaveAnswer answer)
{
    // Cancel is stored as not accepted, so AskSaveChanges answers Cancel through its rejected
    // path; the other answers come back as pushed.
    m_script.push_back({answer != SaveAnswer::Cancel, {}, -1, answer});
}

void ScriptedPrompter::pushText(const std::optional<QString>& text)
{
    // An empty optional becomes a cancel with an empty text.
    m_script.push_back({text.has_value(), text.value_or(QString()), -1});
}

std::optional<PromptCall> ScriptedPrompter::lastMessage() const
{
    // Searches from the newest call back and passes over the choice, text, file, folder, reveal
    // and progress calls.
    for (auto call = m_calls.rbegin(); call != m_calls.rend(); ++call) {
        if (call->kind == PromptCall::Kind::Message || call->kind == PromptCall::Kind::OkCancel
            || call->kind == PromptCall::Kind::SaveChanges)
            return *call;
    }
    return std::nullopt;
}

void ScriptedPrompter::clear()
{
    m_calls.clear();
    m_script.clear();
    m_progress.clear();
    m_barProgress.clear();
    m_progressLabels.clear();
}

void ScriptedPrompter::ShowMessage(QWidget* /*parent*/, const QString& title, const QString& text, MessageIcon icon)
{
    m_calls.push_back({PromptCall::Kind::Message, BoxTitle(title), text, icon, {}, {}, {}, {}});
}

bool ScriptedPrompter::AskOkCancel(QWidget* /*parent*/, const QString& title, const QString& text, MessageIcon icon)
{
    m_calls.push_back({PromptCall::Kind::OkCancel, BoxTitle(title), text, icon, {}, {}, {}, {}});
    // Only accepted is read, so a pushChoice or an accepted pushText taken here also counts as
    // yes.
    const std::optional<Answer> answer = NextAnswer();
    return answer && answer->accepted;
}

std::optional<int> ScriptedPrompter::AskChoice(QWidget* /*parent*/, const QString& title, const QString& text,
                                               const QStringList& choices)
{
    m_calls.push_back({PromptCall::Kind::Choice, BoxTitle(title), text, MessageIcon::Question, {}, {}, {}, choices});
    const std::optional<Answer> answer = NextAnswer();
    // An index out of range, such as pushChoice(3) with three choices, answers nothing, as a
    // cancel would, yet still uses up the answer.
    if (!answer || !answer->accepted || answer->choice < 0 || answer->choice >= choices.size())
        return std::nullopt;
    return answer->choice;
}

SaveAnswer ScriptedPrompter::AskSaveChanges(QWidget* /*parent*/, const QString& title, const QString& text)
{
    m_calls.push_back({PromptCall::Kind::SaveChanges, BoxTitle(title), text, MessageIcon::Question, {}, {}, {}, {}});
    const std::optional<Answer> answer = NextAnswer();
    if (!answer || !answer->accepted)
        return SaveAnswer::Cancel;
    // An accepted answer from pushOk, pushChoice or pushText gives Save, the Answer default.
    return answer->save;
}

std::optional<QString> ScriptedPrompter::AskText(QWidget* /*parent*/, const QString& title, const QString& prompt,
                                                 const QString& initialText)
{
    m_calls.push_back({PromptCall::Kind::Text, title, prompt, MessageIcon::None, initialText, {}, {}, {}});
    return NextText();
}

std::optional<QString> ScriptedPrompter::AskOpenFile(QWidget* /*parent*/, const QString& title,
                                                     const QString& directory, const QStringList& filters)
{
    return AskFile(PromptCall::Kind::OpenFile, title, directory, filters);
}

std::optional<QString> ScriptedPrompter::AskSaveFile(QWidget* /*parent*/, const QString& title,
                                                     const QString& directory, const QStringList& filters)
{
    return AskFile(PromptCall::Kind::SaveFile, title, directory, filters);
}

std::optional<QString> ScriptedPrompter::AskDirectory(QWidget* /*parent*/, const QString& title,
                                                      const QString& directory)
{
    return AskFile(PromptCall::Kind::Directory, title, directory, {});
}

namespace {

class RecordedProgress : public ProgressMonitor
{
public:
    RecordedProgress(std::vector<std::pair<qint64, qint64>>& log, std::vector<std::pair<qint64, qint64>>& barLog,
                     QStringList& labels, int cancelAt, bool cancelAtFirstBar)
        : m_log(log)
        , m_barLog(barLog)
        , m_labels(labels)
        , m_cancelAt(cancelAt)
        , m_cancelAtFirstBar(cancelAtFirstBar)
    {
    }

    void SetLabel(const QString& label) override { m_labels << label; }

    bool Advance(qint64 done, qint64 total) override
    {
        m_log.emplace_back(done, total);
        return Count();
    }

    bool AdvanceBar(qint64 done, qint64 total) override
    {
        m_barLog.emplace_back(done, total);
        // Set before Count runs, so the first AdvanceBar itself answers false.
        if (m_cancelAtFirstBar)
            m_cancelled = true;
        return Count();
    }

private:
    bool Count()
    {
        // Counts advances of both kinds, so with cancelProgressAt(2), one Advance followed by one
        // AdvanceBar cancels at the AdvanceBar. After that, every later advance answers false. The
        // default -1 is never reached, because the count starts at 1.
        if (++m_advances == m_cancelAt)
            m_cancelled = true;
        return !m_cancelled;
    }

    // These refer to the prompter's logs, so a monitor must not outlive its ScriptedPrompter.
    std::vector<std::pair<qint64, qint64>>& m_log;
    std::vector<std::pair<qint64, qint64>>& m_barLog;
    QStringList& m_labels;
    int m_cancelAt;
    bool m_cancelAtFirstBar;
    int m_advances = 0;
    bool m_cancelled = false;
};

} // namespace

std::unique_ptr<ProgressMonitor> ScriptedPrompter::BeginProgress(QWidget* /*parent*/, const QString& title,
                                                                 const QString& label)
{
    m_calls.push_back({PromptCall::Kind::Progress, title, label, MessageIcon::None, {}, {}, {}, {}});
    // Copied and then reset, so the cancel settings apply to this one window; later windows run to
    // the end unless set again.
    const int cancelAt = m_cancelAt;
    const bool cancelAtFirstBar = m_cancelAtFirstBar;
    m_cancelAt = -1;
    m_cancelAtFirstBar = false;
    return std::make_unique<RecordedProgress>(m_progress, m_barProgress, m_progressLabels, cancelAt, cancelAtFirstBar);
}

void ScriptedPrompter::RevealFile(QWidget* /*parent*/, const QString& path)
{
    m_calls.push_back({PromptCall::Kind::RevealFile, {}, path, MessageIcon::None, {}, {}, {}, {}});
}

std::optional<ScriptedPrompter::Answer> ScriptedPrompter::NextAnswer()
{
    if (m_script.empty())
        return std::nullopt;
    // Each asking call uses up one answer, even when it reads only part of it.
    const Answer answer = m_script.front();
    m_script.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompter::NextText()
{
    const std::optional<Answer> answer = NextAnswer();
    if (!answer || !answer->accepted)
        return std::nullopt;
    return answer->text;
}

std::optional<QString> ScriptedPrompter::AskFile(PromptCall::Kind kind, const QString& title, const QString& directory,
                                                 const QStringList& filters)
{
    // The file and folder dialogs leave text empty; the directory and filters hold what was
    // passed.
    m_calls.push_back({kind, title, {}, MessageIcon::None, {}, directory, filters, {}});
    return NextText();
}
