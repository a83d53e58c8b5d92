#pragma once

#include <QObject>

// The grid tools shared by the report-style grids, on a plain grid.
class GridToolsTest : public QObject
{
    Q_OBJECT

private slots:
    void rowPitchFollowsTheRowHeight_data();
    void rowPitchFollowsTheRowHeight();
    void chooserHeightBelowOnePixelIsIgnored();
    void rowPositionAndHitTestFollowScrolling();
    void autoSizeAndPageRows();
};
