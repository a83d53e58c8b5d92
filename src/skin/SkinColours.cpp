/*
 * Holds the two skins' colours and turns one skin into the variables its style sheet template is
 * filled from. AllSkinColours builds both skins once, in the order they are offered, and ApplySkin
 * finds one there by its name. Variables writes each colour role as sheet text, then the radius
 * and the image folder.
 */
#include "SkinColours.h"

namespace {

// Colours with transparency are written as rgba(): style sheets read #rrggbb only as opaque.
QString SheetColour(const QColor& colour)
{
    // Example: QColor(10, 20, 30) is written #0a141e, and the same colour with alpha 128 as
    // rgba(10, 20, 30, 128), the alpha staying on its 0 to 255 scale.
    if (colour.alpha() == 255)
        return colour.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

// Sets every field SkinColours has, so nothing of this skin falls back to a default.
SkinColours CrimsonOnBlack()
{
    SkinColours c;
    c.name = QStringLiteral("魅惑黑红");
    // A QColor made from a 0xRRGGBB integer is always opaque, so SheetColour writes each colour of
    // both skins as #rrggbb.
    c.window = QColor(0x1b1417);
    c.windowText = QColor(0xf3e9eb);
    c.bar = QColor(0x0e0a0b);
    c.barText = QColor(0xf3e9eb);
    c.barHover = QColor(0x3a1c24);
    c.menu = QColor(0x1f1619);
    c.base = QColor(0x141011);
    c.alternateBase = QColor(0x211719);
    c.text = QColor(0xf3e9eb);
    c.mutedText = QColor(0xb9a4a9);
    c.border = QColor(0x4d2c34);
    c.gridline = QColor(0x3a2329);
    c.button = QColor(0x3a1f26);
    c.buttonTop = QColor(0x4a2730);
    c.buttonText = QColor(0xf8eef0);
    c.buttonBorder = QColor(0x6a2f3c);
    c.buttonHover = QColor(0x5a2532);
    c.accent = QColor(0xb3163c);
    c.accentText = QColor(0xffffff);
    c.accentPressed = QColor(0x8a1030);
    c.focus = QColor(0xe0294f);
    c.hover = QColor(0x3b2229);
    c.hoverText = QColor(0xffffff);
    c.inactiveSelection = QColor(0x5c2431);
    c.inactiveSelectionText = QColor(0xf3e9eb);
    c.header = QColor(0x2a191e);
    c.headerText = QColor(0xf5d9df);
    c.headerBorder = QColor(0x4d2c34);
    c.disabledText = QColor(0x85727a);
    c.disabledBackground = QColor(0x231b1e);
    c.link = QColor(0xff7d96);
    c.linkHover = QColor(0xffadbd);
    c.emphasis = QColor(0xff8ba1);
    c.tooltip = QColor(0x2a191e);
    c.tooltipText = QColor(0xf3e9eb);
    c.scrollTrack = QColor(0x161012);
    c.scrollHandle = QColor(0x5a2e38);
    c.scrollHandleHover = QColor(0x8b2a42);
    c.denied = QColor(0x6e1027);
    c.deniedText = QColor(0xffe3e9);
    c.radius = 3;
    // Given to the template as the variable images, beside radius.
    c.imageFolder = QStringLiteral("crimson");
    return c;
}

// Like CrimsonOnBlack, every field is set; only the values differ.
SkinColours CoolBlue()
{
    SkinColours c;
    c.name = QStringLiteral("科技前卫");
    c.window = QColor(0xeef3f9);
    c.windowText = QColor(0x14263b);
    c.bar = QColor(0x0f2742);
    c.barText = QColor(0xeaf3fc);
    c.barHover = QColor(0x1d4673);
    c.menu = QColor(0xffffff);
    c.base = QColor(0xffffff);
    c.alternateBase = QColor(0xf0f6fd);
    c.text = QColor(0x14263b);
    c.mutedText = QColor(0x566b83);
    c.border = QColor(0xb9cbe0);
    c.gridline = QColor(0xd5e1ee);
    c.button = QColor(0xe3edf8);
    c.buttonTop = QColor(0xffffff);
    c.buttonText = QColor(0x0f3b68);
    c.buttonBorder = QColor(0x9fb8d6);
    c.buttonHover = QColor(0xd3e6fa);
    c.accent = QColor(0x1565c0);
    c.accentText = QColor(0xffffff);
    c.accentPressed = QColor(0x0d4a91);
    c.focus = QColor(0x1e88e5);
    c.hover = QColor(0xdcecfd);
    c.hoverText = QColor(0x0b2540);
    c.inactiveSelection = QColor(0xc9dcf2);
    c.inactiveSelectionText = QColor(0x0b2540);
    c.header = QColor(0x1c4f8a);
    c.headerText = QColor(0xffffff);
    c.headerBorder = QColor(0x2f63a0);
    c.disabledText = QColor(0x77879a);
    c.disabledBackground = QColor(0xe6ebf1);
    c.link = QColor(0x0b5cb8);
    c.linkHover = QColor(0x083f80);
    c.emphasis = QColor(0x0d55a8);
    c.tooltip = QColor(0x0f2742);
    c.tooltipText = QColor(0xeaf3fc);
    c.scrollTrack = QColor(0xe4ebf3);
    c.scrollHandle = QColor(0xa9bdd4);
    c.scrollHandleHover = QColor(0x6f95c2);
    c.denied = QColor(0xfbd3d9);
    c.deniedText = QColor(0x7c0f22);
    c.radius = 4;
    c.imageFolder = QStringLiteral("blue");
    return c;
}

} // namespace

// Each role's name is the field's own name, and the list keeps the order of the struct's fields.
QList<QPair<QString, QString>> SkinColours::Variables() const
{
    const QList<QPair<QString, QColor>> colours {
        {QStringLiteral("window"), window},
        {QStringLiteral("windowText"), windowText},
        {QStringLiteral("bar"), bar},
        {QStringLiteral("barText"), barText},
        {QStringLiteral("barHover"), barHover},
        {QStringLiteral("menu"), menu},
        {QStringLiteral("base"), base},
        {QStringLiteral("alternateBase"), alternateBase},
        {QStringLiteral("text"), text},
        {QStringLiteral("mutedText"), mutedText},
        {QStringLiteral("border"), border},
        {QStringLiteral("gridline"), gridline},
        {QStringLiteral("button"), button},
        {QStringLiteral("buttonTop"), buttonTop},
        {QStringLiteral("buttonText"), buttonText},
        {QStringLiteral("buttonBorder"), buttonBorder},
        {QStringLiteral("buttonHover"), buttonHover},
        {QStringLiteral("accent"), accent},
        {QStringLiteral("accentText"), accentText},
        {QStringLiteral("accentPressed"), accentPressed},
        {QStringLiteral("focus"), focus},
        {QStringLiteral("hover"), hover},
        {QStringLiteral("hoverText"), hoverText},
        {QStringLiteral("inactiveSelection"), inactiveSelection},
        {QStringLiteral("inactiveSelectionText"), inactiveSelectionText},
        {QStringLiteral("header"), header},
        {QStringLiteral("headerText"), headerText},
        {QStringLiteral("headerBorder"), headerBorder},
        {QStringLiteral("disabledText"), disabledText},
        {QStringLiteral("disabledBackground"), disabledBackground},
        {QStringLiteral("link"), link},
        {QStringLiteral("linkHover"), linkHover},
        {QStringLiteral("emphasis"), emphasis},
        {QStringLiteral("tooltip"), tooltip},
        {QStringLiteral("tooltipText"), tooltipText},
        {QStringLiteral("scrollTrack"), scrollTrack},
        {QStringLiteral("scrollHandle"), scrollHandle},
        {QStringLiteral("scrollHandleHover"), scrollHandleHover},
        {QStringLiteral("denied"), denied},
        {QStringLiteral("deniedText"), deniedText},
    };
    QList<QPair<QString, QString>> variables;
    // Forty colour roles plus radius and images make exactly 42 entries, so appending never
    // reallocates.
    variables.reserve(colours.size() + 2);
    for (const auto& [role, colour] : colours)
        variables.append({role, SheetColour(colour)});
    // The radius is written as a plain integer: 3 for 魅惑黑红 and 4 for 科技前卫.
    variables.append({QStringLiteral("radius"), QString::number(radius)});
    variables.append({QStringLiteral("images"), imageFolder});
    return variables;
}

// A function-local static is built on the first call, only once even when threads race, and lives
// until the program ends. The reference and the order SkinNames gives therefore stay the same for
// every caller.
const std::vector<SkinColours>& AllSkinColours()
{
    static const std::vector<SkinColours> skins {CrimsonOnBlack(), CoolBlue()};
    return skins;
}
