/*
 * Builds a QChart for a statistic table. BarPerRow gives one bar series with a set per drawn
 * column; any other chart kind gives one line series per drawn column. Either way the rows exclude
 * the total row. Rows are labelled on a category axis through StatisticCells::RowLabel. The value
 * axis is fitted to the highest and lowest figures seen, with whole-number ticks when no drawn
 * column holds amounts. Series and axes are parented to the chart, and the caller takes ownership
 * of the returned chart.
 */
#include "StatisticChartBuilder.h"

#include "StatisticCells.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QPalette>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The series' colours: the skin's accent first, then its other marked colours.
QList<QColor> SeriesColours(const QPalette& palette)
{
    return {palette.color(QPalette::Highlight),   palette.color(QPalette::Link), palette.color(QPalette::Text),
            palette.color(QPalette::LinkVisited), palette.color(QPalette::Dark), palette.color(QPalette::Mid)};
}

QColor SeriesColour(const QPalette& palette, int index)
{
    const QList<QColor> colours = SeriesColours(palette);
    // The colours repeat in cycles of six, each later cycle lighter. Example: index 7 takes colour
    // 1 at lighter(130); index 13 takes colour 1 at lighter(160).
    QColor colour = colours[index % colours.size()];
    // Past the palette's colours, lighter shades of them.
    if (index >= colours.size())
        colour = colour.lighter(100 + 30 * static_cast<int>(index / colours.size()));
    return colour;
}

} // namespace

QChart* BuildStatisticChart(const StatisticDefinition& definition, const StatisticTable& table, const QPalette& palette)
{
    auto* chart = new QChart;
    chart->setTitle(definition.title);
    chart->setBackgroundBrush(palette.color(QPalette::Base));
    chart->setTitleBrush(palette.color(QPalette::Text));
    chart->legend()->setLabelColor(palette.color(QPalette::Text));
    chart->legend()->setAlignment(Qt::AlignBottom);

    // The total row is taken to be the last row, so counting one row fewer leaves it out of both
    // the labels and the figures.
    const int rowCount = static_cast<int>(table.rows.size()) - (table.hasTotalRow ? 1 : 0);
    QStringList labels;
    for (int row = 0; row < rowCount; ++row)
        labels << StatisticCells::RowLabel(table, row);
    const QList<int> drawn = DrawnColumns(definition, table);

    // Both bounds start at zero, so the value range always includes zero; with all figures
    // positive, lowest stays 0.
    double highest = 0;
    double lowest = 0;
    if (definition.chart == StatisticChart::BarPerRow) {
        auto* series = new QBarSeries(chart);
        for (int index = 0; index < drawn.size(); ++index) {
            auto* set = new QBarSet(table.columns.value(drawn[index]));
            set->setColor(SeriesColour(palette, index));
            // Each bar's border is a shade darker than its fill.
            set->setBorderColor(SeriesColour(palette, index).darker(120));
            for (int row = 0; row < rowCount; ++row) {
                const double figure = table.Figure(row, drawn[index]);
                *set << figure;
                highest = std::max(highest, figure);
                lowest = std::min(lowest, figure);
            }
            series->append(set);
        }
        chart->addSeries(series);
    } else {
        for (int index = 0; index < drawn.size(); ++index) {
            auto* series = new QLineSeries(chart);
            series->setName(table.columns.value(drawn[index]));
            QPen pen(SeriesColour(palette, index));
            pen.setWidthF(2);
            series->setPen(pen);
            // Lines of 40 or more rows are drawn without point markers.
            series->setPointsVisible(rowCount < 40);
            for (int row = 0; row < rowCount; ++row) {
                const double figure = table.Figure(row, drawn[index]);
                // Each row is placed at x equal to its index, which matches the category axis's
                // label positions.
                series->append(row, figure);
                highest = std::max(highest, figure);
                lowest = std::min(lowest, figure);
            }
            chart->addSeries(series);
        }
    }

    auto* categories = new QBarCategoryAxis(chart);
    categories->append(labels);
    categories->setLabelsColor(palette.color(QPalette::Text));
    categories->setGridLineColor(palette.color(QPalette::Mid));
    // Many labels, or long ones side by side, stand on end rather than be cut short.
    const qsizetype longest
        = labels.isEmpty() ? 0 : std::max_element(labels.begin(), labels.end(), [](const QString& a, const QString& b) {
                                     return a.size() < b.size();
                                 })->size();
    // Example: 13 labels turn whatever their length; 4 labels turn only when one of them is longer
    // than 5 characters.
    if (labels.size() > 12 || (labels.size() > 3 && longest > 5))
        categories->setLabelsAngle(-60);
    auto* values = new QValueAxis(chart);
    values->setLabelsColor(palette.color(QPalette::Text));
    values->setGridLineColor(palette.color(QPalette::Mid));
    // True when no drawn column is an amount column, including when nothing is drawn at all.
    const bool counts
        = std::none_of(drawn.begin(), drawn.end(), [&](int column) { return table.IsAmountColumn(column); });
    if (counts) {
        // Whole numbers on whole ticks: a tick per count up to ten, else nice steps.
        const int top = std::max(1, static_cast<int>(std::ceil(highest)));
        values->setLabelFormat(QStringLiteral("%d"));
        values->setRange(0, top);
        if (top <= 10)
            values->setTickCount(top + 1);
        else
            values->applyNiceNumbers();
    } else {
        values->setLabelFormat(QStringLiteral("%.2f"));
        // Adds 10% headroom above the highest figure. Since highest is at least 0 and lowest at
        // most 0, the two are equal only when both are 0, which gives 0 to 1. Example: figures
        // from -20 to 50 give -20 to 55 before the nice numbers are applied.
        values->setRange(lowest, highest > lowest ? highest * 1.1 : lowest + 1);
        values->applyNiceNumbers();
    }
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);
    // Every series, bar or line, is attached to both axes, which must already have been added to
    // the chart.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(categories);
        series->attachAxis(values);
    }
    return chart;
}
