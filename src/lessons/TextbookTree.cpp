/*
 * Mirrors one textbook system's tree table in a QTreeWidget and maps widget items to their
 * pre-order index and their directories. Load turns database rows into items, each row naming its
 * parent by the index of an earlier row. Save walks the items in the same pre-order and writes the
 * parent indexes back, so a saved tree reloads in the same shape. The first top-level item is the
 * title; its text names the system for Save and the system directory that Load records for
 * ItemPath.
 */
#include "TextbookTree.h"

#include "BooksDatabase.h"
#include "TreeImages.h"

#include <QTreeWidget>

#include <algorithm>

namespace {

// Holds each item's image number on column 0 so Save can write it back.
constexpr int kImageRole = Qt::UserRole;

} // namespace

TextbookTree::TextbookTree(QTreeWidget& tree, BooksDatabase& books, QString textbookRoot)
    : m_tree(tree)
    , m_books(books)
    , m_textbookRoot(std::move(textbookRoot))
{
}

// Depth-first pre-order using a stack with children pushed in reverse: title T with children A
// (child A1) and B gives T, A, A1, B.
std::vector<QTreeWidgetItem*> TextbookTree::Items() const
{
    std::vector<QTreeWidgetItem*> items;
    std::vector<QTreeWidgetItem*> pending;
    for (int i = m_tree.topLevelItemCount() - 1; i >= 0; --i)
        pending.push_back(m_tree.topLevelItem(i));
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        items.push_back(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.push_back(item->child(i));
    }
    return items;
}

int TextbookTree::Index(const QTreeWidgetItem* item) const
{
    // -1 for null and for an item not in this tree.
    if (!item)
        return -1;
    const auto items = Items();
    const auto found = std::find(items.begin(), items.end(), item);
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

QTreeWidgetItem* TextbookTree::Title() const
{
    return m_tree.topLevelItem(0);
}

QString TextbookTree::ItemPath(const QTreeWidgetItem* item) const
{
    // Empty until Load has seen at least one row.
    if (!item || m_systemDirectory.isEmpty())
        return {};
    QStringList names;
    // The names of the item and every ancestor are joined below the system directory.
    for (const QTreeWidgetItem* walk = item; walk; walk = walk->parent())
        names.prepend(walk->text(0));
    return m_systemDirectory + u'/' + names.join(u'/');
}

QString TextbookTree::ChapterPath(const QTreeWidgetItem* item) const
{
    if (!item || item == Title())
        return {};
    return ItemPath(item);
}

bool TextbookTree::IsTaken(const QString& name, const QTreeWidgetItem* except) const
{
    for (const QTreeWidgetItem* item : Items()) {
        // Names must differ across the whole tree, not just among siblings; except lets a rename
        // keep its own name.
        if (item != except && item->text(0) == name)
            return true;
    }
    return false;
}

QTreeWidgetItem* TextbookTree::Add(QTreeWidgetItem* parent, const QString& text, int image)
{
    auto* item = new QTreeWidgetItem({text});
    item->setData(0, kImageRole, image);
    item->setIcon(0, TreeImages::Image(image, m_tree.palette()));
    if (parent)
        parent->addChild(item);
    else
        m_tree.addTopLevelItem(item);
    return item;
}

void TextbookTree::Load(const QString& system)
{
    const std::vector<TreeRow> rows = m_books.LoadTree(system);
    // Updates stay off while the whole tree is rebuilt, so the widget repaints once.
    m_tree.setUpdatesEnabled(false);
    m_tree.clear();
    std::vector<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const TreeRow& row : rows) {
        // A row whose parent is not an earlier item (a damaged table) is shown at the top level.
        QTreeWidgetItem* parent = row.parentIndex >= 0 && row.parentIndex < static_cast<int>(items.size())
            ? items[static_cast<size_t>(row.parentIndex)]
            : nullptr;
        items.push_back(Add(parent, row.text, row.image));
        if (parent)
            parent->setExpanded(true);
    }
    // An empty table leaves no system directory, so ItemPath answers empty.
    m_systemDirectory = items.empty() ? QString() : m_textbookRoot + u'/' + items.front()->text(0);
    m_tree.setUpdatesEnabled(true);
}

bool TextbookTree::Save(QString& error) const
{
    const QTreeWidgetItem* title = Title();
    if (!title) {
        error = QStringLiteral("目录是空的");
        return false;
    }
    std::vector<TreeRow> rows;
    const auto items = Items();
    for (QTreeWidgetItem* item : items) {
        // Pre-order puts each parent before its children, so every parentIndex points to an
        // earlier row, as Load expects.
        const int parentIndex = item->parent() ? Index(item->parent()) : -1;
        rows.push_back({item->text(0), parentIndex, item->data(0, kImageRole).toInt()});
    }
    return m_books.SaveTree(title->text(0), rows, &error);
}
