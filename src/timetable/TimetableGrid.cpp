/*
 * Shows a timetable as a fixed-width table whose cells the user changes only through one combo box
 * laid over a cell, or by a right click that empties one. An event filter on the viewport turns a
 * left double click into BeginChoiceAt, and a right press into EndChoice then ClearAt. The filter
 * on the chooser hands its entry back when it loses the focus for good, and refits the rows when
 * its style changes. Each action first records the click in m_hit, and the Rules decide which
 * cells it may touch.
 */
#include "TimetableGrid.h"

#include "GridTools.h"
#include "TimetableStore.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace {

constexpr int kPeriodColumnWidth = 47;

} // namespace

TimetableGrid::TimetableGrid(Rules rules, QWidget* parent)
    : QTableWidget(parent)
    , m_rules(rules)
{
    setObjectName(QStringLiteral("超级列表框1"));
    setAccessibleName(QStringLiteral("课表"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::NoContextMenu);
    verticalHeader()->hide();
    // A minimum of 1 keeps the widths set below from being raised to a header minimum, and Fixed
    // stops the user from resizing columns.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    const QStringList titles = TimetableStore::ColumnTitles();
    setColumnCount(static_cast<int>(titles.size()));
    setHorizontalHeaderLabels(titles);
    setColumnWidth(0, kPeriodColumnWidth);
    for (int column = 1; column < columnCount(); ++column)
        setColumnWidth(column, m_rules.weekdayColumnWidth);

    // The chooser lives in the viewport, so that it scrolls with the cell it covers.
    m_chooser = new QComboBox(viewport());
    m_chooser->setObjectName(QStringLiteral("组合框1"));
    m_chooser->setAccessibleName(QStringLiteral("课表内容"));
    m_chooser->setEditable(false);
    m_chooser->addItems({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")});
    m_chooser->hide();
    m_chooser->installEventFilter(this);
    viewport()->installEventFilter(this);
    FitRowsToChooser();
}

void TimetableGrid::FitRowsToChooser()
{
    // e.g. a style whose chooser needs 24 pixels gives 24-pixel rows, while one needing 16 keeps
    // 19; the chooser is then made as high as the row pitch, so it covers a row exactly.
    SetGridRowHeight(this, std::max(kRowHeight, m_chooser->minimumSizeHint().height()));
    SetComboEditHeight(m_chooser, MeasureRowPitch(this));
}

void TimetableGrid::SetRows(const QList<QStringList>& rows)
{
    // Cleared before hiding, so a focus loss caused by hiding finds no open choice and writes
    // nothing into the rebuilt rows.
    m_choosing = false;
    m_chooser->hide();
    setRowCount(0);
    setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            const QStringList& cells = rows[row];
            // Short rows are padded with empty cells, so every cell has an item, which EndChoice
            // and ClearAt rely on.
            setItem(row, column, new QTableWidgetItem(column < cells.size() ? cells[column] : QString()));
        }
    }
    // The chooser fills a row: as high as the rows really are.
    SetComboEditHeight(m_chooser, MeasureRowPitch(this));
}

QList<QStringList> TimetableGrid::Rows() const
{
    return RowTexts(this);
}

void TimetableGrid::SetChoices(const QStringList& choices)
{
    m_chooser->clear();
    m_chooser->addItems(choices);
    m_chooser->setCurrentIndex(choices.isEmpty() ? -1 : 0);
}

void TimetableGrid::HitTest(QPoint viewportPoint)
{
    const QModelIndex cell = HitTestCell(this, viewportPoint);
    m_hit.x = viewportPoint.x();
    m_hit.y = viewportPoint.y();
    // columnAt gives -1 beyond the last column; the row is -1 when the point hits no cell.
    m_hit.flags = cell.isValid() ? 1 : 0;
    m_hit.row = cell.isValid() ? cell.row() : -1;
    m_hit.column = columnAt(viewportPoint.x());
}

bool TimetableGrid::MayEditHitCell() const
{
    if (m_hit.row < 0 || m_hit.row >= rowCount() || m_hit.column < 0 || m_hit.column >= columnCount())
        return false;
    if (m_hit.column == 0 && !m_rules.periodColumnEditable)
        return false;
    // With the default rules, column 0 is refused, and so is any cell in either separator row.
    return m_hit.row != TimetableStore::kMorningSeparatorRow && m_hit.row != TimetableStore::kAfternoonSeparatorRow;
}

bool TimetableGrid::MayClearHitCell() const
{
    if (m_hit.row < 0 || m_hit.row >= rowCount() || m_hit.column < 0 || m_hit.column >= columnCount())
        return false;
    // With clearsAnyCell, a period label or separator cell can be emptied though never chosen.
    return m_rules.clearsAnyCell || MayEditHitCell();
}

bool TimetableGrid::BeginChoiceAt(QPoint viewportPoint)
{
    HitTest(viewportPoint);
    if (!MayEditHitCell())
        return false;
    if (m_rules.chooserStartsOnCellText) {
        // When the cell text isn't in the list, the chooser keeps the entry it last showed.
        const int entry = m_chooser->findText(item(m_hit.row, m_hit.column)->text(), Qt::MatchExactly);
        if (entry >= 0)
            m_chooser->setCurrentIndex(entry);
    }
    m_choosing = true;
    PlaceChooser();
    m_chooser->show();
    m_chooser->raise();
    m_chooser->setFocus(Qt::OtherFocusReason);
    return true;
}

void TimetableGrid::PlaceChooser()
{
    // The row's start (negative after scrolling right) plus the columns before the hit one.
    const QPoint rowStart = RowPosition(this, m_hit.row);
    int left = rowStart.x();
    // e.g. hit column 2 with widths 47 and 87 before it: left = rowStart.x + 134.
    for (int column = 0; column < m_hit.column; ++column)
        left += columnWidth(column);
    m_chooser->setGeometry(left, rowStart.y(), columnWidth(m_hit.column), rowHeight(m_hit.row));
}

void TimetableGrid::EndChoice()
{
    if (!m_choosing)
        return;
    // Cleared before hiding: hiding the focused chooser moves the focus, which comes back here.
    m_choosing = false;
    m_chooser->hide();
    // A hit outside the grid writes nothing and emits nothing.
    if (m_hit.row < 0 || m_hit.row >= rowCount() || m_hit.column < 0 || m_hit.column >= columnCount())
        return;
    item(m_hit.row, m_hit.column)->setText(m_chooser->currentText());
    emit edited();
}

bool TimetableGrid::ClearAt(QPoint viewportPoint)
{
    HitTest(viewportPoint);
    if (!MayClearHitCell())
        return false;
    item(m_hit.row, m_hit.column)->setText(QString());
    emit edited();
    return true;
}

bool TimetableGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chooser && event->type() == QEvent::StyleChange) {
        FitRowsToChooser();
    } else if (watched == m_chooser && event->type() == QEvent::FocusOut) {
        // Opening the chooser's own list takes the focus twice, for the popup and then for the list
        // in it: neither is a hand-back. Ending the choice there closed the list as it opened.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !m_chooser->view()->isVisible())
            EndChoice();
    } else if (watched == viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            BeginChoiceAt(mouse->position().toPoint());
            // Returning true keeps the table's own double-click handling from running.
            return true;
        }
    } else if (watched == viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // A choice still open is handed back first, as the click takes the focus from it.
            EndChoice();
            ClearAt(mouse->position().toPoint());
            // The press is consumed whether or not a cell was emptied, so a right click never
            // moves the selection.
            return true;
        }
    }
    return QTableWidget::eventFilter(watched, event);
}
