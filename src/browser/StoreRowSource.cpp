#include "StoreRowSource.h"

#include "RecordStore.h"

namespace {

// Rows read per request: enough that a long list takes few readings, few enough to hold.
constexpr int kRowsPerRead = 500;

} // namespace

StoreRowSource::StoreRowSource(RecordStore& records, ListQuery query)
    : m_records(records)
    , m_query(std::move(query))
{
}

bool StoreRowSource::Restart(QString& error)
{
    m_page.clear();
    m_pageNumber = 0;
    m_boundary.reset();
    m_pageCount = 0;
    m_nextRow = 0;
    m_error.clear();
    if (!m_query.opens)
        return true;
    if (!ReadPage()) {
        error = m_error;
        return m_error.isEmpty();
    }
    return true;
}

bool StoreRowSource::ReadPage()
{
    if (m_pageNumber > 0 && m_pageNumber >= m_pageCount)
        return false;
    // Each page read on from the last row of the one before, where the store can.
    const Result<RecordPage> page
        = m_records.Page({m_query.kind, m_query.query, m_pageNumber + 1, kRowsPerRead, m_boundary});
    if (!page) {
        m_error = page.Error();
        return false;
    }
    m_pageNumber = page->page;
    m_boundary = page->boundary;
    m_pageCount = page->pageCount;
    m_page = page->rows;
    m_nextRow = 0;
    return !m_page.isEmpty();
}

bool StoreRowSource::Next(QStringList& cells)
{
    if (m_nextRow >= m_page.size() && !ReadPage())
        return false;
    cells = m_page[m_nextRow++];
    return true;
}

void StoreRowSource::Finish()
{
    m_page.clear();
}
