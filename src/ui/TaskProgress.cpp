/*
 * Both kinds of report go through Record, which writes label, counts and kind together under the
 * mutex, so Take on the window's thread never copies half a report.
 */
#include "TaskProgress.h"

bool TaskProgress::Report(const QString& label, qint64 done, qint64 total)
{
    return Record(label, done, total, true);
}

bool TaskProgress::ReportShare(const QString& label, qint64 done, qint64 total)
{
    return Record(label, done, total, false);
}

bool TaskProgress::Record(const QString& label, qint64 done, qint64 total, bool counted)
{
    {
        std::lock_guard lock(m_mutex);
        // An empty label keeps the previous one, so a report may move the counts alone.
        if (!label.isEmpty())
            m_state.label = label;
        m_state.done = done;
        m_state.total = total;
        m_state.counted = counted;
    }
    return !m_cancelled;
}

TaskProgress::State TaskProgress::Take() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}
