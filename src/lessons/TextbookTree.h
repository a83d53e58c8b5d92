#pragma once

#include <QString>

#include <vector>

class BooksDatabase;
class QTreeWidget;
class QTreeWidgetItem;

// The chapter tree of one textbook system as the lesson notes window shows it: the items of the
// tree widget, the directory each item owns below the textbook directory, and the system's tree
// table in books.mdb that they are read from and saved to.
//
// Items are addressed by their tree index, their position in a parents-first walk of the whole
// tree; the item with index 0 is the title item, whose text is the system's name.
class TextbookTree
{
public:
    TextbookTree(QTreeWidget& tree, BooksDatabase& books, QString textbookRoot);

    // The items in tree-index order.
    std::vector<QTreeWidgetItem*> Items() const;
    // -1 for no item.
    int Index(const QTreeWidgetItem* item) const;
    // The title item; nullptr for an empty tree.
    QTreeWidgetItem* Title() const;
    // The item's directory; empty while no system directory is known.
    QString ItemPath(const QTreeWidgetItem* item) const;
    // The item's directory, but empty for the title item or no item.
    QString ChapterPath(const QTreeWidgetItem* item) const;
    // Whether another item than except is called name: two items of one name would share a directory.
    bool IsTaken(const QString& name, const QTreeWidgetItem* except = nullptr) const;

    QTreeWidgetItem* Add(QTreeWidgetItem* parent, const QString& text, int image);
    // Rebuilds the items from the system's tree table and makes it the current system.
    void Load(const QString& system);
    // Writes the items into the tree table of the title item's system; the reason for a no in error.
    bool Save(QString& error) const;

    QTreeWidget& Widget() const { return m_tree; }
    const QString& TextbookRoot() const { return m_textbookRoot; }
    const QString& SystemDirectory() const { return m_systemDirectory; }
    void SetSystemDirectory(const QString& directory) { m_systemDirectory = directory; }

private:
    QTreeWidget& m_tree;
    BooksDatabase& m_books;
    QString m_textbookRoot;
    QString m_systemDirectory;
};
