#pragma once
// Proportional window layout: each control's design geometry and font size are appended to
// its tag at start-up (",#L#T#W#H#S#"), and every resize places the controls from those
// numbers scaled by the window's size against its design size. TabStrip is the background:
// a tiled picture that takes the focus whenever the pointer passes over it.
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QWidget>
#include <array>

namespace ql480::gui {

// Appends ",#left#top#width#height#fontsize#" to the "Tag" property of each control.
void appendLayoutTags(const QList<QWidget*>& controls);

// The five layout numbers of a tag: read from just after the first "#", each up to the next
// "#"; a missing one and all after it are 0.
std::array<double, 5> layoutNumbers(const QString& tag);

// Places every control at its design geometry scaled by current / design; fonts scale by
// the smaller factor; combo boxes keep their height.
void proportionalResize(const QList<QWidget*>& controls, QSize design, QSize current);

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
