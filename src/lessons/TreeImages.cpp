/*
 * Draws the chapter tree's three icons at 16 by 16 pixels from the palette's highlight, text and
 * base colours, so they follow the current palette. Image prepares the painter and picks one
 * drawing helper by number; each helper sets its own pen and brush.
 */
#include "TreeImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace TreeImages {

namespace {

constexpr int kSize = 16;

void DrawBook(QPainter& painter, const QColor& cover, const QColor& outline, const QColor& pages)
{
    painter.setPen(QPen(outline, 1));
    painter.setBrush(pages);
    // Coordinates end in .5 so one-pixel outlines fall on pixel centres and stay sharp under
    // antialiasing; the pages are drawn first, offset right and down, so the cover overlaps them.
    painter.drawRect(QRectF(4.5, 2.5, 9, 12));
    painter.setBrush(cover);
    painter.drawRect(QRectF(2.5, 1.5, 9, 12));
    // Lines in the page colour across the cover: a spine near its left edge and a short title bar.
    painter.setPen(QPen(pages, 1));
    painter.drawLine(QPointF(4.5, 2), QPointF(4.5, 13));
    painter.drawLine(QPointF(6.5, 5.5), QPointF(9.5, 5.5));
}

void DrawFolder(QPainter& painter, const QColor& fill, const QColor& outline)
{
    QPainterPath folder;
    folder.moveTo(1.5, 3.5);
    folder.lineTo(6, 3.5);
    folder.lineTo(7.5, 5);
    folder.lineTo(14.5, 5);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawPath(folder);
    // Separates the folder's tab strip from its front.
    painter.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
}

void DrawPage(QPainter& painter, const QColor& paper, const QColor& outline, const QColor& lines)
{
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(12.5, 4);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    painter.setPen(QPen(outline, 1));
    painter.setBrush(paper);
    painter.drawPath(page);
    painter.setPen(QPen(lines, 1));
    // Three text lines on the page, 2.5 pixels apart.
    for (const double y : {6.5, 9.0, 11.5})
        painter.drawLine(QPointF(5.5, y), QPointF(10.5, y));
}

} // namespace

QIcon Image(int number, const QPalette& palette)
{
    // Numbers outside 0 to kCount - 1 give a null icon, so the switch's default is reached only by
    // 2.
    if (number < 0 || number >= kCount)
        return {};
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor outline = palette.color(QPalette::Text);
    const QColor paper = palette.color(QPalette::Base);
    switch (number) {
    case 0:
        DrawBook(painter, accent, outline, paper);
        break;
    case 1: {
        QColor folder = accent;
        // Alpha 150 of 255 gives the folder a lighter, partly transparent tint of the highlight,
        // which sets it apart from the solid book cover.
        folder.setAlpha(150);
        DrawFolder(painter, folder, outline);
        break;
    }
    default:
        DrawPage(painter, paper, outline, accent);
        break;
    }
    // Painting ends before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace TreeImages
