/*
 * Runs a modal dialog that pairs a textbook-system selector and chapter tree with the two notes
 * and the resource files of the selected chapter. The constructor wires the widgets, creates the
 * TextbookTree that mirrors the database tree table in the QTreeWidget, and passes tree editing to
 * TextbookTreeCommands through hooks back into this window. The routes that replace the shown
 * notes (a click, a key, the context menu, a system choice, closing) first pass through
 * ConfirmLeavingChapter, which compares the editors with m_storedNotes. Selecting an item loads
 * its stored notes into m_storedNotes and both editors, then lists the files of its directory,
 * which m_listedDirectory remembers for double-click reveal.
 */
#include "LessonNotesWindow.h"

#include "FileServices.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "TextbookDirectories.h"
#include "TextbookTree.h"
#include "TextbookTreeCommands.h"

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

// Title of the save-changes question that ConfirmLeavingChapter asks.
const QString kSystemTip = QStringLiteral("系统提示");

const QString kSystemNameRule
    = QStringLiteral("教材体系的名称要用作目录名和表名：不能为空，不能是“.”或“..”，不能以“sqlite_”开头，"
                     "也不能含有 \\ / : * ? \" < > | . ! ` [ ] 这些字符，请更改名称！");

// The label's buddy is the given widget, so a mnemonic in the label moves focus there; the parent
// widget owns the label.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// m_books is constructed from the database path before the body runs, because the TextbookTree and
// TextbookTreeCommands made below hold it by reference.
LessonNotesWindow::LessonNotesWindow(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_prompter(prompter)
    , m_books(state.paths.booksDatabase)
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
    // A custom policy makes the tree emit customContextMenuRequested, handled below, instead of
    // showing a default menu.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_textbookTree = std::make_unique<TextbookTree>(*m_tree, m_books, state.paths.textbookDirectory);
    // The hooks let the commands ask about unsaved notes, show an item as selected, blank the file
    // list, and refocus the new-system button while rebuilding the selector. The lambdas capture
    // this; m_commands is owned here, so it goes with the window.
    m_commands = std::make_unique<TextbookTreeCommands>(*this, prompter, m_books, *m_textbookTree,
                                                        TextbookTreeCommands::WindowHooks {
                                                            [this] { return ConfirmLeavingChapter(); },
                                                            [this](QTreeWidgetItem* item) { OnItemSelected(item); },
                                                            [this] { BlankFileList(); },
                                                            [this] {
                                                                m_newSystem->setFocus();
                                                                RefreshSystems();
                                                            },
                                                        });

    // 文件 edits chapter items; 内部 holds only 清空 and is chosen by PrepareContextMenu for the title
    // item once the tree has other items.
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
    // Shows the last file chosen for import, even when it could not be imported.
    m_importedPath->setReadOnly(true);
    auto* importFile = new QPushButton(QStringLiteral("导入课程资源"), this);
    importFile->setObjectName(QStringLiteral("按钮1"));
    // With auto-default off, pressing Enter in the dialog does not trigger whichever button last
    // held focus.
    for (QPushButton* button : {saveSummary, saveReflection, importFile})
        button->setAutoDefault(false);

    // The left column holds the system selector above the tree; the right grid stacks the two
    // notes and the file list.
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
    // Only the rows of the two editors and the file list grow; caption and button rows keep their
    // height.
    for (int row : {1, 3, 5})
        right->setRowStretch(row, 1);

    auto* layout = new QHBoxLayout(this);
    // The tree and the notes share the width 2 to 3.
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);

    // activated comes only from the person's choice, never from setCurrentIndex, so RefreshSystems
    // and the reset in OnSystemChosen do not reload the tree.
    connect(m_systems, &QComboBox::activated, this, &LessonNotesWindow::OnSystemChosen);
    connect(m_newSystem, &QPushButton::clicked, this, [this] { m_commands->NewSystem(); });
    // The position arrives in viewport coordinates and is mapped to global ones for popup.
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (QMenu* menu = PrepareContextMenu(position))
            menu->popup(m_tree->viewport()->mapToGlobal(position));
    });
    // Key moves and programmatic changes reach the notes through this signal; mouse presses are
    // screened earlier by eventFilter.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &LessonNotesWindow::OnCurrentItemChanged);
    // A click on another item is asked about before the tree acts on it, so that 取消 leaves the
    // selection exactly as it was.
    m_tree->viewport()->installEventFilter(this);
    connect(addItem, &QAction::triggered, this, [this] { m_commands->AddItem(m_tree->currentItem(), false); });
    connect(addSubItem, &QAction::triggered, this, [this] { m_commands->AddItem(m_tree->currentItem(), true); });
    connect(deleteItem, &QAction::triggered, this, [this] { m_commands->DeleteItem(m_tree->currentItem()); });
    connect(renameItem, &QAction::triggered, this, [this] { m_commands->RenameItem(m_tree->currentItem()); });
    connect(clearTree, &QAction::triggered, this, [this] { m_commands->ClearTree(); });
    connect(saveSummary, &QPushButton::clicked, this, [this] { SaveNote(BooksDatabase::Note::Summary); });
    connect(saveReflection, &QPushButton::clicked, this, [this] { SaveNote(BooksDatabase::Note::Reflection); });
    connect(importFile, &QPushButton::clicked, this, &LessonNotesWindow::ImportResource);
    connect(m_files, &QListWidget::itemDoubleClicked, this, &LessonNotesWindow::RevealListedFile);
    // Every way the dialog finishes emits closed() for the owner.
    connect(this, &QDialog::finished, this, &LessonNotesWindow::closed);

    // Clears m_listedDirectory, so a double-click reveals nothing until an item is selected.
    BlankFileList();
    // The textbook root is made when missing; failure is reported but the window still opens.
    if (!FileServices::IsDirectory(m_textbookTree->TextbookRoot())
        && !FileServices::CreateDirectoryPath(m_textbookTree->TextbookRoot()))
        ReportFailure(m_prompter, this, QStringLiteral("教材目录无法建立，课程资源无处存放"),
                      QDir::toNativeSeparators(m_textbookTree->TextbookRoot()));
    // A books.mdb that cannot be made leaves the window empty; each later command says why it fails.
    if (QString error; !m_books.EnsureExists(&error))
        ReportFailure(m_prompter, this, QStringLiteral("备课笔记无法打开"), error);
    // RefreshSystems selects the first system without loading it, so the first tree is loaded
    // explicitly here.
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
    // An empty database leaves no current entry (-1) rather than a blank one.
    m_systems->setCurrentIndex(m_systems->count() > 0 ? 0 : -1);
}

