/*
 * A chart view that shows one statistic's chart, swapping in a freshly built chart each time. Its
 * static Paint renders the same chart off screen onto a painter, for a printed page.
 */
#include "StatisticChartArea.h"

#include "StatisticChartBuilder.h"

#include <QChart>
#include <QGraphicsScene>
#include <QPainter>

StatisticChartArea::StatisticChartArea(QWidget* parent)
    : QChartView(parent)
{
    setObjectName(QStringLiteral("图表_统计"));
    setAccessibleName(QStringLiteral("统计图"));
    setRenderHint(QPainter::Antialiasing);
    setMinimumWidth(320);
}

void StatisticChartArea::Show(const StatisticDefinition& definition, const StatisticTable& table,
                              const QPalette& palette)
{
    Replace(BuildStatisticChart(definition, table, palette));
}

void StatisticChartArea::ShowNothing()
{
    Replace(new QChart);
}

void StatisticChartArea::Paint(const StatisticDefinition& definition, const StatisticTable& table,
                               const QPalette& palette, QPainter& painter, const QRectF& area)
{
    // The scene owns the chart once it is added, so both are freed when Paint returns.
    QGraphicsScene scene;
    QChart* chart = BuildStatisticChart(definition, table, palette);
    scene.addItem(chart);
    // Example: a 500 by 250 area gives a 1000 by 500 scene, which is then rendered at half scale
    // into the area.
    const qreal width = 1000;
    const qreal height = width * area.height() / area.width();
    chart->setGeometry(0, 0, width, height);
    scene.setSceneRect(0, 0, width, height);
    scene.render(&painter, area, QRectF(0, 0, width, height));
}

void StatisticChartArea::Replace(QChart* chart)
{
    // The view lets go of the chart it showed without deleting it.
    QChart* old = this->chart();
    setChart(chart);
    // The old chart is deleted only after setChart has installed the new one, so the view never
    // points at a freed chart.
    delete old;
}
