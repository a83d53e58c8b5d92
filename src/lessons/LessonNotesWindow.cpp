#include "LessonNotesWindow.h"

#include "FileServices.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "TextbookDirectories.h"
#include "TextbookNames.h"
#include "TreeImages.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSystemTip = QStringLiteral("系统提示");
const QString kPlaceholderTitle = QStringLiteral("教材目录");
constexpr int kImageRole = Qt::UserRole;

const QString kItemNameRule = QStringLiteral("项目名称要用作目录名：不能是“.”或“..”，也不能含有 \\ / : * ? \" < > | "
                                             "这些字符，请更改名称！");
const QString kSystemNameRule
    = QStringLiteral("教材体系的名称要用作目录名和表名：不能为空，不能是“.”或“..”，不能以“sqlite_”开头，"
                     "也不能含有 \\ / : * ? \" < > | . ! ` [ ] 这些字符，请更改名称！");

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

LessonNotesWindow::LessonNotesWindow(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
    , m_books(state.paths.booksDatabase)
    , m_textbookRoot(state.paths.textbookDirectory)
{
    setWindowTitle(QStringLiteral("备课笔记操作界面"));
    setModal(true);
    resize(780, 580);

    m_systems = new QComboBox(this);
    m_systems->setObjectName(QStringLiteral("组合框1"));
    m_newSystem = new QPushButton(QStringLiteral("新建教材体系"), this);
    m_newSystem->setObjectName(QStringLiteral("按钮_新建"));
    m_newSystem->setAutoDefault(false);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setAccessibleName(QStringLiteral("教材章节目录"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);

    m_fileMenu = new QMenu(QStringLiteral("文件(&F)"), this);
    m_fileMenu->setObjectName(QStringLiteral("菜单_文件"));
    QAction* addItem = m_fileMenu->addAction(QStringLiteral("加项目"));
    m_fileMenu->addSeparator();
    QAction* addSubItem = m_fileMenu->addAction(QStringLiteral("加子项目"));
    m_fileMenu->addSeparator();
    QAction* deleteItem = m_fileMenu->addAction(QStringLiteral("删除项目"));
    m_fileMenu->addSeparator();
    QAction* renameItem = m_fileMenu->addAction(QStringLiteral("修改名称"));
    m_internalMenu = new QMenu(QStringLiteral("内部"), this);
    m_internalMenu->setObjectName(QStringLiteral("菜单_内部"));
    QAction* clearTree = m_internalMenu->addAction(QStringLiteral("清空"));

    m_summary = new QPlainTextEdit(this);
    m_summary->setObjectName(QStringLiteral("编辑框_简介"));
    auto* saveSummary = new QPushButton(QStringLiteral("保存内容简介"), this);
    saveSummary->setObjectName(QStringLiteral("按钮_保存简介"));
    m_reflection = new QPlainTextEdit(this);
    m_reflection->setObjectName(QStringLiteral("编辑框_反思"));
    auto* saveReflection = new QPushButton(QStringLiteral("保存教学反思"), this);
    saveReflection->setObjectName(QStringLiteral("按钮_保存反思"));
    m_files = new QListWidget(this);
    m_files->setObjectName(QStringLiteral("文件框1"));
    m_importedPath = new QLineEdit(this);
    m_importedPath->setObjectName(QStringLiteral("编辑框_导入"));
    m_importedPath->setAccessibleName(QStringLiteral("导入的文件"));
    m_importedPath->setReadOnly(true);
    auto* importFile = new QPushButton(QStringLiteral("导入课程资源"), this);
    importFile->setObjectName(QStringLiteral("按钮1"));
    for (QPushButton* button : {saveSummary, saveReflection, importFile})
        button->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    auto* selector = new QHBoxLayout;
    selector->addWidget(Caption(QStringLiteral("选择教材："), m_systems, this));
    selector->addWidget(m_systems, 1);
    selector->addWidget(m_newSystem);
    left->addLayout(selector);
    left->addWidget(m_tree, 1);

    auto* right = new QGridLayout;
    right->addWidget(Caption(QStringLiteral("内容简介："), m_summary, this), 0, 0);
    right->addWidget(saveSummary, 0, 1, Qt::AlignRight);
    right->addWidget(m_summary, 1, 0, 1, 2);
    right->addWidget(Caption(QStringLiteral("教学反思："), m_reflection, this), 2, 0);
    right->addWidget(saveReflection, 2, 1, Qt::AlignRight);
    right->addWidget(m_reflection, 3, 0, 1, 2);
    right->addWidget(Caption(QStringLiteral("课程资源："), m_files, this), 4, 0, 1, 2);
    right->addWidget(m_files, 5, 0, 1, 2);
    right->addWidget(m_importedPath, 6, 0);
    right->addWidget(importFile, 6, 1);
    right->setColumnStretch(0, 1);
    for (int row : {1, 3, 5})
        right->setRowStretch(row, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);

    connect(m_systems, &QComboBox::activated, this, &LessonNotesWindow::OnSystemChosen);
    connect(m_newSystem, &QPushButton::clicked, this, &LessonNotesWindow::NewSystem);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (QMenu* menu = PrepareContextMenu(position))
            menu->popup(m_tree->viewport()->mapToGlobal(position));
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &LessonNotesWindow::OnCurrentItemChanged);
    // A click on another item is asked about before the tree acts on it, so that 取消 leaves the
    // selection exactly as it was.
    m_tree->viewport()->installEventFilter(this);
    connect(addItem, &QAction::triggered, this, [this] { AddItem(false); });
    connect(addSubItem, &QAction::triggered, this, [this] { AddItem(true); });
    connect(deleteItem, &QAction::triggered, this, &LessonNotesWindow::DeleteItem);
    connect(renameItem, &QAction::triggered, this, &LessonNotesWindow::RenameItem);
    connect(clearTree, &QAction::triggered, this, &LessonNotesWindow::ClearTree);
    connect(saveSummary, &QPushButton::clicked, this, [this] { SaveNote(BooksDatabase::Note::Summary); });
    connect(saveReflection, &QPushButton::clicked, this, [this] { SaveNote(BooksDatabase::Note::Reflection); });
    connect(importFile, &QPushButton::clicked, this, &LessonNotesWindow::ImportResource);
    connect(m_files, &QListWidget::itemDoubleClicked, this, &LessonNotesWindow::RevealListedFile);
    connect(this, &QDialog::finished, this, &LessonNotesWindow::closed);

    BlankFileList();
    if (!FileServices::IsDirectory(m_textbookRoot) && !FileServices::CreateDirectoryPath(m_textbookRoot))
        ReportFailure(m_prompter, this, QStringLiteral("教材目录无法建立，课程资源无处存放"),
                      QDir::toNativeSeparators(m_textbookRoot));
    // A books.mdb that cannot be made leaves the window empty; each later command says why it fails.
    if (QString error; !m_books.EnsureExists(&error))
        ReportFailure(m_prompter, this, QStringLiteral("备课笔记无法打开"), error);
    RefreshSystems();
    if (m_systems->count() > 0)
        LoadSystemTree(m_systems->itemText(0));
}

void LessonNotesWindow::RefreshSystems()
{
    // Rebuilding the selector never loads a tree: only the person's choice does.
    const QSignalBlocker blocker(m_systems);
    m_systems->clear();
    m_systems->addItems(m_books.Systems());
    m_systems->setCurrentIndex(m_systems->count() > 0 ? 0 : -1);
}

std::vector<QTreeWidgetItem*> LessonNotesWindow::TreeItems() const
{
    std::vector<QTreeWidgetItem*> items;
    std::vector<QTreeWidgetItem*> pending;
    for (int i = m_tree->topLevelItemCount() - 1; i >= 0; --i)
        pending.push_back(m_tree->topLevelItem(i));
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        items.push_back(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.push_back(item->child(i));
    }
    return items;
}

int LessonNotesWindow::TreeIndex(const QTreeWidgetItem* item) const
{
    if (!item)
        return -1;
    const auto items = TreeItems();
    const auto found = std::find(items.begin(), items.end(), item);
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

QString LessonNotesWindow::ItemPath(const QTreeWidgetItem* item) const
{
    if (!item || m_systemDirectory.isEmpty())
        return {};
    QStringList names;
    for (const QTreeWidgetItem* walk = item; walk; walk = walk->parent())
        names.prepend(walk->text(0));
    return m_systemDirectory + u'/' + names.join(u'/');
}

QString LessonNotesWindow::ChapterPath(const QTreeWidgetItem* item) const
{
    if (!item || item == m_tree->topLevelItem(0))
        return {};
    return ItemPath(item);
}

QTreeWidgetItem* LessonNotesWindow::AddTreeItem(QTreeWidgetItem* parent, const QString& text, int image)
{
    auto* item = new QTreeWidgetItem({text});
    item->setData(0, kImageRole, image);
    item->setIcon(0, TreeImages::Image(image, palette()));
    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);
    return item;
}

void LessonNotesWindow::LoadSystemTree(const QString& system)
{
    const std::vector<TreeRow> rows = m_books.LoadTree(system);
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    std::vector<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const TreeRow& row : rows) {
        // A row whose parent is not an earlier item (a damaged table) is shown at the top level.
        QTreeWidgetItem* parent = row.parentIndex >= 0 && row.parentIndex < static_cast<int>(items.size())
            ? items[static_cast<size_t>(row.parentIndex)]
            : nullptr;
        items.push_back(AddTreeItem(parent, row.text, row.image));
        if (parent)
            parent->setExpanded(true);
    }
    m_systemDirectory = items.empty() ? QString() : m_textbookRoot + u'/' + items.front()->text(0);
    m_tree->setUpdatesEnabled(true);
}

