/*
 * Draws 3-D bevelled edges in palette colours for the custom controls, as rings of one-pixel lines
 * inside a rectangle, an outer ring and an inner ring chosen by edge bits.
 */
#include "gui/widgets/size_units.h"

#include <QPalette>

namespace ql480::gui {

namespace {
// The left and top sides take the first colour, the right and bottom the second; QRect's right()
// and bottom() keep the ring inside r.
void ring(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.left(), r.bottom(), r.left(), r.top());
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.setPen(bottomRight);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
}
}  // namespace

void drawEdge(QPainter& painter, const QRect& rect, int edgeType, const QPalette& palette) {
    // Rectangles under 2 px in either direction are skipped.
    if (edgeType == 0 || rect.width() < 2 || rect.height() < 2) return;
    // save and restore give the caller back its own pen.
    painter.save();
    QRect r = rect;
    const QColor light = palette.color(QPalette::Light);
    const QColor mid = palette.color(QPalette::Midlight);
    const QColor shadow = palette.color(QPalette::Mid);
    const QColor dark = palette.color(QPalette::Dark).darker(130);
    if (edgeType & (EdgeRaisedOuter | EdgeSunkenOuter)) {
        // With both bits of a pair set, the raised ring wins.
        if (edgeType & EdgeRaisedOuter) ring(painter, r, mid, dark);
        else ring(painter, r, shadow, light);
        // The inner ring lies 1 px inside the outer; with no outer bit, e.g. EdgeRaisedInner
        // alone, it lies on rect itself.
        r.adjust(1, 1, -1, -1);
    }
    if (edgeType & (EdgeRaisedInner | EdgeSunkenInner)) {
        if (edgeType & EdgeRaisedInner) ring(painter, r, light, shadow);
        else ring(painter, r, dark, mid);
    }
    painter.restore();
}

}  // namespace ql480::gui
