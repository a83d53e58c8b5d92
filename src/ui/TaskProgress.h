#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// How far a piece of work running on a thread of its own has come, as the work reports it and
// the window's thread shows it; and the person's 取消, as the window's thread hears it and the
// work sees it at its next report. Every member may be called from either thread.
class TaskProgress
{
public:
    // The work has done `done` of `total`, counted in things a person counts (rows), under the
    // label (empty: the label stays). Answers false once cancelled.
    bool Report(const QString& label, qint64 done, qint64 total);
    // The same for work measured in a unit a person does not count (bytes of a file read): the
    // bar moves, no count is shown.
    bool ReportShare(const QString& label, qint64 done, qint64 total);
    bool Cancelled() const { return m_cancelled; }
    void Cancel() { m_cancelled = true; }

    struct State
    {
        QString label; // empty until the work gives one
        qint64 done = 0, total = 0;
        bool counted = true;
    };
    // The latest report.
    State Take() const;

private:
    bool Record(const QString& label, qint64 done, qint64 total, bool counted);

    std::atomic<bool> m_cancelled = false;
    mutable std::mutex m_mutex;
    State m_state;
};