bool LessonNotesWindow::SaveSystemTree(const QString& system)
{
    std::vector<TreeRow> rows;
    const auto items = TreeItems();
    for (QTreeWidgetItem* item : items) {
        const int parentIndex = item->parent() ? TreeIndex(item->parent()) : -1;
        rows.push_back({item->text(0), parentIndex, item->data(0, kImageRole).toInt()});
    }
    QString error;
    if (m_books.SaveTree(system, rows, &error))
        return true;
    ReportFailure(m_prompter, this, QStringLiteral("目录没有保存"), error);
    return false;
}

bool LessonNotesWindow::IsTaken(const QString& name, const QTreeWidgetItem* except) const
{
    for (const QTreeWidgetItem* item : TreeItems()) {
        if (item != except && item->text(0) == name)
            return true;
    }
    return false;
}

void LessonNotesWindow::Warn(const QString& text)
{
    m_prompter.ShowMessage(this, kSystemTip, text, MessageIcon::Warning);
}

bool LessonNotesWindow::RefuseTitleItem(const QTreeWidgetItem* item, const QString& what)
{
    if (item != m_tree->topLevelItem(0))
        return false;
    // The tree is saved under the title item's text: changing it would write into another table.
    Warn(QStringLiteral("标题项目是教材体系本身，不能%1，请选中其中的章节！").arg(what));
    return true;
}

