#pragma once

#include "MainWindow.h"
#include "RecordPaneProbe.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"
#include "SemesterFixture.h"

#include <QStringList>

#include <memory>

// Lumora's main window as a person sees it after logging in as the administrator and entering the
// semester 第一学期: the storage is prepared once per test program and copied afresh for each
// test, with a scripted prompter and modal runner of the test's own.
class MainWindowFixture
{
public:
    // Once per test program; false (with the reasons in failures) when storage or semester failed.
    bool Prepare(QStringList& failures) { return m_semester.Prepare(failures); }

    // A fresh copy, logged in and in the semester, with a new prompter and runner; the window is
    // not made yet, so that a test can write what the window is to find.
    ProgramState* Start();
    // The main window on that state (made again when there is one). Not shown.
    MainWindow* OpenWindow();
    // The window goes; the state stays.
    void CloseWindow() { m_window.reset(); }
    // The window goes first, then the state it was made on.
    void Stop();

    ProgramState* State() const { return m_state; }
    ScriptedPrompter* Prompter() const { return m_prompter.get(); }
    ScriptedModalRunner* Runner() const { return m_runner.get(); }
    MainWindow* Window() const { return m_window.get(); }
    // The record pane of the window; only while there is one.
    RecordPaneProbe Pane() const { return RecordPaneProbe(m_window->Browser()); }
    QString Root() const { return m_semester.Root(); }

private:
    SemesterFixture m_semester;
    ProgramState* m_state = nullptr;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<ScriptedModalRunner> m_runner;
    std::unique_ptr<MainWindow> m_window;
};
