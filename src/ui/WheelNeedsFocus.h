#pragma once

#include <QObject>

class QComboBox;

// Keeps the mouse wheel from changing a choice that the pointer merely passes over. Qt's combo box
// takes the wheel (and the focus with it) whether or not the person is working in it, so rolling
// the wheel over a form silently changes what was chosen (支出 back to 收入). With this, the wheel
// changes a choice only once it has the focus, by a click or the Tab key.
class WheelNeedsFocus : public QObject
{
    Q_OBJECT

public:
    // Gives the choice a filter of its own, owned by it.
    static void Install(QComboBox* choice);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelNeedsFocus(QObject* parent);
};