// Defined here, where TextbookTree and TextbookTreeCommands are complete, so their unique_ptr
// members can be destroyed.
LessonNotesWindow::~LessonNotesWindow() = default;

// These accessors forward to m_textbookTree, which keeps the index order and the path rules.
std::vector<QTreeWidgetItem*> LessonNotesWindow::TreeItems() const
{
    return m_textbookTree->Items();
}

int LessonNotesWindow::TreeIndex(const QTreeWidgetItem* item) const
{
    return m_textbookTree->Index(item);
}

QString LessonNotesWindow::ItemPath(const QTreeWidgetItem* item) const
{
    return m_textbookTree->ItemPath(item);
}

QString LessonNotesWindow::ChapterPath(const QTreeWidgetItem* item) const
{
    return m_textbookTree->ChapterPath(item);
}

QString LessonNotesWindow::CurrentSystemDirectory() const
{
    return m_textbookTree->SystemDirectory();
}

void LessonNotesWindow::LoadSystemTree(const QString& system)
{
    m_textbookTree->Load(system);
}

QMenu* LessonNotesWindow::PrepareContextMenu(const QPoint& viewportPosition)
{
    // A click beside the items brings no menu and leaves the selection alone.
    QTreeWidgetItem* item = m_tree->itemAt(viewportPosition);
    if (!item)
        return nullptr;
    // The person may choose to stay with the unsaved notes of the item before.
    if (item != m_tree->currentItem() && !ConfirmLeavingChapter())
        return nullptr;
    // The clicked item becomes current before the menu shows, so the menu actions act on it
    // through m_tree->currentItem().
    m_tree->setCurrentItem(item);
    // A tree holding only the title gives 1 item, so 文件 shows; title plus one chapter gives 2, so
    // 内部 shows.
    const bool titleAmongOthers = item == m_tree->topLevelItem(0) && TreeItems().size() > 1;
    return titleAmongOthers ? m_internalMenu : m_fileMenu;
}

