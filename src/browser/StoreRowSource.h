#pragma once

#include "ListQuery.h"
#include "PageBoundary.h"
#include "TableRowSource.h"

#include <QList>
#include <QStringList>

#include <optional>

class RecordStore;

// The rows of a list query, read from the RecordStore a page at a time, for printing: only one
// page is held while a reading runs.
class StoreRowSource : public TableRowSource
{
public:
    StoreRowSource(RecordStore& records, ListQuery query);

    bool Restart(QString& error) override;
    bool Next(QStringList& cells) override;
    void Finish() override;

private:
    // Reads the page after the one held; false when there is none or it cannot be read.
    bool ReadPage();

    RecordStore& m_records;
    ListQuery m_query;
    QList<QStringList> m_page;
    int m_pageNumber = 0;
    std::optional<PageBoundary> m_boundary; // of the page held, where the store tells it
    int m_pageCount = 0;
    qsizetype m_nextRow = 0;
    QString m_error;
};
