#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;

// How the texts of a column sit in their cells.
enum class PrintAlignment
{
    Left,
    Center,
    Right,
};

struct PrintColumn
{
    QString caption;
    PrintAlignment alignment = PrintAlignment::Left;
};

// A table to print: the heading of its pages, its columns and how its pages are made. Its rows
// come one at a time from a TableRowSource, so a table may have any number of them.
struct PrintTable
{
    QString title; // the heading of every page, "考勤管理"
    // Under the heading, before the print date: "班级：全部", "学期：第一学期".
    QStringList details;
    std::vector<PrintColumn> columns;
    // Grouped rows carry the group's value as an extra first cell, before the columns' cells. A
    // group starts a new page and is named among the details as groupCaption + "：" + value.
    bool grouped = false;
    QString groupCaption;
    // Each group on one page where a smaller type (down to minimumPoints) makes it fit.
    bool groupOnOnePage = false;
    // The type size of the cells; a table whose columns do not fit the paper's width at a readable
    // size, even turned to landscape, is set smaller, down to minimumPoints.
    qreal points = 10;
    qreal minimumPoints = 7;
    // The rows share out the page's height (a timetable: one table, one page). A row whose cells
    // are all blank, a break between periods, keeps its own height.
    bool fillsPage = false;
    // A page with a drawing in place of rows (a chart): a table without columns whose figure
    // paints into the page's body below the heading, at the size it is given.
    std::function<void(QPainter& painter, const QRectF& area)> figure = {};
};
