#pragma once

#include <QAccessibleWidget>

class QComboBox;

// A combo box as screen readers find it: named by what it is for ("查询字段"), its value the item
// chosen. Qt's own interface for a combo box answers its current item as its name on Linux (the
// name is meant to come from a label beside it), so a choice without a visible label would be
// heard as "无(*)". Its list is its child, and it opens by the actions showMenu and press.
class AccessibleChoice : public QAccessibleWidget
{
public:
    // Gives the choice its name and this interface.
    static void Name(QComboBox* choice, const QString& name);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    explicit AccessibleChoice(QComboBox* choice);
    static QAccessibleInterface* Create(const QString& className, QObject* object);

    QComboBox* Choice() const;
};
