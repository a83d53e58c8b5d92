/*
 * Run starts the work on a std::thread and keeps the calling thread in a processEvents loop until
 * a finished flag is set. Meanwhile a CloseBlocker refuses Close events on the parent's top-level
 * window. A 50 ms timer moves the work's progress into the optional monitor and turns a refused
 * Advance into Cancel. The worker posts an empty queued call so the waiting loop wakes. Run then
 * joins the thread and rethrows any exception from the work. Because that loop handles queued
 * calls, AskOnWindowThread can block the worker on a BlockingQueuedConnection without a deadlock.
 */
#include "BackgroundTask.h"

#include "Prompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <exception>
#include <thread>

namespace {

// How often the window's thread looks at the work's progress.
constexpr int kLookMs = 50;

// Keeps a window open while the work runs.
class CloseBlocker : public QObject
{
public:
    explicit CloseBlocker(QWidget* window)
        : m_window(window)
    {
        if (m_window)
            m_window->installEventFilter(this);
    }
    ~CloseBlocker() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    CloseBlocker(const CloseBlocker&) = delete;
    CloseBlocker& operator=(const CloseBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The close is ignored and consumed; every other event passes on unchanged.
        if (watched == m_window && event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A QPointer clears itself if the window is destroyed, so the destructor never touches a
    // deleted window.
    QPointer<QWidget> m_window;
};

} // namespace

BackgroundTask::BackgroundTask(Prompter& prompter, QWidget* parent, const QString& title, const QString& label)
    : m_prompter(&prompter)
    , m_parent(parent)
    , m_title(title)
    , m_label(label)
{
}

BackgroundTask::BackgroundTask(QWidget* parent)
    : m_prompter(nullptr)
    , m_parent(parent)
{
}

void BackgroundTask::Run(const std::function<void(TaskProgress& progress)>& work)
{
    const std::unique_ptr<ProgressMonitor> monitor
        = m_prompter ? m_prompter->BeginProgress(m_parent, m_title, m_label) : nullptr;
    TaskProgress progress;
    const CloseBlocker blocker(m_parent ? m_parent->window() : nullptr);

    QString shownLabel = m_label;
    bool looking = false;
    auto look = [&] {
        // A modal progress window handles events while it updates, which may bring the next
        // look round before this one is done.
        if (looking || !monitor)
            return;
        looking = true;
        // Every look asks the window, which hears 取消 only when asked.
        const TaskProgress::State state = progress.Take();
        if (!state.label.isEmpty() && state.label != shownLabel) {
            monitor->SetLabel(state.label);
            shownLabel = state.label;
        }
        const bool goOn
            = state.counted ? monitor->Advance(state.done, state.total) : monitor->AdvanceBar(state.done, state.total);
        if (!goOn)
            progress.Cancel();
        looking = false;
    };
    // A first look before the thread starts lets the monitor show straight away.
    look();

    std::atomic<bool> finished = false;
    std::exception_ptr failure;
    QObject waker;
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        // The flag is set before the wake-up is posted, so the loop sees it once processEvents
        // returns.
        finished = true;
        QMetaObject::invokeMethod(
            &waker, [] {}, Qt::QueuedConnection);
    });

    QTimer timer;
    timer.setInterval(kLookMs);
    QObject::connect(&timer, &QTimer::timeout, look);
    timer.start();
    while (!finished) {
        const QEventLoop::ProcessEventsFlags input
            = QApplication::activeModalWidget() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        QCoreApplication::processEvents(input | QEventLoop::WaitForMoreEvents);
    }
    // The worker captures locals by reference, so it is joined before they go.
    worker.join();
    timer.stop();
    if (failure)
        std::rethrow_exception(failure);
}

bool AskOnWindowThread(QObject* window, const std::function<bool()>& ask)
{
    // A blocking queued call to an object on the current thread would deadlock, so this case calls
    // ask directly.
    if (QThread::currentThread() == window->thread())
        return ask();
    bool answer = false;
    // Run waits in processEvents on the window's thread, so the queued question is taken up there.
    QMetaObject::invokeMethod(
        window, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
    return answer;
}
