/*
 * Gives selected combo boxes a custom accessibility interface. Name installs the factory once,
 * marks the combo box with a property and sets its name. Create answers only for marked combo
 * boxes and returns null for any other object, leaving it to Qt's own interface. The interface
 * reports the accessible name as its name and the current text as its value. Its expanded state
 * follows the popup view's visibility, and its one child is that view.
 */
#include "AccessibleChoice.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace {

// Set on the choices named here: the others keep Qt's own interface.
constexpr const char* kNamedProperty = "accessibleChoice";

} // namespace

AccessibleChoice::AccessibleChoice(QComboBox* choice)
    : QAccessibleWidget(choice, QAccessible::ComboBox)
{
}

void AccessibleChoice::Name(QComboBox* choice, const QString& name)
{
    // A function-local static runs this initializer once, however many choices are named.
    static const bool installed = [] {
        QAccessible::installFactory(&AccessibleChoice::Create);
        return true;
    }();
    Q_UNUSED(installed)
    choice->setProperty(kNamedProperty, true);
    choice->setAccessibleName(name);
}

QAccessibleInterface* AccessibleChoice::Create(const QString& /*className*/, QObject* object)
{
    auto* choice = qobject_cast<QComboBox*>(object);
    // Returning null passes the object on, so it gets the interface Qt would otherwise give it.
    if (!choice || !choice->property(kNamedProperty).toBool())
        return nullptr;
    return new AccessibleChoice(choice);
}

QComboBox* AccessibleChoice::Choice() const
{
    return static_cast<QComboBox*>(widget());
}

QString AccessibleChoice::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return widget()->accessibleName();
    case QAccessible::Value:
        return Choice()->currentText();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State AccessibleChoice::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // The combo box's popup list view is visible only while the list is open.
    state.expanded = Choice()->view()->isVisible();
    state.collapsed = !state.expanded;
    return state;
}

int AccessibleChoice::childCount() const
{
    return 1;
}

QAccessibleInterface* AccessibleChoice::child(int index) const
{
    return index == 0 ? QAccessible::queryAccessibleInterface(Choice()->view()) : nullptr;
}

int AccessibleChoice::indexOfChild(const QAccessibleInterface* child) const
{
    return child && child->object() == Choice()->view() ? 0 : -1;
}

QStringList AccessibleChoice::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void AccessibleChoice::doAction(const QString& actionName)
{
    if (actionName != showMenuAction() && actionName != pressAction())
        return;
    // Both actions toggle the list: open when it is hidden, closed when it shows.
    if (Choice()->view()->isVisible())
        Choice()->hidePopup();
    else
        Choice()->showPopup();
}
