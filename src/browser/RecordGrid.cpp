#include "RecordGrid.h"

#include "RecordKinds.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kFirstFontPoints = 8; // slider position 1 gives 9 points

} // namespace

RecordGrid::RecordGrid(QWidget* parent)
    : QTableWidget(parent)
{
    setObjectName(QStringLiteral("超级列表框1"));
    setAccessibleName(QStringLiteral("记录列表"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows, for copying them out.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &RecordGrid::sortRequested);
    m_cellEditor = new QLineEdit(viewport());
    m_cellEditor->setObjectName(QStringLiteral("编辑框_修改"));
    m_cellEditor->setAccessibleName(QStringLiteral("单元格编辑框"));
    m_cellEditor->hide();
    m_hint = new QLabel(viewport());
    m_hint->setObjectName(QStringLiteral("标签_空表提示"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_hint->hide();
    viewport()->installEventFilter(this);
    m_cellEditor->installEventFilter(this);
}

void RecordGrid::ShowColumns(const RecordKind& kind)
{
    Empty();
    m_columnsKind = kind.name;
    const QStringList names = kind.ColumnNames();
    setColumnCount(static_cast<int>(names.size()));
    setHorizontalHeaderLabels(names);
    const std::vector<int> widths = kind.ColumnWidths(viewport()->width());
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

void RecordGrid::Empty()
{
    setRowCount(0);
    setColumnCount(0);
    m_columnsKind.clear();
}

void RecordGrid::ShowRows(const QList<QStringList>& rows)
{
    setRowCount(0);
    for (const QStringList& cells : rows) {
        const int row = rowCount();
        insertRow(row);
        for (int field = 0; field < cells.size(); ++field)
            setItem(row, field, new QTableWidgetItem(cells[field]));
    }
}

QString RecordGrid::CellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

QStringList RecordGrid::RowTexts(int row) const
{
    QStringList cells;
    for (int column = 0; column < columnCount(); ++column)
        cells << CellText(row, column);
    return cells;
}

void RecordGrid::SetCellText(int row, int column, const QString& text)
{
    if (QTableWidgetItem* cell = item(row, column))
        cell->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

QString RecordGrid::SelectedRowsText() const
{
    const auto quoted = [](QString cell) {
        if (!cell.contains(u'\t') && !cell.contains(u'\n') && !cell.contains(u'\r') && !cell.contains(u'"'))
            return cell;
        return u'"' + cell.replace(u'"', QStringLiteral("\"\"")) + u'"';
    };
    const auto line = [&](const QStringList& cells) {
        QStringList out;
        for (const QString& cell : cells)
            out << quoted(cell);
        return out.join(u'\t');
    };
    QStringList header;
    for (int column = 0; column < columnCount(); ++column)
        header << (horizontalHeaderItem(column) ? horizontalHeaderItem(column)->text() : QString());
    QStringList lines {line(header)};
    for (int row = 0; row < rowCount(); ++row) {
        if (selectionModel()->isRowSelected(row))
            lines << line(RowTexts(row));
    }
    return lines.join(u'\n') + u'\n';
}

void RecordGrid::ShowHint(const QString& text)
{
    m_hint->setText(text);
    m_hint->setVisible(!text.isEmpty());
    m_hint->setGeometry(viewport()->rect().adjusted(12, 12, -12, -12));
}

QString RecordGrid::Hint() const
{
    return m_hint->isVisible() ? m_hint->text() : QString();
}

void RecordGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    m_hint->setGeometry(viewport()->rect().adjusted(12, 12, -12, -12));
}

void RecordGrid::MeasureRowHeight()
{
    // The header answers for rows that do not exist yet, so an empty grid measures as well.
    m_rowHeight = verticalHeader()->defaultSectionSize();
    m_cellEditor->setFixedHeight(m_rowHeight + 2);
}

int RecordGrid::RowsPerPage() const
{
    if (m_rowHeight <= 0)
        return 1;
    const int rows = static_cast<int>(static_cast<double>(height()) / m_rowHeight - 2);
    return std::max(rows, 1);
}

void RecordGrid::ShowSortArrow(int column, bool descending)
{
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void RecordGrid::ApplyFontStep(int position)
{
    setFont(QFont(QStringLiteral("宋体"), kFirstFontPoints + position));
    FitRowsToFont();
}

void RecordGrid::FitRowsToFont()
{
    // Rows follow the font; the header's default size is what the page size is measured from.
    // The cell editor (in the grid, with the grid's font) lies over a row and two pixels more.
    const int rowHeight = std::max(fontMetrics().height() + 6, m_cellEditor->minimumSizeHint().height() - 2);
    verticalHeader()->setDefaultSectionSize(rowHeight);
}

bool RecordGrid::RecordHit(const QPoint& at, const RecordKind& kind)
{
    const QModelIndex hit = indexAt(at);
    m_hit = {at, hit.isValid() ? hit.row() : -1, hit.isValid() ? hit.column() : -1, kind.name, {}};
    if (m_hit.row < 0 || m_hit.column < 0)
        return false;
    // The key is read now: once the edit ends, the row may show a new text in a key column.
    const QStringList columnNames = kind.ColumnNames();
    for (const QString& keyColumn : kind.keyColumns)
        m_hit.keyTexts << CellText(m_hit.row, static_cast<int>(columnNames.indexOf(keyColumn)));
    return true;
}

void RecordGrid::PlaceEditor(bool editing)
{
    // The item's rectangle already follows the scrolled columns, but stops short of the grid
    // lines; the editor takes the whole column and overlaps the row's lines by a pixel.
    const QRect cell = visualRect(model()->index(m_hit.row, m_hit.column));
    m_cellEditor->setGeometry(cell.left(), cell.top() - 1, columnWidth(m_hit.column), m_rowHeight + 2);
    m_cellEditor->setText(CellText(m_hit.row, m_hit.column));
    if (!editing) {
        m_cellEditor->hide();
        return;
    }
    m_editing = true;
    m_cellEditor->show();
    m_cellEditor->raise();
    m_cellEditor->setFocus(Qt::MouseFocusReason);
    m_cellEditor->selectAll();
}

QString RecordGrid::StopEditing()
{
    // Cleared first: hiding the focused editor takes its focus away, which would end the edit a
    // second time.
    m_editing = false;
    m_cellEditor->hide();
    return m_cellEditor->text();
}

void RecordGrid::CancelEditing()
{
    if (!m_editing)
        return;
    m_editing = false;
    m_cellEditor->hide();
    setFocus(Qt::OtherFocusReason);
}

void RecordGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        // Without a selected row there is nothing to copy; the clipboard keeps what it held.
        if (!selectionModel()->selectedRows().isEmpty())
            QGuiApplication::clipboard()->setText(SelectedRowsText());
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        emit pasteRequested(QGuiApplication::clipboard()->text());
        return;
    }
    // Home and End alone keep moving within the page, as in every list.
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_PageUp:
        emit pageRequested(PageCommand::Previous);
        return;
    case Qt::Key_PageDown:
        emit pageRequested(PageCommand::Next);
        return;
    case Qt::Key_Home:
        if (control) {
            emit pageRequested(PageCommand::First);
            return;
        }
        break;
    case Qt::Key_End:
        if (control) {
            emit pageRequested(PageCommand::Last);
            return;
        }
        break;
    default:
        break;
    }
    QTableWidget::keyPressEvent(event);
}

bool RecordGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cellEditor) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit editCommitted();
                return true;
            }
            if (key == Qt::Key_Escape) {
                CancelEditing();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut
                   && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            // The editor's own context menu takes the focus for a moment; that is not the end of the edit.
            emit editCommitted();
        }
        return false;
    }
    if (watched == viewport() && event->type() == QEvent::MouseButtonDblClick) {
        emit cellDoubleClicked(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    }
    if (watched == viewport() && event->type() == QEvent::Wheel) {
        // A sideways roll keeps scrolling the columns.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta == 0)
            return false;
        emit pageRequested(delta < 0 ? PageCommand::Next : PageCommand::Previous);
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}
