/*
 * Starts the record pane on a fresh semester from SemesterFixture, giving it a scripted prompter
 * and a scripted modal runner, and tears all of it down again. Start must follow a successful
 * Prepare. Stop also runs from the destructor, so a test that fails midway still releases the
 * pane.
 */
#include "BrowserFixture.h"

#include "RecordBrowser.h"
#include "ScriptedModalRunner.h"
#include "ScriptedPrompter.h"

#include <QHeaderView>
#include <QTableWidget>

BrowserFixture::BrowserFixture() = default;

BrowserFixture::~BrowserFixture()
{
    Stop();
}

bool BrowserFixture::Prepare(QStringList& failures)
{
    return m_semester.Prepare(failures);
}

bool BrowserFixture::Start()
{
    m_state = m_semester.Start();
    if (!m_state)
        return false;
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_runner = std::make_unique<ScriptedModalRunner>();
    m_browser = std::make_unique<RecordBrowser>(*m_state, *m_prompter, *m_runner);
    m_browser->resize(900, 700);
    m_browser->show();
    return true;
}

void BrowserFixture::SizeGrid(QSize size, int rowHeight)
{
    QTableWidget* grid = m_browser->Grid();
    grid->setFixedSize(size);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The pane measures its row height again after the grid is resized, since the rows per page
    // follow from that measurement.
    m_browser->MeasureRowHeight();
}

void BrowserFixture::Stop()
{
    // The pane first: it holds the prompter, the runner and the state.
    m_browser.reset();
    m_runner.reset();
    m_prompter.reset();
    m_semester.Stop();
    m_state = nullptr;
}
