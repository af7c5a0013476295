#include "gui/editor/layout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace ql480::gui {

void appendLayoutTags(const QList<QWidget*>& controls) {
    for (QWidget* w : controls) {
        const QRect g = w->geometry();
        QString tag = w->property("Tag").toString();
        tag += QStringLiteral(",#%1#%2#%3#%4#%5#")
                   .arg(g.left())
                   .arg(g.top())
                   .arg(g.width())
                   .arg(g.height())
                   .arg(w->font().pointSizeF());
        w->setProperty("Tag", tag);
    }
}

std::array<double, 5> layoutNumbers(const QString& tag) {
    std::array<double, 5> n{};
    qsizetype pos = tag.indexOf(QLatin1Char('#'));
    if (pos < 0) return n;
    ++pos;
    for (double& v : n) {
        const qsizetype end = tag.indexOf(QLatin1Char('#'), pos);
        if (end < 0) break;  // this number and all following stay 0
        v = tag.mid(pos, end - pos).toDouble();
        pos = end + 1;
    }
    return n;
}

void proportionalResize(const QList<QWidget*>& controls, QSize design, QSize current) {
    if (design.width() <= 0 || design.height() <= 0) return;
    const double rw = static_cast<double>(current.width()) / design.width();
    const double rh = static_cast<double>(current.height()) / design.height();
    const double fontFactor = std::min(rw, rh);
    for (QWidget* w : controls) {
        const auto n = layoutNumbers(w->property("Tag").toString());
        if (n[4] > 0) {
            QFont f = w->font();
            f.setPointSizeF(std::max(1.0, fontFactor * n[4]));
            w->setFont(f);
        }
        const int left = static_cast<int>(std::lround(rw * n[0]));
        const int top = static_cast<int>(std::lround(rh * n[1]));
        const int width = static_cast<int>(std::lround(rw * n[2]));
        // Combo boxes keep their own height.
        const int height = w->objectName().startsWith(QLatin1String("cbo"))
                               ? w->height()
                               : static_cast<int>(std::lround(rh * n[3]));
        w->setGeometry(left, top, width, height);
    }
}

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), picture_(designPicture()) {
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
    const int w = std::max(1, picture_.width());
    const int h = std::max(1, picture_.height());
    // Whole tiles, the last row and column running past the edge.
    for (int i = 0; i <= width() / w; ++i)
        for (int j = 0; j <= height() / h; ++j) p.drawPixmap(i * w, j * h, picture_);
    // The current page's button is hidden: draw it as the selected tab.
    p.setRenderHint(QPainter::Antialiasing);
    for (QWidget* b : tabButtons_) {
        if (!b->isHidden()) continue;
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
