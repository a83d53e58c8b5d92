/*
 * Lets the user keep the list of entries for one timetable type, picked in a combo box, in that
 * type's parameter table. The constructor builds a menu bar whose 操作 menu holds the four commands,
 * which also pop up on a right click over a selected row. It also builds a two-column list that
 * ListParameters refills whenever the type changes. Each command asks through the Prompter where
 * it needs a name and writes straight to the database through TimetableStore. After that,
 * RefreshAfterChange rereads the list and emits parametersChanged with the type shown.
 */
#include "TavloParameterWindow.h"

#include "Prompter.h"
#include "ReportFailure.h"
#include "TavloStorage.h"
#include "TimetableStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

TavloParameterWindow::TavloParameterWindow(const QString& databasePath, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_databasePath(databasePath)
    , m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("参数设定"));
    resize(460, 328);

    auto* menus = new QMenuBar(this);
    QMenu* file = menus->addMenu(QStringLiteral("文件(&F)"));
    // 退出 closes the dialog by accepting it; there is nothing pending to save, as every command has
    // already written.
    connect(file->addAction(QStringLiteral("退出")), &QAction::triggered, this, &QDialog::accept);
    // The commands are in the menu bar as well as on the list's right click, so that the keyboard
    // reaches them too.
    m_commands = menus->addMenu(QStringLiteral("操作(&G)"));
    connect(m_commands->addAction(QStringLiteral("新建")), &QAction::triggered, this,
            &TavloParameterWindow::CreateParameter);
    m_commands->addSeparator();
    connect(m_commands->addAction(QStringLiteral("修改")), &QAction::triggered, this,
            &TavloParameterWindow::ChangeParameter);
    m_commands->addSeparator();
    connect(m_commands->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            &TavloParameterWindow::DeleteParameter);
    m_commands->addSeparator();
    connect(m_commands->addAction(QStringLiteral("清空")), &QAction::triggered, this,
            &TavloParameterWindow::ClearParameters);

    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("组合框1"));
    m_type->addItems(TavloStorage::TimetableTypes());
    m_type->setCurrentIndex(0);
    auto* typeLabel = new QLabel(QStringLiteral("请选择课表类型："), this);
    typeLabel->setBuddy(m_type);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(m_type);
    typeRow->addStretch(1);

    m_list = new QTableWidget(0, 2, this);
    m_list->setObjectName(QStringLiteral("超级列表框1"));
    m_list->setAccessibleName(QStringLiteral("参数列表"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("参数")});
    m_list->setColumnWidth(0, 50);
    m_list->setColumnWidth(1, 380);
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu only pops up when a row is selected, so a right click on blank space shows nothing.
    connect(m_list, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!m_list->selectedItems().isEmpty())
            m_commands->popup(m_list->viewport()->mapToGlobal(at));
    });
    // The row and column of the double click are not passed on; ChangeParameter reads its entry
    // from the selection.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &TavloParameterWindow::ChangeParameter);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("状态条1"));
    status->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addLayout(typeRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(status);

    // The first fill is done by hand: the selector's index was set before this connection existed,
    // so no signal brought it.
    ListParameters();
    connect(m_type, &QComboBox::currentIndexChanged, this, &TavloParameterWindow::ListParameters);
}

QString TavloParameterWindow::SelectedType() const
{
    return m_type->currentText();
}

// For any other text the name is empty, which TimetableStore refuses: reads then give an empty
// list and writes fail with 表名不能使用.
QString TavloParameterWindow::ParameterTable() const
{
    // Only the selector's two fixed entries ever name a table.
    return TavloStorage::TimetableTypes().contains(SelectedType()) ? TavloStorage::ParameterTable(SelectedType())
                                                                   : QString();
}

// Rows are selected whole, so the selection holds both cells of one row; the 参数 cell's text is
// answered, or an empty string when nothing is selected.
QString TavloParameterWindow::SelectedValue() const
{
    const QList<QTableWidgetItem*> selected = m_list->selectedItems();
    for (const QTableWidgetItem* cell : selected) {
        if (cell->column() == 1)
            return cell->text();
    }
    return QString();
}

void TavloParameterWindow::ListParameters()
{
    const QStringList values = TimetableStore::ReadParameters(m_databasePath, ParameterTable());
    // Shrinking to zero first drops every old item, so no entry of the previous type survives;
    // numbering starts at 1, e.g. three entries show 1, 2, 3.
    m_list->setRowCount(0);
    m_list->setRowCount(static_cast<int>(values.size()));
    for (int row = 0; row < m_list->rowCount(); ++row) {
        m_list->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        m_list->setItem(row, 1, new QTableWidgetItem(values[row]));
    }
}

// Runs after every command, failed or not, so the list shows what the table holds after the
// attempt.
void TavloParameterWindow::RefreshAfterChange()
{
    ListParameters();
    emit parametersChanged(SelectedType());
}

std::optional<QString> TavloParameterWindow::AskFreeName(const QString& prompt, const QString& initialText)
{
    const std::optional<QString> value = m_prompter.AskText(this, QStringLiteral("新建"), prompt, initialText);
    if (!value)
        return std::nullopt;
    // CountParameter answers -1 when the table can't be read, so three outcomes follow: 0 frees
    // the name, a positive count is a duplicate, a negative one is a read failure. Renaming 数学 to
    // 数学 counts 1 and is refused as a duplicate.
    const int existing = TimetableStore::CountParameter(m_databasePath, ParameterTable(), *value);
    if (existing == 0)
        return value;
    if (existing > 0)
        ReportDuplicate();
    else
        ReportFailure(m_prompter, this, QStringLiteral("参数没有保存"), QStringLiteral("参数表无法读取"));
    return std::nullopt;
}

void TavloParameterWindow::CreateParameter()
{
    const std::optional<QString> value = AskFreeName(QStringLiteral("请输入欲新建的参数名称"), QString());
    if (!value)
        return;
    QString error;
    if (!TimetableStore::AddParameter(m_databasePath, ParameterTable(), *value, error))
        ReportFailure(m_prompter, this, QStringLiteral("参数没有保存"), error);
    RefreshAfterChange();
}

// The old value is read before the prompt, which starts on it; with no row selected it is empty,
// and the update then matches entries that are empty or unset.
void TavloParameterWindow::ChangeParameter()
{
    const QString oldValue = SelectedValue();
    const std::optional<QString> value = AskFreeName(QStringLiteral("请输入修改后的参数名称"), oldValue);
    if (!value)
        return;
    QString error;
    if (!TimetableStore::RenameParameter(m_databasePath, ParameterTable(), oldValue, *value, error))
        ReportFailure(m_prompter, this, QStringLiteral("参数没有保存"), error);
    RefreshAfterChange();
}

// Deletes without asking: every entry equal to the selected one goes, and with no selection those
// that are empty or unset.
void TavloParameterWindow::DeleteParameter()
{
    QString error;
    if (!TimetableStore::DeleteParameter(m_databasePath, ParameterTable(), SelectedValue(), error))
        ReportFailure(m_prompter, this, QStringLiteral("参数没有保存"), error);
    RefreshAfterChange();
}

void TavloParameterWindow::ClearParameters()
{
    QString error;
    if (!TimetableStore::ClearParameters(m_databasePath, ParameterTable(), error))
        ReportFailure(m_prompter, this, QStringLiteral("参数没有保存"), error);
    RefreshAfterChange();
}

void TavloParameterWindow::ReportDuplicate()
{
    m_prompter.ShowMessage(this, QStringLiteral("系统提示"), QStringLiteral("参数名重复！"), MessageIcon::Warning);
}
