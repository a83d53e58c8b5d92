#include "PermissionMatrixWindow.h"

#include "DbConnection.h"
#include "DbRecordset.h"
#include "FileServices.h"
#include "GridTools.h"
#include "GroupPermissionTables.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "Statements.h"
#include "UserManagerWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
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
    return !name.isEmpty() && !name.contains(u']');
}

} // namespace

PermissionMatrixWindow::PermissionMatrixWindow(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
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
    m_addAccount->setMaximumWidth(m_addAccount->sizeHint().height() + 8);
    groupLayout->addWidget(groupLabel);
    groupLayout->addWidget(m_group);
    groupLayout->addWidget(m_addAccount);
    tabs->setCornerWidget(groupBar, Qt::TopRightCorner);

    m_grid = new QTableWidget(tabs);
    m_grid->setObjectName(QStringLiteral("超级列表框1"));
    m_grid->setAccessibleName(QStringLiteral("权限表"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // The action column is narrower than the style's smallest section.
    m_grid->horizontalHeader()->setMinimumSectionSize(1);
    SetGridRowHeight(m_grid, kRowHeight);
    tabs->addTab(m_grid, QStringLiteral("权限管理"));

    // The chooser lives in the grid's viewport, so that it scrolls with the cell it covers.
    m_chooser = new QComboBox(m_grid->viewport());
    m_chooser->setObjectName(QStringLiteral("组合框1"));
    m_chooser->setAccessibleName(QStringLiteral("权限"));
    m_chooser->addItems({kAllowed, kDenied});
    m_chooser->setCurrentIndex(0);
    SetComboEditHeight(m_chooser, kRowHeight);
    m_chooser->hide();
    m_chooser->installEventFilter(this);
    m_grid->installEventFilter(this);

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
        && !GroupPermissionTables::GiveGroupsTheirTables(m_state.paths, m_state.settings, m_state.user.semester,
                                                         AllAllowedPermissionRows(), error)) {
        m_prompter.ShowMessage(this, QStringLiteral("出错啦"),
                               QStringLiteral("没能为每个有账号的用户组准备权限表：%1").arg(error),
                               MessageIcon::Warning);
    }
    QStringList tables;
    FileServices::ListTables(m_state.user.semester.permissionDatabase, QString(), false, tables);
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

    DbConnection connection;
    DbRecordset records;
    if (connection.OpenDatabaseFile(m_state.user.semester.permissionDatabase, QString(), false)) {
        records.Bind(connection);
        if (records.Open(Bracketed(group), 2)) {
            const int fieldCount = records.FieldCount();
            m_grid->setColumnCount(fieldCount);
            for (int field = 0; field < fieldCount; ++field)
                m_grid->setHorizontalHeaderItem(field, new QTableWidgetItem(records.FieldName(field)));
            if (records.RecordCount() > 0) {
                while (!records.AtEof()) {
                    const int row = m_grid->rowCount();
                    m_grid->insertRow(row);
                    for (int field = 0; field < fieldCount; ++field)
                        m_grid->setItem(row, field, new QTableWidgetItem(records.GetText(field)));
                    records.MoveNext();
                }
            } else if (fieldCount > 0) {
                for (const QString& action : PermissionActions()) {
                    const int row = m_grid->rowCount();
                    m_grid->insertRow(row);
                    m_grid->setItem(row, 0, new QTableWidgetItem(action));
                    for (int field = 1; field < fieldCount; ++field)
                        m_grid->setItem(row, field, new QTableWidgetItem(kAllowed));
                }
            }
        }
    }
    records.Close();
    connection.Close();
    ApplyColumnWidths();
}

void PermissionMatrixWindow::ApplyColumnWidths()
{
    const int columns = m_grid->columnCount();
    if (columns == 0)
        return;
    m_grid->setColumnWidth(0, kActionColumnWidth);
    if (columns > 1) {
        const int width = std::max(0, (m_grid->width() - kActionColumnWidth) / (columns - 1));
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
    m_chooser->setGeometry(m_grid->columnViewportPosition(m_choiceColumn), m_grid->rowViewportPosition(m_choiceRow),
                           m_grid->columnWidth(m_choiceColumn), m_grid->rowHeight(m_choiceRow));
}

bool PermissionMatrixWindow::TakeChooserValue()
{
    if (!m_choosing)
        return false;
    // Cleared before hiding: hiding the focused chooser moves the focus, which comes back here.
    m_choosing = false;
    m_chooser->hide();
    if (m_choiceRow < m_grid->rowCount() && m_choiceColumn < m_grid->columnCount())
        m_grid->setItem(m_choiceRow, m_choiceColumn, new QTableWidgetItem(m_chooser->currentText()));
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
    QString error;
    const bool saved
        = RewriteTable(m_state.user.semester.permissionDatabase, QString(), group, RowTexts(m_grid), error);
    if (!saved) {
        m_prompter.ShowMessage(this, QStringLiteral("出错啦"),
                               QStringLiteral("权限没有保存：权限数据库无法写入，请稍后再试！"), MessageIcon::Warning);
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
        // The chooser's own list takes the focus while it is open: that is no hand-back.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            EndCellChoice();
    } else if (watched == m_grid && event->type() == QEvent::Resize) {
        ApplyColumnWidths();
    }
    return QDialog::eventFilter(watched, event);
}
