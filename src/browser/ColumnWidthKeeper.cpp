#include "ColumnWidthKeeper.h"

#include "RecordGrid.h"
#include "RecordKinds.h"

#include <QHeaderView>

ColumnWidthKeeper::ColumnWidthKeeper(RecordGrid& grid, const QString& settingsPath, int fontStep)
    : QObject(&grid)
    , m_grid(grid)
    , m_memory(settingsPath)
    , m_fontStep(fontStep)
{
    connect(grid.horizontalHeader(), &QHeaderView::sectionResized, this, &ColumnWidthKeeper::ColumnResized);
}

void ColumnWidthKeeper::ShowColumns(const RecordKind& kind)
{
    m_showing = true;
    m_grid.ShowColumns(kind);
    // Widths kept for another set of columns (the kind's table grew a column since) fit no more.
    const QList<int> kept = m_memory.Widths(kind.name, m_fontStep);
    if (kept.size() == m_grid.columnCount()) {
        for (int column = 0; column < m_grid.columnCount(); ++column)
            m_grid.setColumnWidth(column, kept[column]);
    }
    m_showing = false;
}

void ColumnWidthKeeper::FontChanged(int fontStep)
{
    m_fontStep = fontStep;
    m_memory.ForgetAll(fontStep);
}

void ColumnWidthKeeper::ColumnResized()
{
    // Columns going with an emptied grid are no widths given.
    const RecordKind* kind = FindRecordKind(m_grid.ColumnsKind());
    if (m_showing || !kind || m_grid.columnCount() != static_cast<int>(kind->columns.size()))
        return;
    QList<int> widths;
    for (int column = 0; column < m_grid.columnCount(); ++column)
        widths << m_grid.columnWidth(column);
    m_memory.Remember(kind->name, m_fontStep, widths);
}
