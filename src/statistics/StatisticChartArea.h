#pragma once

#include "StatisticDefinitions.h"

#include <QChartView>

class QPainter;
class QRectF;

// The chart beside a statistic's table, and the same chart drawn into a printed page.
class StatisticChartArea : public QChartView
{
    Q_OBJECT

public:
    explicit StatisticChartArea(QWidget* parent = nullptr);

    // In the palette's colours: the page's, which the skin sets.
    void Show(const StatisticDefinition& definition, const StatisticTable& table, const QPalette& palette);
    void ShowNothing();

    // Laid out at a screen size of the area's shape, so that its type keeps its proportions, and
    // scaled to the area.
    static void Paint(const StatisticDefinition& definition, const StatisticTable& table, const QPalette& palette,
                      QPainter& painter, const QRectF& area);

private:
    void Replace(QChart* chart);
};
