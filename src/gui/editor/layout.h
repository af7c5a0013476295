#pragma once
// Proportional window layout: each control's design rectangle and font size are recorded
// once the window is built, and every resize places the controls from them scaled by the
// window's size against its design size. TabStrip is the background: a tiled picture that
// takes the focus whenever the pointer passes over it.
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <utility>

namespace ql480::gui {

// Where a control sits at the design size, and its font's point size there.
struct DesignRect {
    QRect rect;
    double fontSize = 0;
};

class ProportionalLayout {
public:
    // Records each control's present geometry and font as its design.
    void record(const QList<QWidget*>& controls);
    // The recorded design of a control; nullptr for one not recorded.
    const DesignRect* design(const QWidget* control) const;
    // Places every control at its design rectangle scaled by current / design; fonts scale by
    // the smaller factor; combo boxes keep their height.
    void apply(QSize design, QSize current) const;

private:
    QList<std::pair<QWidget*, DesignRect>> items_;
};

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);

    // The tiled picture (the design picture is drawn by the program).
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }
    static QPixmap designPicture();
    // Tab buttons: a hidden one is the current page's, drawn as the selected tab.
    void setTabButtons(const QList<QWidget*>& buttons) { tabButtons_ = buttons; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    QPixmap picture_;
    QList<QWidget*> tabButtons_;
};

}  // namespace ql480::gui
