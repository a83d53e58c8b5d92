/*
 * Draws with Fusion and changes only check box and radio button indicators. Fusion derives their
 * outline from the Window colour, so they are given a window colour derived from the skin's muted
 * text.
 */
#include "SkinStyle.h"

#include <QStyleFactory>
#include <QStyleOption>

namespace {

template <typename Option>
void DrawWithWindow(const QProxyStyle& style, QStyle::PrimitiveElement element, const Option& option,
                    const QColor& window, QPainter* painter, const QWidget* widget)
{
    Option adjusted(option);
    adjusted.palette.setColor(QPalette::Window, window);
    // The call names QProxyStyle explicitly so it reaches Fusion instead of coming back into
    // SkinStyle::drawPrimitive, which would call this again without end.
    style.QProxyStyle::drawPrimitive(element, &adjusted, painter, widget);
}

} // namespace

// These steps undo Fusion's, up to rounding, so the outline drawn comes out near the colour passed
// in.
SkinStyle::SkinStyle(const QColor& indicatorOutline)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    // Fusion draws the outline as window.darker(140).lighter(110).
    , m_outlineSource(indicatorOutline.lighter(140).darker(110))
{
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (option && (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton)) {
        // Fusion reads the option's own type, so the copy must keep it.
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
            DrawWithWindow(*this, element, *button, m_outlineSource, painter, widget);
        else
            DrawWithWindow(*this, element, *option, m_outlineSource, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
