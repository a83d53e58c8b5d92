#pragma once

#include <QColor>
#include <QProxyStyle>

// Fusion, with the outline of check boxes and radio buttons in a colour of the skin. Fusion takes
// that outline from a darker shade of the window colour, which on a dark skin leaves the box all
// but invisible on its background; the sheet could restyle the box only by replacing Fusion's
// check mark with images of its own.
class SkinStyle : public QProxyStyle
{
public:
    explicit SkinStyle(const QColor& indicatorOutline);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    // The window colour to give Fusion so that the shade it derives is the outline wanted.
    QColor m_outlineSource;
};
