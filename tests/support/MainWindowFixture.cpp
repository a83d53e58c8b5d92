/*
 * Start restarts the semester fixture as the administrator with a new prompter and runner,
 * OpenWindow builds the window on them, and Stop drops the window before the state it was made on.
 */
#include "MainWindowFixture.h"

ProgramState* MainWindowFixture::Start()
{
    Stop();
    m_state = m_semester.StartAsAdministrator();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_runner = std::make_unique<ScriptedModalRunner>();
    return m_state;
}

MainWindow* MainWindowFixture::OpenWindow()
{
    m_window.reset();
    if (m_state)
        m_window = std::make_unique<MainWindow>(*m_state, *m_prompter, *m_runner);
    return m_window.get();
}

void MainWindowFixture::Stop()
{
    m_window.reset();
    m_semester.Stop();
    m_state = nullptr;
}