bool LessonNotesWindow::HasUnsavedNotes() const
{
    // With no current chapter, text in the editors never counts as unsaved.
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
    // Names just the notes that differ from their stored text.
    const QString notes = summary && reflection ? QStringLiteral("内容简介和教学反思")
        : summary                               ? QStringLiteral("内容简介")
                                                : QStringLiteral("教学反思");
    switch (m_prompter.AskSaveChanges(this, kSystemTip,
                                      QStringLiteral("“%1”的%2还没有保存，要保存吗？").arg(m_currentChapter, notes))) {
    // SaveNote re-reads the stored notes after a success, so HasUnsavedNotes is checked again
    // before saving the reflection. For a chapter without a row, saving the summary also stores
    // the reflection, and the second save is skipped.
    case SaveAnswer::Save:
        // A note that cannot be saved keeps the person here, with the text as typed.
        if (summary && !SaveNote(BooksDatabase::Note::Summary))
            return false;
        return !HasUnsavedNotes() || SaveNote(BooksDatabase::Note::Reflection);
    case SaveAnswer::Discard:
        // Putting the stored text back into the editors makes later checks find nothing unsaved.
        ShowNotes(m_storedNotes);
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

void LessonNotesWindow::OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // The put-back below fires this signal again; the flag keeps it from asking a second time.
    if (m_restoringSelection)
        return;
    // A change the click filter did not see (a key) is asked about now. When the person stays,
    // the item is put back once the key has done with the selection: put back at once, the view
    // would still select the item the key moved to.
    if (previous && current != previous && !ConfirmLeavingChapter()) {
        // Kept as an index and checked again when the queued call runs, because the tree can be
        // rebuilt in between.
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
    // Reached for any change that passed the question, including a first selection with no
    // previous item.
    OnItemSelected(current);
}

void LessonNotesWindow::OnSystemChosen(int index)
{
    // Staying means the selector, already showing the new choice, goes back to the system whose
    // title item is shown, or to no entry if none matches.
    if (!ConfirmLeavingChapter()) {
        const QSignalBlocker blocker(m_systems);
        const QTreeWidgetItem* title = m_tree->topLevelItem(0);
        m_systems->setCurrentIndex(title ? m_systems->findText(title->text(0)) : -1);
        return;
    }
    // The system name comes from the chosen entry; Load rebuilds the tree and its system
    // directory.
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
    // Notes are keyed by the item's text alone. A chapter with no stored row shows two empty
    // notes.
    m_currentChapter = item->text(0);
    ShowNotes(m_books.Notes(m_currentChapter).value_or(ChapterNotes {}));
    ShowFiles(ItemPath(item));
}

void LessonNotesWindow::ShowNotes(const ChapterNotes& notes)
{
    // Stored notes are set together with the editors, so right after this nothing is unsaved.
    m_storedNotes = notes;
    m_summary->setPlainText(notes.summary);
    m_reflection->setPlainText(notes.reflection);
}

bool LessonNotesWindow::SaveNote(BooksDatabase::Note note)
{
    // With no chapter there is nothing to store, and true lets ConfirmLeavingChapter move on.
    if (m_currentChapter.isEmpty())
        return true;
    // Both editors are passed; which one is written is chosen by note.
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
    // Returning without calling QDialog::done keeps the dialog open, and neither finished nor
    // closed() is emitted.
    if (!ConfirmLeavingChapter())
        return;
    QDialog::done(result);
}

bool LessonNotesWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A press on another item is swallowed when the person stays, so the tree never moves its
        // selection.
        const QTreeWidgetItem* item = m_tree->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (item && item != m_tree->currentItem() && !ConfirmLeavingChapter())
            return true;
    } else if (watched == m_tree->viewport() && event->type() == QEvent::ContextMenu) {
        // A right click whose press was refused above brings no menu for the item it missed.
        const QTreeWidgetItem* item = m_tree->itemAt(static_cast<QContextMenuEvent*>(event)->pos());
        // A right press that was accepted has already made its item current, so an item still
        // differing here is one whose press was refused.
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
    // The chosen path is shown before any check, so it stays visible even when nothing is
    // imported.
    m_importedPath->setText(QDir::toNativeSeparators(*source));
    const QString directory = ChapterPath(m_tree->currentItem());
    if (directory.isEmpty())
        return; // no item, or the title item: its directory takes no resources
    QString error;
    // The textbook root is passed so the copy lands only inside it; a failure is reported and the
    // list is still refreshed.
    if (!TextbookDirectories::ImportFile(m_textbookTree->TextbookRoot(), *source, directory, &error))
        ReportFailure(m_prompter, this, QStringLiteral("课程资源没有导入"), error);
    ShowFiles(directory);
}

void LessonNotesWindow::RevealListedFile(QListWidgetItem* entry)
{
    if (!entry || m_listedDirectory.isEmpty())
        return;
    // Rebuilt from the directory listed and the entry's text, so a file removed since the listing
    // is skipped by the check below.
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
    // An empty directory clears both the list and m_listedDirectory.
    ShowFiles(QString());
}
