#pragma once

#include "RecordPaneProbe.h"
#include "SemesterFixture.h"

#include <QSize>
#include <QStringList>

#include <memory>

class ProgramState;
class RecordBrowser;
class ScriptedModalRunner;
class ScriptedPrompter;

// The record pane on a fresh copy of the semester 第一学期, shown 900×700 with a scripted prompter
// and modal runner: how every test of the record pane starts.
class BrowserFixture
{
public:
    BrowserFixture();
    ~BrowserFixture();

    // Once per test program; false (with the reasons in failures) when the semester failed.
    bool Prepare(QStringList& failures);
    // A fresh semester and a pane on it; false when the semester could not be started.
    bool Start();
    // The grid at a fixed outer size with rows of a fixed height, measured again by the pane: the
    // rows a page holds follow from them alone.
    void SizeGrid(QSize size, int rowHeight);
    void Stop();

    ProgramState* State() const { return m_state; }
    ScriptedPrompter* Prompter() const { return m_prompter.get(); }
    ScriptedModalRunner* Runner() const { return m_runner.get(); }
    RecordBrowser* Browser() const { return m_browser.get(); }
    RecordPaneProbe Pane() const { return RecordPaneProbe(m_browser.get()); }
    QString Root() const { return m_semester.Root(); }

private:
    SemesterFixture m_semester;
    ProgramState* m_state = nullptr;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<ScriptedModalRunner> m_runner;
    std::unique_ptr<RecordBrowser> m_browser;
};
