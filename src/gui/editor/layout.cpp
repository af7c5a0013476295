/*
 * Implements the proportional layout, which stores each control's design geometry and font size
 * and rescales them on demand. It also implements the tiled TabStrip background, which draws the
 * current page's tab itself and pulls the focus to itself.
 */
#include "gui/editor/layout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace ql480::gui {

void ProportionalLayout::record(const QList<QWidget*>& controls) {
    items_.clear();
    // pointSizeF() is -1 for a font sized in pixels, so such a control keeps its font in apply().
    for (QWidget* w : controls) items_.append({w, DesignRect{w->geometry(), w->font().pointSizeF()}});
}

const DesignRect* ProportionalLayout::design(const QWidget* control) const {
    // Linear search; if a control was recorded twice, its first entry wins.
    for (const auto& [w, d] : items_)
        if (w == control) return &d;
    return nullptr;
}

void ProportionalLayout::apply(QSize design, QSize current) const {
    // A zero or negative design size would divide by zero, so nothing is moved.
    if (design.width() <= 0 || design.height() <= 0) return;
    const double rw = static_cast<double>(current.width()) / design.width();
    const double rh = static_cast<double>(current.height()) / design.height();
    // Example: a design of 800x600 shown at 1200x600 gives rw 1.5 and rh 1.0, so fonts scale by
    // 1.0, and a control at (100,50) sized 200x20 goes to (150,50) sized 300x20.
    const double fontFactor = std::min(rw, rh);
    for (const auto& [w, d] : items_) {
        if (d.fontSize > 0) {
            QFont f = w->font();
            // Never below one point, however small the window.
            f.setPointSizeF(std::max(1.0, fontFactor * d.fontSize));
            w->setFont(f);
        }
        const int left = static_cast<int>(std::lround(rw * d.rect.left()));
        const int top = static_cast<int>(std::lround(rh * d.rect.top()));
        const int width = static_cast<int>(std::lround(rw * d.rect.width()));
        // Combo boxes keep their own height.
        const int height = qobject_cast<const QComboBox*>(w) ? w->height()
                                                             : static_cast<int>(std::lround(rh * d.rect.height()));
        w->setGeometry(left, top, width, height);
    }
}

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), picture_(designPicture()) {
    // Mouse tracking makes mouseMoveEvent fire without a pressed button, and ClickFocus lets the
    // strip hold the focus.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(false);
}

QPixmap TabStrip::designPicture() {
    // A soft blue tile with a faint diagonal weave; any tileable picture serves.
    QPixmap pm(48, 48);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 48, 48);
    g.setColorAt(0, QColor(0xd6, 0xe2, 0xf2));
    g.setColorAt(0.5, QColor(0xe4, 0xec, 0xf7));
    g.setColorAt(1, QColor(0xd6, 0xe2, 0xf2));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(0xc8, 0xd6, 0xea));
    for (int k = -48; k < 48; k += 12) p.drawLine(k, 48, k + 48, 0);
    return pm;
}

void TabStrip::setPicture(const QPixmap& picture) {
    if (picture.isNull()) return;  // keep the design picture
    picture_ = picture;
    update();
}

void TabStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // At least 1, so a null picture cannot divide by zero.
    const int w = std::max(1, picture_.width());
    const int h = std::max(1, picture_.height());
    // Whole tiles, the last row and column running past the edge.
    for (int i = 0; i <= width() / w; ++i)
        for (int j = 0; j <= height() / h; ++j) p.drawPixmap(i * w, j * h, picture_);
    // The current page's button is hidden: draw it as the selected tab.
    p.setRenderHint(QPainter::Antialiasing);
    for (QWidget* b : tabButtons_) {
        if (!b->isHidden()) continue;
        // Half-pixel insets put the antialiased outline on whole pixels, and the rectangle runs 6
        // pixels below the button.
        const QRectF r = QRectF(b->geometry()).adjusted(0.5, 0.5, -0.5, 6);
        QPainterPath path;
        path.addRoundedRect(r, 5, 5);
        p.setPen(QColor(0x23, 0x4f, 0x91));
        p.setBrush(QColor(0xf4, 0xf7, 0xfc));
        p.drawPath(path);
        QFont f = b->font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x10, 0x24, 0x48));
        const auto* button = qobject_cast<QAbstractButton*>(b);
        QString text = button ? button->text() : QString();
        // Strips mnemonic ampersands: '&&' is parked as a placeholder, each single '&' is removed,
        // then the placeholder becomes '&', so "A && &B" draws "A & B".
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
        p.drawText(b->geometry(), Qt::AlignCenter, text);
    }
}

void TabStrip::mouseMoveEvent(QMouseEvent*) {
    // Entry boxes lose the focus (and store their text) as soon as the pointer passes here.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
}

}  // namespace ql480::gui
