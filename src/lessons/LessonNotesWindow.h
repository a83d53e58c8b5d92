#pragma once

#include "BooksDatabase.h"

#include <QDialog>

#include <memory>
#include <vector>

class ProgramState;
class Prompter;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TextbookTree;
class TextbookTreeCommands;

// The lesson notes window "备课笔记操作界面": the textbook systems of books.mdb, the chapter tree of
// one system built by hand through the tree's context menu (TextbookTree, TextbookTreeCommands),
// the two notes of the selected chapter and the resource files kept in its directory.
//
// Items are addressed by their tree index (see TextbookTree). Every item owns the directory
// ItemPath below the textbook directory. Created anew each time it is opened; closing emits closed().
class LessonNotesWindow : public QDialog
{
    Q_OBJECT

public:
    LessonNotesWindow(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~LessonNotesWindow() override;

    // What a right click at that point of the tree's viewport does before its menu shows: the
    // item there becomes the selected item. Answers the menu to show: "内部" when that is the
    // title item and the tree holds more items, else "文件(&F)"; nullptr beside the items, where
    // the selection is kept.
    QMenu* PrepareContextMenu(const QPoint& viewportPosition);

    // Rebuilds the tree from the system's tree table and makes it the current system.
    void LoadSystemTree(const QString& system);

    // The items in tree-index order.
    std::vector<QTreeWidgetItem*> TreeItems() const;
    // -1 for no item.
    int TreeIndex(const QTreeWidgetItem* item) const;
    // The item's directory; empty while no system directory is known.
    QString ItemPath(const QTreeWidgetItem* item) const;
    // The item's directory, but empty for the title item or no item.
    QString ChapterPath(const QTreeWidgetItem* item) const;

    QString CurrentSystemDirectory() const;
    // Whether a note of the current chapter holds text that its save button has not stored.
    bool HasUnsavedNotes() const;
    QString CurrentChapterName() const { return m_currentChapter; }
    // The directory the file list shows; empty when it is blank.
    QString ListedDirectory() const { return m_listedDirectory; }

    // Every way of closing comes here: unsaved notes are asked about first, and 取消 keeps the
    // window open.
    void done(int result) override;

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RefreshSystems();

    // Before the notes shown give way to others: asks whether to save unsaved ones. False when
    // the person chose to stay, or the save failed (and was reported).
    bool ConfirmLeavingChapter();
    void OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void OnSystemChosen(int index);
    void OnItemSelected(QTreeWidgetItem* item);
    void ShowNotes(const ChapterNotes& notes);
    // Saves one note of the current chapter; false after the failure has been reported.
    bool SaveNote(BooksDatabase::Note note);
    void ImportResource();
    void RevealListedFile(QListWidgetItem* entry);
    void ShowFiles(const QString& directory);
    void BlankFileList();

    ProgramState& m_state;
    Prompter& m_prompter;
    BooksDatabase m_books;
    QString m_currentChapter;
    // The notes of the current chapter as stored: the boxes differ from them while unsaved.
    ChapterNotes m_storedNotes;
    // Set while the tree's selection is put back after the person chose to stay.
    bool m_restoringSelection = false;
    QString m_listedDirectory;

    QComboBox* m_systems = nullptr;
    QPushButton* m_newSystem = nullptr;
    QTreeWidget* m_tree = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_internalMenu = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    QPlainTextEdit* m_reflection = nullptr;
    QListWidget* m_files = nullptr;
    QLineEdit* m_importedPath = nullptr;
    std::unique_ptr<TextbookTree> m_textbookTree;
    std::unique_ptr<TextbookTreeCommands> m_commands;
};
