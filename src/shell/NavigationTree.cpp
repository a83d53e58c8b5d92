/*
 * Builds the three-level navigation tree from the group table and the record kinds, then turns
 * every change of the current item into itemChosen, so a click and a SelectItem call reach the
 * same listener. SelectRoot and SelectItem move the selection from code, and BreadcrumbOf turns an
 * item's place in the tree into a path text.
 */
#include "NavigationTree.h"

#include "RecordKinds.h"

#include <initializer_list>

namespace {

// The tree's groups in order, with their items that are no record kind; the record kinds are
// listed under their group, in the table's order, before those items.
struct NavigationGroup
{
    const char* text;
    std::initializer_list<const char*> otherItems;
};

const NavigationGroup kNavigation[] = {
    {"今日", {}},
    {"基本档案", {"学期信息"}},
    {"班级常规", {}},
    {"班级管理", {}},
    {"教学动态", {}},
    {"统计分析", {}},
    {"电子办公", {"查看课表", "备课笔记"}},
    {"学校工作", {"留空待定"}},
    {"管理员工具", {"用户管理", "权限管理"}},
    {"更改我的密码", {}},
    {"注销", {}},
};

} // namespace

NavigationTree::NavigationTree(QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("树型框1"));
    setAccessibleName(QStringLiteral("导航菜单"));
    setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(this, {QStringLiteral("导航菜单")});
    // Each group gets its record kinds first, matched by group text, then its other items; a
    // record kind whose navigationGroup names no group here appears nowhere in the tree.
    for (const NavigationGroup& group : kNavigation) {
        const QString groupText = QString::fromUtf8(group.text);
        auto* groupItem = new QTreeWidgetItem(root, {groupText});
        for (const RecordKind& kind : RecordKinds()) {
            if (kind.navigationGroup == groupText)
                new QTreeWidgetItem(groupItem, {kind.name});
        }
        for (const char* item : group.otherItems)
            new QTreeWidgetItem(groupItem, {QString::fromUtf8(item)});
    }
    expandAll();
    // The root is made current before the connect below, so this starting selection emits nothing.
    setCurrentItem(root);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current)
            emit itemChosen(current);
    });
}

void NavigationTree::SelectRoot()
{
    setCurrentItem(topLevelItem(0));
}

bool NavigationTree::SelectItem(const QString& text)
{
    // The first exact match anywhere in the tree wins. Making it current emits itemChosen through
    // the connection above, except when it is already current, since then the current item does
    // not change.
    const QList<QTreeWidgetItem*> found = findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    setCurrentItem(found.first());
    return true;
}

QString NavigationTree::BreadcrumbOf(const QTreeWidgetItem& item)
{
    const QTreeWidgetItem* parentItem = item.parent();
    if (!parentItem)
        return QStringLiteral("导航菜单 >..");
    // The parent is the root, so this is a group: the text is "导航菜单 > 基本档案". One level deeper,
    // 学期信息 gives "导航菜单 > 基本档案 > 学期信息".
    if (!parentItem->parent())
        return parentItem->text(0) + QStringLiteral(" > ") + item.text(0);
    return parentItem->parent()->text(0) + QStringLiteral(" > ") + parentItem->text(0) + QStringLiteral(" > ")
        + item.text(0);
}