QMenu* LessonNotesWindow::PrepareContextMenu(const QPoint& viewportPosition)
{
    QTreeWidgetItem* item = m_tree->itemAt(viewportPosition);
    if (!item)
        return nullptr;
    // The person may choose to stay with the unsaved notes of the item before.
    if (item != m_tree->currentItem() && !ConfirmLeavingChapter())
        return nullptr;
    m_tree->setCurrentItem(item);
    const bool titleAmongOthers = item == m_tree->topLevelItem(0) && TreeItems().size() > 1;
    return titleAmongOthers ? m_internalMenu : m_fileMenu;
}

void LessonNotesWindow::NewSystem()
{
    if (!ConfirmLeavingChapter())
        return;
    const auto name = m_prompter.AskText(
        this, QStringLiteral("新建教材体系"),
        QStringLiteral("比如你是数学老师，但是又兼带某校本课程，那么你就可以建两套教材体系，一个是数学，"
                       "另一个是某校本课程！"),
        QStringLiteral("初三数学"));
    if (!name)
        return;
    if (!TextbookNames::IsUsableSystemName(*name)) {
        Warn(kSystemNameRule);
        return;
    }
    if (TextbookNames::IsReservedSystemName(*name) || m_books.HasSystem(*name)) {
        Warn(QStringLiteral("数据重复，请更改名称"));
        return;
    }
    // The directory first: a system whose files would have nowhere to go is not made at all.
    const QString systemDirectory = m_textbookRoot + u'/' + *name;
    const bool directoryExisted = FileServices::IsDirectory(systemDirectory);
    QString error;
    if (!TextbookDirectories::MakeInside(m_textbookRoot, systemDirectory, &error)
        || !m_books.CreateSystem(*name, &error)) {
        // Silent: the directory made just now is empty, and a leftover empty one names nothing.
        if (!directoryExisted)
            TextbookDirectories::RemoveInside(m_textbookRoot, systemDirectory);
        ReportFailure(m_prompter, this, QStringLiteral("教材体系“%1”没有建立").arg(*name), error);
        return;
    }
    m_tree->clear();
    AddTreeItem(nullptr, *name, 0);
    m_newSystem->setFocus();
    RefreshSystems();
    m_systemDirectory = systemDirectory;
}

