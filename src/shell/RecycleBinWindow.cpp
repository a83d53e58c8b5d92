/*
 * Shows the deleted entries of one record kind at a time and lets the person restore chosen rows
 * or empty the whole bin. ShowKind rebuilds the table from the store's recycled list and keeps
 * each entry's id in its first cell. RestoreSelected reads those ids back and hands them to the
 * store. RestoreSelected and EmptyBin both end by calling ShowKind again, so the table follows the
 * store. The 删除 right is read before listing a kind and checked again before each change.
 */
#include "RecycleBinWindow.h"

#include "DateText.h"
#include "PermissionCheck.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "RecordKinds.h"
#include "RecordStore.h"
#include "ReportFailure.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kDelete = QStringLiteral("删除");
const QString kHintTitle = QStringLiteral("系统提示");

// Dates appear as list dates. A date-time adds the hour without a leading zero and two-digit
// minutes, so five past nine shows as " 9:05" after the date.
QString CellText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return DateText::ListDateText(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
        return DateText::ListDateText(value.toDateTime().date()) + value.toDateTime().toString(QStringLiteral(" H:mm"));
    return value.toString();
}

} // namespace

RecycleBinWindow::RecycleBinWindow(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
    , m_kindChoice(new QComboBox(this))
    , m_note(new QLabel(this))
    , m_list(new QTableWidget(this))
    , m_restoreButton(new QPushButton(QStringLiteral("恢复所选"), this))
    , m_emptyButton(new QPushButton(QStringLiteral("清空回收站"), this))
{
    setWindowTitle(QStringLiteral("回收站"));
    resize(820, 460);
    m_kindChoice->setAccessibleName(QStringLiteral("记录种类"));
    // The items are added before the signal is connected, so filling the box calls no ShowKind.
    for (const RecordKind& kind : RecordKinds())
        m_kindChoice->addItem(kind.name);
    m_list->setAccessibleName(QStringLiteral("删除的记录"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_note->setWordWrap(true);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("记录种类："), this));
    top->addWidget(m_kindChoice);
    top->addWidget(m_note, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_restoreButton);
    buttons->addWidget(m_emptyButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_kindChoice, &QComboBox::currentTextChanged, this, &RecycleBinWindow::ShowKind);
    connect(m_restoreButton, &QPushButton::clicked, this, &RecycleBinWindow::RestoreSelected);
    connect(m_emptyButton, &QPushButton::clicked, this, &RecycleBinWindow::EmptyBin);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The kind shown in the main window first, when it is a record kind.
    if (FindRecordKind(m_state.user.currentKind))
        m_kindChoice->setCurrentText(m_state.user.currentKind);
    // This call is needed because currentTextChanged fires only on a change. When the remembered
    // kind is the first kind, or is not a record kind, the box already shows it and nothing else
    // would fill the table.
    ShowKind(m_kindChoice->currentText());
}

void RecycleBinWindow::ShowKind(const QString& kindName)
{
    // This clears the items and the header labels; the columns are set again below from the chosen
    // kind.
    m_list->clear();
    m_list->setRowCount(0);
    const RecordKind* kind = FindRecordKind(kindName);
    if (!kind)
        return;
    QStringList header {QStringLiteral("删除时间"), QStringLiteral("删除人")};
    header += kind->ColumnNames();
    m_list->setColumnCount(static_cast<int>(header.size()));
    m_list->setHorizontalHeaderLabels(header);
    // The button is turned off here, before the early returns below, so a kind whose entries
    // cannot be listed offers no restore.
    m_restoreButton->setEnabled(false);

    const PermissionAnswer allowed = ReadPermission(kind->name, kDelete, m_state.user);
    // Any verdict other than Allowed hides the list. Denied gets its own note, and every other
    // verdict shows the reason it carries.
    if (allowed.verdict != PermissionAnswer::Verdict::Allowed) {
        m_note->setText(allowed.verdict == PermissionAnswer::Verdict::Denied
                            ? QStringLiteral("没有删除“%1”的权限，看不到它删除的记录。").arg(kind->name)
                            : QStringLiteral("无法读取权限文件：%1").arg(allowed.reason));
        return;
    }
    const Result<QList<RecycledRecord>> entries = m_state.Records().Recycled(kind->name);
    if (!entries) {
        m_note->setText(entries.Error());
        return;
    }
    m_note->setText(entries->isEmpty() ? QStringLiteral("回收站里没有删除的%1。").arg(kind->name)
                                       : QStringLiteral("%1 条删除的记录。").arg(entries->size()));
    m_list->setRowCount(static_cast<int>(entries->size()));
    for (int row = 0; row < entries->size(); ++row) {
        const RecycledRecord& entry = (*entries)[row];
        auto* deletedAt = new QTableWidgetItem(CellText(entry.deletedAt));
        // The entry's id rides on the first cell, and RestoreSelected reads it back from there.
        deletedAt->setData(Qt::UserRole, entry.id);
        m_list->setItem(row, 0, deletedAt);
        m_list->setItem(row, 1, new QTableWidgetItem(entry.deletedBy));
        // Record values fill the columns after 删除时间 and 删除人, hence the offset of 2.
        for (int column = 0; column < entry.record.values.size(); ++column)
            m_list->setItem(row, column + 2, new QTableWidgetItem(CellText(entry.record.values[column])));
    }
    m_list->resizeColumnsToContents();
    m_restoreButton->setEnabled(!entries->isEmpty());
}

void RecycleBinWindow::RestoreSelected()
{
    const QString kind = m_kindChoice->currentText();
    QList<qint64> ids;
    // selectedRows lists a row only when all its cells are selected, which whole-row selection
    // ensures.
    for (const QModelIndex& row : m_list->selectionModel()->selectedRows())
        ids << m_list->item(row.row(), 0)->data(Qt::UserRole).toLongLong();
    if (ids.isEmpty()) {
        m_prompter.ShowMessage(this, kHintTitle, QStringLiteral("请先选择要恢复的记录。"), MessageIcon::Information);
        return;
    }
    // The right is checked again at the moment of the change, with the prompter and this window
    // passed in. A 禁止 answer stops before the store is touched.
    if (CheckPermission(kind, kDelete, m_state.user, m_prompter, this) == u"禁止")
        return;
    if (const Result<RecordChange> restored = m_state.Records().Restore(kind, ids); !restored)
        ReportFailure(m_prompter, this, QStringLiteral("没有恢复"), restored.Error());
    else
        emit recordsRestored(kind);
    // The table is reloaded on success and on failure alike, so it shows what the store now holds.
    ShowKind(kind);
}

void RecycleBinWindow::EmptyBin()
{
    // Emptying removes every kind's deleted records: it needs the right on each.
    for (const RecordKind& kind : RecordKinds()) {
        // The first kind without an Allowed verdict stops everything before the question is asked.
        // CheckPermission is then called for that kind alone.
        if (ReadPermission(kind.name, kDelete, m_state.user).verdict != PermissionAnswer::Verdict::Allowed) {
            CheckPermission(kind.name, kDelete, m_state.user, m_prompter, this);
            return;
        }
    }
    if (!m_prompter.AskOkCancel(this, kHintTitle,
                                QStringLiteral("确定清空回收站吗？\n所有种类的删除记录都将永久删除，无法恢复。"),
                                MessageIcon::Question))
        return;
    // This runs only after every kind passed the check and the person pressed OK.
    if (const Outcome emptied = m_state.Records().EmptyRecycleBin(); !emptied)
        ReportFailure(m_prompter, this, QStringLiteral("没有清空回收站"), emptied.Error());
    ShowKind(m_kindChoice->currentText());
}
