#pragma once

#include "TaskProgress.h"

#include <QString>

#include <functional>

class Prompter;
class QObject;
class QWidget;

// Runs a long piece of work (reading or writing a workbook) on a thread of its own while the
// window's thread goes on: the windows repaint, and the Prompter's progress window shows what
// the work reports and passes its 取消 on to it. Run returns when the work has ended.
//
// Until the progress window shows, the person's clicks and keys wait, as they would while the
// window's thread itself worked; once it shows, it keeps them from the windows behind it. The
// window the work was started from cannot be closed meanwhile, so that whatever the work hands
// back still has somewhere to go. The work must not touch widgets.
class BackgroundTask
{
public:
    BackgroundTask(Prompter& prompter, QWidget* parent, const QString& title, const QString& label);
    // Without a progress window, for work too short to want one and offering no 取消; its reports
    // go nowhere.
    explicit BackgroundTask(QWidget* parent);

    void Run(const std::function<void(TaskProgress& progress)>& work);

    template <typename Result> Result Run(const std::function<Result(TaskProgress& progress)>& work)
    {
        Result result {};
        Run([&](TaskProgress& progress) { result = work(progress); });
        return result;
    }

private:
    Prompter* m_prompter;
    QWidget* m_parent;
    QString m_title, m_label;
};

// From inside a BackgroundTask's work: asks the person a question on the window's thread (the
// thread of window) and waits for the answer; the work's own thread touches no widget. Called
// on the window's thread itself, it simply asks.
bool AskOnWindowThread(QObject* window, const std::function<bool()>& ask);