void LessonNotesWindow::AddItem(bool asChild)
{
    QTreeWidgetItem* selected = m_tree->currentItem();
    if (!selected || (asChild && selected == m_tree->topLevelItem(0)))
        return;
    QTreeWidgetItem* parent = asChild ? selected : selected->parent();
    const int image = parent ? 2 : 1;
    const auto name = m_prompter.AskText(this, QStringLiteral("添加项目"),
                                         QStringLiteral("当前选中项目名称：") + selected->text(0), QString());
    if (!name)
        return;
    if (name->isEmpty()) {
        Warn(QStringLiteral("啥都不填，嘛意思？"));
        return;
    }
    if (!TextbookNames::IsUsableItemName(*name)) {
        Warn(kItemNameRule);
        return;
    }
    if (IsTaken(*name)) {
        Warn(QStringLiteral("数据重复，请修改名称！"));
        return;
    }
    QTreeWidgetItem* added = AddTreeItem(parent, *name, image);
    // The item's directory first: an item whose files would have nowhere to go is taken back.
    const QString directory = ItemPath(added);
    const bool directoryExisted = FileServices::IsDirectory(directory);
    QString error;
    if (!TextbookDirectories::MakeInside(m_textbookRoot, directory, &error)) {
        delete added;
        ReportFailure(m_prompter, this, QStringLiteral("项目“%1”没有添加").arg(*name), error);
        return;
    }
    if (asChild)
        selected->setExpanded(true);
    // The tree that was not saved said why; silent: the directory made just now is empty.
    if (!SaveSystemTree(m_tree->topLevelItem(0)->text(0)) && !directoryExisted)
        TextbookDirectories::RemoveInside(m_textbookRoot, directory);
}

void LessonNotesWindow::DeleteItem()
{
    QTreeWidgetItem* selected = m_tree->currentItem();
    if (!selected || RefuseTitleItem(selected, QStringLiteral("删除")))
        return;
    if (!m_prompter.AskOkCancel(this, kSystemTip,
                                QStringLiteral("确定删除该项目后，该目录下的所有文件和目录都将被删除！！！"),
                                MessageIcon::Question))
        return;
    // Asked before the item goes: afterwards there is no item to go back to.
    if (!ConfirmLeavingChapter())
        return;
    const QString directory = ChapterPath(selected);
    delete selected;
    // The files go only once the tree no longer names them.
    QString error;
    if (SaveSystemTree(m_tree->topLevelItem(0)->text(0)) && TextbookDirectories::IsInside(m_textbookRoot, directory)
        && !TextbookDirectories::RemoveInside(m_textbookRoot, directory, &error))
        ReportFailure(m_prompter, this, QStringLiteral("项目已删除，但它的文件"), error);
}

