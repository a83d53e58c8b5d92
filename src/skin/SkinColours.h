#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

#include <vector>

// The colours of one skin, by role. The style sheet template refers to each as ${role}; the
// palette is made from the same values, so that what Qt draws without the sheet matches it.
struct SkinColours
{
    QString name;

    QColor window; // main windows and dialogs
    QColor windowText; // text on window
    QColor bar; // menu bar, tool bars, status bar
    QColor barText;
    QColor barHover;
    QColor menu; // drop-down menus
    QColor base; // inputs and item views
    QColor alternateBase;
    QColor text; // text on base, alternateBase and menu
    QColor mutedText; // placeholders, on base
    QColor border;
    QColor gridline;
    QColor button; // the lower stop of a button's gradient
    QColor buttonTop;
    QColor buttonText;
    QColor buttonBorder;
    QColor buttonHover;
    QColor accent; // selections, pressed and checked controls
    QColor accentText;
    QColor accentPressed;
    QColor focus;
    QColor hover; // an item under the mouse
    QColor hoverText;
    QColor inactiveSelection; // a selection in a view without focus
    QColor inactiveSelectionText;
    QColor header; // item view headers
    QColor headerText;
    QColor headerBorder;
    QColor disabledText;
    QColor disabledBackground;
    QColor link;
    QColor linkHover;
    QColor emphasis; // group box titles, on window
    QColor tooltip;
    QColor tooltipText;
    QColor scrollTrack;
    QColor scrollHandle;
    QColor scrollHandleHover;
    QColor denied; // a permission cell that says 禁止
    QColor deniedText;
    int radius = 0; // corner radius in pixels
    QString imageFolder; // under :/skin; its images are drawn in this skin's text colours

    // Every role as the template names it, with its value as the sheet writes it.
    QList<QPair<QString, QString>> Variables() const;
};

// Both skins, in the order they are offered.
const std::vector<SkinColours>& AllSkinColours();
