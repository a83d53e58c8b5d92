#pragma once

#include <QTreeWidget>

// The main window's navigation tree 树型框1: the root 导航菜单, its groups, and the record kinds
// and pages of each group. Choosing an item emits itemChosen with the item's text.
class NavigationTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit NavigationTree(QWidget* parent = nullptr);

    void SelectRoot();
    // Selects the item with that text, as a click would; false when there is none.
    bool SelectItem(const QString& text);
    // Where the item sits: "导航菜单 >..", "组 > 项" or "组 > 项 > 子项".
    static QString BreadcrumbOf(const QTreeWidgetItem& item);

signals:
    void itemChosen(QTreeWidgetItem* item);
};
