#pragma once

#include <QString>

#include <functional>

class BooksDatabase;
class Prompter;
class QTreeWidgetItem;
class QWidget;
class TextbookTree;

// The commands that change the textbook systems and their chapter trees: 新建教材体系 and the tree's
// menu (加项目, 加子项目, 删除项目, 修改名称, 清空). Each makes or moves an item's directory before the
// tree names it, so that the tree never leads to a directory that is not there and no file is
// left where the tree does not lead; whatever the tree says, nothing is created, moved or deleted
// outside the textbook directory.
class TextbookTreeCommands
{
public:
    // What the commands need of the window around them.
    struct WindowHooks
    {
        // Asks about unsaved notes before they give way; false when the person stays.
        std::function<bool()> confirmLeavingChapter;
        // Shows the item's notes and files.
        std::function<void(QTreeWidgetItem*)> showItem;
        std::function<void()> blankFileList;
        // After a new system: the selector lists it.
        std::function<void()> systemAdded;
    };

    TextbookTreeCommands(QWidget& window, Prompter& prompter, BooksDatabase& books, TextbookTree& tree,
                         WindowHooks hooks);

    void NewSystem();
    void AddItem(QTreeWidgetItem* selected, bool asChild);
    void DeleteItem(QTreeWidgetItem* selected);
    void RenameItem(QTreeWidgetItem* selected);
    void ClearTree();

private:
    // Saves the tree; a failure is reported.
    bool SaveTree();
    bool RefuseTitleItem(const QTreeWidgetItem* item, const QString& what);
    void Warn(const QString& text);

    QWidget& m_window;
    Prompter& m_prompter;
    BooksDatabase& m_books;
    TextbookTree& m_tree;
    WindowHooks m_hooks;
};
