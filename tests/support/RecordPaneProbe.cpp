/*
 * Reads and drives a RecordBrowser through its grid, its paging label (found by object name) and
 * its toolbar. Toolbar actions are matched either by the integer id held in their data or by their
 * text with the spaces removed.
 */
#include "RecordPaneProbe.h"

#include "RecordActions.h"
#include "RecordBrowser.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

RecordPaneProbe::RecordPaneProbe(RecordBrowser* pane)
    : m_pane(pane)
{
}

QTableWidget* RecordPaneProbe::Grid() const
{
    return m_pane->Grid();
}

int RecordPaneProbe::ColumnIndex(const QString& caption) const
{
    QTableWidget* grid = Grid();
    for (int column = 0; column < grid->columnCount(); ++column) {
        // Expects every column to have a header item.
        if (grid->horizontalHeaderItem(column)->text() == caption)
            return column;
    }
    return -1;
}

QString RecordPaneProbe::Cell(int row, const QString& column) const
{
    const QTableWidgetItem* item = Grid()->item(row, ColumnIndex(column));
    return item ? item->text() : QStringLiteral("<none>");
}

QStringList RecordPaneProbe::Column(const QString& column) const
{
    QStringList texts;
    for (int row = 0; row < Grid()->rowCount(); ++row)
        texts << Cell(row, column);
    return texts;
}

QString RecordPaneProbe::PageLabel() const
{
    // The pane must hold a label of this object name.
    return m_pane->findChild<QLabel*>(QStringLiteral("透明标签_分页提示"))->text();
}

QAction* RecordPaneProbe::ToolbarAction(RecordActionId id) const
{
    for (QAction* action : m_pane->Toolbar()->actions()) {
        if (!action->isSeparator() && action->data().toInt() == static_cast<int>(id))
            return action;
    }
    return nullptr;
}

void RecordPaneProbe::ClickToolbar(const QString& caption) const
{
    QToolBar* toolbar = m_pane->Toolbar();
    for (QAction* action : toolbar->actions()) {
        // Spaces are dropped from the action's text only, so an action shown as "A B" is matched
        // by the caption "AB".
        if (!action->isSeparator() && action->text().remove(u' ') == caption) {
            QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
            return;
        }
    }
    // QFAIL returns from this function alone, so the calling test goes on after the failure is
    // recorded.
    QFAIL(qPrintable(QStringLiteral("no toolbar command ") + caption));
}

void RecordPaneProbe::ClickToolbar(RecordActionId id) const
{
    QAction* action = ToolbarAction(id);
    // On failure the message is the action's caption as the record action table gives it.
    QVERIFY2(action, qPrintable(FindRecordAction(id).caption));
    QTest::mouseClick(m_pane->Toolbar()->widgetForAction(action), Qt::LeftButton);
}
