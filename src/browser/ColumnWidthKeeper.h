#pragma once

#include "ColumnWidthMemory.h"

#include <QObject>

class RecordGrid;
struct RecordKind;

// The widths the person drags the grid's columns to, kept per kind (ColumnWidthMemory) and given
// back whenever the kind's columns are shown again, in this run or a later one, until the font
// size changes; then every kind's columns are fitted to the grid afresh.
class ColumnWidthKeeper : public QObject
{
    Q_OBJECT

public:
    ColumnWidthKeeper(RecordGrid& grid, const QString& settingsPath, int fontStep);

    // The kind's columns in the grid, with the widths kept for it, else those the kind gives them.
    void ShowColumns(const RecordKind& kind);
    // The grid's font is at another step now.
    void FontChanged(int fontStep);

private:
    // A column of the kind shown took a new width: from the person, or from a caller sizing it.
    void ColumnResized();

    RecordGrid& m_grid;
    ColumnWidthMemory m_memory;
    int m_fontStep;
    bool m_showing = false; // while the widths are the pane's own, not the person's
};
