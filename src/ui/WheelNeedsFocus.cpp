#include "WheelNeedsFocus.h"

#include <QComboBox>
#include <QEvent>

WheelNeedsFocus::WheelNeedsFocus(QObject* parent)
    : QObject(parent)
{
}

void WheelNeedsFocus::Install(QComboBox* choice)
{
    // Without the wheel among its ways to the focus, a roll of the wheel does not make it focused.
    choice->setFocusPolicy(Qt::StrongFocus);
    choice->installEventFilter(new WheelNeedsFocus(choice));
}

bool WheelNeedsFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && !static_cast<QWidget*>(watched)->hasFocus()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
