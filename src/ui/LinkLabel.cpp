/*
 * Makes a plain-text label act as a link by emitting activated on a click or on Enter, Return or
 * Space, leaving its colour to the skins through a dynamic property.
 */
#include "LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

LinkLabel::LinkLabel(const QString& objectName, const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setObjectName(objectName);
    setAccessibleName(text);
    setProperty("link", true);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a click does not take the focus, while a tabbed-to link still receives the
    // keys.
    setFocusPolicy(Qt::TabFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing the button outside the label abandons the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit activated();
        return;
    }
    QLabel::keyPressEvent(event);
}
