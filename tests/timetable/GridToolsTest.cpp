/*
 * Checks the shared grid helpers on a plain QTableWidget: row pitch and chooser height, row
 * positions and hit tests under scrolling, and column auto-sizing and rows per page. Each test
 * fills its own grid through Fill, sets the row height with SetGridRowHeight and shows the grid
 * before measuring anything.
 */
#include "GridToolsTest.h"

#include "GridTools.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace {

// Every cell gets the text "row,column" and every column the same width, so a column's x offset is
// its index times that width.
void Fill(QTableWidget& grid, int rows, int columns, int columnWidth)
{
    grid.setRowCount(rows);
    grid.setColumnCount(columns);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            grid.setItem(row, column, new QTableWidgetItem(QStringLiteral("%1,%2").arg(row).arg(column)));
    }
    for (int column = 0; column < columns; ++column)
        grid.setColumnWidth(column, columnWidth);
}

} // namespace

void GridToolsTest::rowPitchFollowsTheRowHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pitch");
    // With no rows or only one row the expected pitch is 0, and the chooser then keeps its fixed
    // 20 pixels.
    QTest::newRow("no rows") << 0 << 19 << 0;
    QTest::newRow("one row") << 1 << 19 << 0;
    // A row height of 19 must stand even though it is smaller than the font asks for.
    QTest::newRow("19 pixels, smaller than the font asks") << 14 << 19 << 19;
    QTest::newRow("25 pixels") << 3 << 25 << 25;
}

void GridToolsTest::rowPitchFollowsTheRowHeight()
{
    QFETCH(int, rows);
    QFETCH(int, height);
    QFETCH(int, pitch);
    QTableWidget grid;
    Fill(grid, rows, 3, 40);
    SetGridRowHeight(&grid, height);
    grid.show();
    QCOMPARE(MeasureRowPitch(&grid), pitch);
    QComboBox chooser;
    chooser.setFixedHeight(20);
    SetComboEditHeight(&chooser, MeasureRowPitch(&grid));
    // A pitch of 0 is below one pixel, so, like the -3 in the next test, it leaves the chooser's
    // fixed height of 20.
    QCOMPARE(chooser.height(), pitch > 0 ? pitch : 20);
}

void GridToolsTest::chooserHeightBelowOnePixelIsIgnored()
{
    QComboBox chooser;
    chooser.setFixedHeight(20);
    SetComboEditHeight(&chooser, -3);
    QCOMPARE(chooser.height(), 20);
    SetComboEditHeight(&chooser, 1);
    QCOMPARE(chooser.height(), 1);
}

void GridToolsTest::rowPositionAndHitTestFollowScrolling()
{
    QTableWidget grid;
    grid.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Fill(grid, 20, 8, 90);
    SetGridRowHeight(&grid, 19);
    grid.resize(300, 200);
    grid.show();
    // Row 2 at height 19 starts at y = 2 × 19 = 38; rows run 0..19, so row 20 gives a null point.
    QCOMPARE(RowPosition(&grid, 2), QPoint(0, 38));
    QCOMPARE(RowPosition(&grid, 20), QPoint());

    // Scrolled 100 pixels right and fully down: the top row then starts at x = -100, and column 2
    // at -100 + 2 × 90 = 80.
    grid.horizontalScrollBar()->setValue(100);
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    const QPoint start = RowPosition(&grid, TopRow(&grid));
    QCOMPARE(start.x(), -100);
    QVERIFY(TopRow(&grid) > 0);
    // The cell under a point is the one drawn there.
    const QRect cell = grid.visualRect(grid.model()->index(TopRow(&grid) + 1, 2));
    const QModelIndex hit = HitTestCell(&grid, cell.center());
    QCOMPARE(hit.row(), TopRow(&grid) + 1);
    QCOMPARE(hit.column(), 2);
    QCOMPARE(cell.left(), start.x() + 2 * 90);
    // A point 50 pixels below the viewport hits no cell.
    QVERIFY(!HitTestCell(&grid, QPoint(5, grid.viewport()->height() + 50)).isValid());
}

void GridToolsTest::autoSizeAndPageRows()
{
    QTableWidget grid;
    Fill(grid, 30, 3, 60);
    grid.item(4, 0)->setText(QStringLiteral("一段比列宽长得多的文字"));
    SetGridRowHeight(&grid, 20);
    // The height leaves room for five rows of 20 pixels once the header and both frame edges are
    // added.
    grid.resize(400, 20 * 5 + grid.horizontalHeader()->height() + 2 * grid.frameWidth());
    grid.show();
    // Column 0, holding the long Chinese text, must grow past 60, while column 1 keeps its 60.
    AutoSizeColumns(&grid, 1);
    QVERIFY(grid.columnWidth(0) > 60);
    QCOMPARE(grid.columnWidth(1), 60);
    QCOMPARE(TopRow(&grid), 0);
    // Rows per page counts whole rows: with a 100-pixel viewport, 100 / 20 = 5.
    QCOMPARE(RowsPerPage(&grid), grid.viewport()->height() / 20);
    // Only run on the shown grid; nothing is compared afterwards.
    RedrawVisibleRows(&grid);
}
