#include "PermissionMatrixWindow.h"

#include "AccessibleChoice.h"
#include "FileServices.h"
#include "GridTools.h"
#include "GroupPermissionTables.h"
#include "GroupTablesOf.h"
#include "PermissionCheck.h"
#include "PermissionStore.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "SqlName.h"
#include "UserManagerWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kRowHeight = 25;
constexpr int kActionColumnWidth = 35;
const QString kAllowed = QStringLiteral("允许");
const QString kDenied = QStringLiteral("禁止");

// A bracketed name ends at the first "]": such a name cannot be written as one of our tables.
bool IsUsableTableName(const QString& name)
{
    return SqlName::Checked(name).Ok();
}

} // namespace

PermissionMatrixWindow::PermissionMatrixWindow(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
    // Without a skin: a light red that dark text reads well on.
    , m_deniedBackground(0xf6d0d4)
    , m_deniedText(0x6b0f1f)
{
    setWindowTitle(QStringLiteral("权限管理"));
    resize(800, 328);

    auto* tabs = new QTabWidget(this);
    auto* groupBar = new QWidget(tabs);
    auto* groupLayout = new QHBoxLayout(groupBar);
    groupLayout->setContentsMargins(0, 0, 0, 2);
    m_group = new QComboBox(groupBar);
    m_group->setObjectName(QStringLiteral("组合框_用户组"));
    m_group->setMinimumContentsLength(6);
    auto* groupLabel = new QLabel(QStringLiteral("用户组："), groupBar);
    groupLabel->setBuddy(m_group);
    m_addAccount = new QPushButton(QStringLiteral("＋"), groupBar);
    m_addAccount->setObjectName(QStringLiteral("按钮1"));
    m_addAccount->setToolTip(QStringLiteral("新建账号"));
    m_addAccount->setAutoDefault(false);
    groupLayout->addWidget(groupLabel);
    groupLayout->addWidget(m_group);
    groupLayout->addWidget(m_addAccount);
    tabs->setCornerWidget(groupBar, Qt::TopRightCorner);

    // The grid on a page of its own, with the chooser beside it rather than inside it: a table
    // shows its cells to the accessibility interface, never the widgets in its viewport.
    auto* page = new QWidget(tabs);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableWidget(page);
    pageLayout->addWidget(m_grid);
    m_grid->setObjectName(QStringLiteral("超级列表框1"));
    m_grid->setAccessibleName(QStringLiteral("权限表"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // The action column is narrower than the style's smallest section.
    m_grid->horizontalHeader()->setMinimumSectionSize(1);
    tabs->addTab(page, QStringLiteral("权限管理"));

    m_chooser = new QComboBox(page);
    m_chooser->setObjectName(QStringLiteral("组合框1"));
    AccessibleChoice::Name(m_chooser, QStringLiteral("权限"));
    m_chooser->setAccessibleDescription(QStringLiteral("所选操作对这一类记录是允许还是禁止"));
    m_chooser->addItems({kAllowed, kDenied});
    m_chooser->setCurrentIndex(0);
    m_chooser->hide();
    FitRowsToChooser();
    m_chooser->installEventFilter(this);
    m_grid->installEventFilter(this);
    // The chooser follows the cell it covers when the grid scrolls.
    for (QScrollBar* bar : {m_grid->horizontalScrollBar(), m_grid->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (m_choosing)
                PlaceChooser();
        });
    }
    // A choice goes into the cell at once; the table is written when the chooser is left.
    connect(m_chooser, &QComboBox::activated, this, [this] {
        if (m_choosing)
            SetCell(m_choiceRow, m_choiceColumn, m_chooser->currentText());
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);

    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &PermissionMatrixWindow::BeginCellChoice);
    connect(m_addAccount, &QPushButton::clicked, this, &PermissionMatrixWindow::RequestAccountWindow);

    FillGroupChoice();
    LoadGrid(m_group->currentText());
    connect(m_group, &QComboBox::currentIndexChanged, this, [this] { LoadGrid(m_group->currentText()); });
}

void PermissionMatrixWindow::FillGroupChoice()
{
    m_group->clear();
    // Every group with accounts is offered: one without a table here gets it first, as its most
    // recent semester has it.
    QString error;
    if (!m_state.user.semester.IsEmpty()
        && !GroupPermissionTables::GiveGroupsTheirTables(GroupTablesOf(m_state, m_state.user.semester),
                                                         PermissionTable::AllAllowedRows(), error)) {
        ReportFailure(m_prompter, this, QStringLiteral("没能为每个有账号的用户组准备权限表"), error);
    }
    QStringList tables;
    // Before a semester is entered there is no permission file to read: no group is offered.
    if (QString reason;
        !FileServices::ListTables(m_state.user.semester.permissionDatabase, QString(), false, tables, &reason)
        && !m_state.user.semester.IsEmpty())
        ReportFailure(m_prompter, this, QStringLiteral("权限文件无法读取"), reason);
    for (const QString& table : tables) {
        if (IsUsableTableName(table))
            m_group->addItem(table);
    }
    m_group->setCurrentIndex(m_group->count() > 0 ? 0 : -1);
}

void PermissionMatrixWindow::LoadGrid(const QString& group)
{
    // A choice still open belongs to the grid being replaced (the person hands it back before
    // choosing another group, which saves it).
    m_choosing = false;
    m_chooser->hide();
    m_grid->setRowCount(0);
    m_grid->setColumnCount(0);
    if (!IsUsableTableName(group))
        return;

    // A table that cannot be read shows no grid, and a grid without columns is never saved.
    if (const Result<PermissionMatrix> matrix = m_state.Permissions().Matrix(group)) {
        const auto fieldCount = static_cast<int>(matrix->columns.size());
        m_grid->setColumnCount(fieldCount);
        for (int field = 0; field < fieldCount; ++field)
            m_grid->setHorizontalHeaderItem(field, new QTableWidgetItem(matrix->columns[field]));
        if (!matrix->rows.isEmpty()) {
            for (const QStringList& cells : matrix->rows) {
                const int row = m_grid->rowCount();
                m_grid->insertRow(row);
                for (int field = 0; field < fieldCount; ++field)
                    SetCell(row, field, cells.value(field));
            }
        } else if (fieldCount > 0) {
            for (const QString& action : PermissionTable::Actions()) {
                const int row = m_grid->rowCount();
                m_grid->insertRow(row);
                SetCell(row, 0, action);
                for (int field = 1; field < fieldCount; ++field)
                    SetCell(row, field, kAllowed);
            }
        }
    }
    FitRowsToChooser();
    FitWidthToHeaders();
    ApplyColumnWidths();
}

void PermissionMatrixWindow::SetCell(int row, int column, const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    ColourCell(cell);
    m_grid->setItem(row, column, cell);
}

void PermissionMatrixWindow::ColourCell(QTableWidgetItem* cell) const
{
    if (cell->text() == kDenied && m_deniedBackground.isValid()) {
        cell->setBackground(m_deniedBackground);
        cell->setForeground(m_deniedText.isValid() ? QBrush(m_deniedText) : QBrush());
    } else {
        cell->setBackground(QBrush());
        cell->setForeground(QBrush());
    }
}

void PermissionMatrixWindow::SetDeniedBackground(const QColor& colour)
{
    m_deniedBackground = colour;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        for (int column = 0; column < m_grid->columnCount(); ++column) {
            if (QTableWidgetItem* cell = m_grid->item(row, column))
                ColourCell(cell);
        }
    }
}

void PermissionMatrixWindow::SetDeniedText(const QColor& colour)
{
    m_deniedText = colour;
    SetDeniedBackground(m_deniedBackground);
}

void PermissionMatrixWindow::FitRowsToChooser()
{
    const int height = std::max(kRowHeight, m_chooser->minimumSizeHint().height());
    SetGridRowHeight(m_grid, height);
    SetComboEditHeight(m_chooser, height);
}

void PermissionMatrixWindow::FitWidthToHeaders()
{
    const int columns = m_grid->columnCount();
    if (columns < 2)
        return;
    const QHeaderView* header = m_grid->horizontalHeader();
    int widest = 0;
    for (int column = 1; column < columns; ++column)
        widest = std::max(widest, header->sectionSizeHint(column));
    const int first = std::max(kActionColumnWidth, header->sectionSizeHint(0));
    // The window never gets so narrow that a title is cut: the grid's page, which the grid fills,
    // holds every column at its title's width.
    m_grid->parentWidget()->setMinimumWidth(first + (columns - 1) * widest + 2 * m_grid->frameWidth());
}

void PermissionMatrixWindow::ApplyColumnWidths()
{
    const int columns = m_grid->columnCount();
    if (columns == 0)
        return;
    // 35 pixels for the action names, or what their title needs at the font in use.
    const int first = std::max(kActionColumnWidth, m_grid->horizontalHeader()->sectionSizeHint(0));
    m_grid->setColumnWidth(0, first);
    if (columns > 1) {
        const int width = std::max(0, (m_grid->width() - first) / (columns - 1));
        for (int column = 1; column < columns; ++column)
            m_grid->setColumnWidth(column, width);
    }
    if (m_choosing)
        PlaceChooser();
}

void PermissionMatrixWindow::BeginCellChoice(int row, int column)
{
    if (row < 0 || row >= m_grid->rowCount() || column < 1 || column >= m_grid->columnCount())
        return;
    m_choiceRow = row;
    m_choiceColumn = column;
    const QTableWidgetItem* cell = m_grid->item(row, column);
    const QString value = cell ? cell->text() : QString();
    if (value == kAllowed || value == kDenied)
        m_chooser->setCurrentText(value);
    m_choosing = true;
    PlaceChooser();
    m_chooser->show();
    m_chooser->raise();
    m_chooser->setFocus(Qt::OtherFocusReason);
}

void PermissionMatrixWindow::PlaceChooser()
{
    const QPoint cell(m_grid->columnViewportPosition(m_choiceColumn), m_grid->rowViewportPosition(m_choiceRow));
    m_chooser->setGeometry(QRect(m_grid->viewport()->mapTo(m_chooser->parentWidget(), cell),
                                 QSize(m_grid->columnWidth(m_choiceColumn), m_grid->rowHeight(m_choiceRow))));
}

bool PermissionMatrixWindow::TakeChooserValue()
{
    if (!m_choosing)
        return false;
    // Cleared before hiding: hiding the focused chooser moves the focus, which comes back here.
    m_choosing = false;
    m_chooser->hide();
    if (m_choiceRow < m_grid->rowCount() && m_choiceColumn < m_grid->columnCount())
        SetCell(m_choiceRow, m_choiceColumn, m_chooser->currentText());
    return true;
}

void PermissionMatrixWindow::EndCellChoice()
{
    if (TakeChooserValue())
        SaveGrid();
}

void PermissionMatrixWindow::SaveGrid()
{
    const QString group = m_group->currentText();
    // A grid that was never loaded has no columns: writing it would only empty the table.
    if (!IsUsableTableName(group) || m_grid->columnCount() == 0)
        return;

    // One transaction: a save that fails half-way must not leave the table empty, which the
    // permission check would read as everything allowed.
    const Outcome saved = m_state.Permissions().WriteMatrix(group, RowTexts(m_grid));
    if (!saved) {
        ReportFailure(m_prompter, this, QStringLiteral("权限没有保存"),
                      QStringLiteral("权限数据库无法写入，请稍后再试！"));
    }
}

void PermissionMatrixWindow::RequestAccountWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool accountWindowOpen = std::any_of(windows.begin(), windows.end(), [](QWidget* window) {
        return qobject_cast<UserManagerWindow*>(window) && window->isVisible();
    });
    if (accountWindowOpen)
        return;
    m_accountWindowRequested = true;
    reject();
}

void PermissionMatrixWindow::done(int result)
{
    TakeChooserValue();
    SaveGrid();
    QDialog::done(result);
}

bool PermissionMatrixWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chooser && event->type() == QEvent::FocusOut) {
        // Opening the chooser's own list takes the focus twice, for the popup and then for the list
        // in it: neither is a hand-back. Ending the choice there closed the list as it opened.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !m_chooser->view()->isVisible())
            EndCellChoice();
    } else if (watched == m_chooser && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Esc leaves the cell as it was, and the window open.
        m_choosing = false;
        m_chooser->hide();
        m_grid->setFocus(Qt::OtherFocusReason);
        return true;
    } else if (watched == m_grid && event->type() == QEvent::KeyPress && !m_choosing) {
        // The keyboard's way to a cell's chooser, for those who do not use the mouse.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2 || key == Qt::Key_Space) {
            BeginCellChoice(m_grid->currentRow(), m_grid->currentColumn());
            return true;
        }
    } else if (watched == m_grid && event->type() == QEvent::Resize) {
        ApplyColumnWidths();
    }
    return QDialog::eventFilter(watched, event);
}