void LessonNotesWindow::RenameItem()
{
    QTreeWidgetItem* selected = m_tree->currentItem();
    if (!selected || RefuseTitleItem(selected, QStringLiteral("修改名称")))
        return;
    // The new name shows its own notes.
    if (!ConfirmLeavingChapter())
        return;
    const auto name
        = m_prompter.AskText(this, QStringLiteral("修改名称"), QStringLiteral("请输入修改后的名称"), QString());
    if (!name || *name == selected->text(0))
        return;
    if (!TextbookNames::IsUsableItemName(*name)) {
        Warn(kItemNameRule);
        return;
    }
    // Two items of one name would share one directory.
    if (IsTaken(*name, selected)) {
        Warn(QStringLiteral("数据重复，请修改名称！"));
        return;
    }
    const QString oldName = selected->text(0);
    const QString oldDirectory = ChapterPath(selected);
    selected->setText(0, *name);
    const QString newDirectory = ChapterPath(selected);
    // The directory moves first: a tree naming a directory that is not there would hide the files.
    const bool hasDirectory = FileServices::IsDirectory(oldDirectory);
    QString error;
    if (hasDirectory && !TextbookDirectories::MoveInside(m_textbookRoot, oldDirectory, newDirectory, &error)) {
        selected->setText(0, oldName);
        ReportFailure(m_prompter, this, QStringLiteral("名称没有修改"), error);
        return;
    }
    if (!SaveSystemTree(m_tree->topLevelItem(0)->text(0))) {
        // The tree keeps the old name in its file, so its files go back to the old directory.
        selected->setText(0, oldName);
        if (hasDirectory && !TextbookDirectories::MoveInside(m_textbookRoot, newDirectory, oldDirectory, &error))
            ReportFailure(m_prompter, this, QStringLiteral("文件没有移回原目录"), error);
        return;
    }
    // Show what the new name has: its notes (those of the old name stay with the old name) and
    // the moved directory's files.
    OnItemSelected(selected);
}

void LessonNotesWindow::ClearTree()
{
    if (!ConfirmLeavingChapter())
        return;
    if (!m_prompter.AskOkCancel(
            this, kSystemTip,
            QStringLiteral("清空将删除当前教材体系的目录，连同导入到各章节中的全部课程资源文件！！！"
                           "确定清空吗？"),
            MessageIcon::Warning))
        return;
    m_tree->clear();
    AddTreeItem(nullptr, kPlaceholderTitle, 0);
    m_tree->setFocus();
    m_books.ClearSyncTable();
    BlankFileList();
    // A system that never had a directory (none chosen yet) has nothing to remove.
    if (QString error; TextbookDirectories::IsInside(m_textbookRoot, m_systemDirectory)
        && !TextbookDirectories::RemoveInside(m_textbookRoot, m_systemDirectory, &error))
        ReportFailure(m_prompter, this, QStringLiteral("目录已清空，但它的文件"), error);
}

bool LessonNotesWindow::HasUnsavedNotes() const
{
    return !m_currentChapter.isEmpty()
        && (m_summary->toPlainText() != m_storedNotes.summary
            || m_reflection->toPlainText() != m_storedNotes.reflection);
}

