#pragma once

#include <QLabel>

// A text that acts as a link: a click, or Enter or Space while it has the focus, activates it.
// Plain text styled by the skins (the property "link"), so that its colour follows a change of
// skin, which the colour of a rich-text link would not.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    LinkLabel(const QString& objectName, const QString& text, QWidget* parent = nullptr);

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