bool LessonNotesWindow::ConfirmLeavingChapter()
{
    if (!HasUnsavedNotes())
        return true;
    const bool summary = m_summary->toPlainText() != m_storedNotes.summary;
    const bool reflection = m_reflection->toPlainText() != m_storedNotes.reflection;
    const QString notes = summary && reflection ? QStringLiteral("内容简介和教学反思")
        : summary                               ? QStringLiteral("内容简介")
                                                : QStringLiteral("教学反思");
    switch (m_prompter.AskSaveChanges(this, kSystemTip,
                                      QStringLiteral("“%1”的%2还没有保存，要保存吗？").arg(m_currentChapter, notes))) {
    case SaveAnswer::Save:
        // A note that cannot be saved keeps the person here, with the text as typed.
        if (summary && !SaveNote(BooksDatabase::Note::Summary))
            return false;
        return !HasUnsavedNotes() || SaveNote(BooksDatabase::Note::Reflection);
    case SaveAnswer::Discard:
        ShowNotes(m_storedNotes);
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

void LessonNotesWindow::OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (m_restoringSelection)
        return;
    // A change the click filter did not see (a key) is asked about now. When the person stays,
    // the item is put back once the key has done with the selection: put back at once, the view
    // would still select the item the key moved to.
    if (previous && current != previous && !ConfirmLeavingChapter()) {
        const int stay = TreeIndex(previous);
        QMetaObject::invokeMethod(
            this,
            [this, stay] {
                const std::vector<QTreeWidgetItem*> items = TreeItems();
                if (stay < 0 || stay >= static_cast<int>(items.size()))
                    return;
                m_restoringSelection = true;
                m_tree->setCurrentItem(items[static_cast<size_t>(stay)]);
                m_restoringSelection = false;
            },
            Qt::QueuedConnection);
        return;
    }
    OnItemSelected(current);
}

void LessonNotesWindow::OnSystemChosen(int index)
{
    if (!ConfirmLeavingChapter()) {
        const QSignalBlocker blocker(m_systems);
        const QTreeWidgetItem* title = m_tree->topLevelItem(0);
        m_systems->setCurrentIndex(title ? m_systems->findText(title->text(0)) : -1);
        return;
    }
    LoadSystemTree(m_systems->itemText(index));
    // The chapter shown belonged to the other system: its notes give way to the new tree.
    m_currentChapter.clear();
    ShowNotes({});
    BlankFileList();
}

void LessonNotesWindow::OnItemSelected(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_currentChapter = item->text(0);
    ShowNotes(m_books.Notes(m_currentChapter).value_or(ChapterNotes {}));
    ShowFiles(ItemPath(item));
}

void LessonNotesWindow::ShowNotes(const ChapterNotes& notes)
{
    m_storedNotes = notes;
    m_summary->setPlainText(notes.summary);
    m_reflection->setPlainText(notes.reflection);
}

bool LessonNotesWindow::SaveNote(BooksDatabase::Note note)
{
    if (m_currentChapter.isEmpty())
        return true;
    const ChapterNotes typed {m_summary->toPlainText(), m_reflection->toPlainText()};
    QString error;
    if (!m_books.SaveNote(m_currentChapter, note, typed, &error)) {
        ReportFailure(m_prompter, this,
                      note == BooksDatabase::Note::Summary ? QStringLiteral("内容简介没有保存")
                                                           : QStringLiteral("教学反思没有保存"),
                      error);
        return false;
    }
    // A chapter without a row gets both notes at once; read back what is stored now.
    m_storedNotes = m_books.Notes(m_currentChapter).value_or(ChapterNotes {});
    return true;
}

void LessonNotesWindow::done(int result)
{
    if (!ConfirmLeavingChapter())
        return;
    QDialog::done(result);
}

bool LessonNotesWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QTreeWidgetItem* item = m_tree->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (item && item != m_tree->currentItem() && !ConfirmLeavingChapter())
            return true;
    } else if (watched == m_tree->viewport() && event->type() == QEvent::ContextMenu) {
        // A right click whose press was refused above brings no menu for the item it missed.
        const QTreeWidgetItem* item = m_tree->itemAt(static_cast<QContextMenuEvent*>(event)->pos());
        if (item && item != m_tree->currentItem())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void LessonNotesWindow::ImportResource()
{
    const auto source = m_prompter.AskOpenFile(this, QStringLiteral("导入课程资源"), m_state.paths.root,
                                               {QStringLiteral("全部文件（*.*）")});
    if (!source)
        return;
    m_importedPath->setText(QDir::toNativeSeparators(*source));
    const QString directory = ChapterPath(m_tree->currentItem());
    if (directory.isEmpty())
        return; // no item, or the title item: its directory takes no resources
    QString error;
    if (!TextbookDirectories::ImportFile(m_textbookRoot, *source, directory, &error))
        ReportFailure(m_prompter, this, QStringLiteral("课程资源没有导入"), error);
    ShowFiles(directory);
}

void LessonNotesWindow::RevealListedFile(QListWidgetItem* entry)
{
    if (!entry || m_listedDirectory.isEmpty())
        return;
    const QString path = m_listedDirectory + u'/' + entry->text();
    if (QFileInfo(path).isFile())
        m_prompter.RevealFile(this, path);
}

void LessonNotesWindow::ShowFiles(const QString& directory)
{
    m_listedDirectory = directory;
    m_files->clear();
    if (!directory.isEmpty())
        // Hidden files too: every file imported into the chapter is one of its resources.
        m_files->addItems(QDir(directory).entryList(QDir::Files | QDir::Hidden, QDir::Name));
}

void LessonNotesWindow::BlankFileList()
{
    ShowFiles(QString());
}
