#pragma once
// SnapSlider: a self-drawn slider. A groove with a thumb selecting a whole number between
// Min and Max; the thumb snaps to whole screen pixels; valueChanged is raised for every mouse
// move or press that positions the thumb, for every Value set by the program and for each
// arrow, Home or End key that moves it (the arrows step by one; up and right go towards Max).
// Lengths (SliderWidth, positions) are in twips.
#include <QColor>
#include <QVariantMap>
#include <QWidget>

namespace ql480::gui {

class SnapSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Min READ min WRITE setMin)
    Q_PROPERTY(int Max READ max WRITE setMax)
    Q_PROPERTY(int Value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(int SliderWidth READ sliderWidth WRITE setSliderWidth)
    Q_PROPERTY(QColor SliderColor READ sliderColor WRITE setSliderColor)
    Q_PROPERTY(int BorderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(int Orientation READ orientation WRITE setOrientation)

public:
    static constexpr int kDefaultMin = 0;
    static constexpr int kDefaultMax = 100;
    static constexpr int kDefaultValue = 50;
    static constexpr int kDefaultSliderWidth = 315;

    explicit SnapSlider(QWidget* parent = nullptr);

    int min() const { return min_; }
    int max() const { return max_; }
    // Horizontal: the stored value; vertical: Max + Min - stored value (top end = Max).
    int value() const;
    int sliderWidth() const { return sliderWidth_; }
    QColor sliderColor() const { return sliderColor_; }
    int borderStyle() const { return borderStyle_; }
    int orientation() const { return orientation_; }

    void setMin(int newValue);
    void setMax(int newValue);
    void setValue(int newValue);
    void setSliderWidth(int newValue);
    void setSliderColor(const QColor& newValue);
    void setBorderStyle(int newValue);
    void setOrientation(int newValue);

    // Thumb offset along the groove, in twips (unrounded), and the thumb rectangle in pixels.
    double thumbOffset() const { return thumbOffset_; }
    QRect thumbRect() const;
    // Length along the groove, in twips.
    int grooveLength() const;

    // Property store: read in the order Min, Max, Value, SliderWidth, SliderColor,
    // BorderStyle, Orientation with the defaults; save writes the values that differ.
    void loadProperties(const QVariantMap& store);
    QVariantMap saveProperties() const;

    QSize sizeHint() const override { return {136, 22}; }

signals:
    void valueChanged();
    // A property was accepted and should be written to the property store.
    void propertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void updatePosition();
    void moveFromMouse(double rawOffset);
    double pointerAlong(const QPointF& pos) const;

    int min_ = kDefaultMin;
    int max_ = kDefaultMax;
    int stored_ = kDefaultValue;
    int sliderWidth_ = kDefaultSliderWidth;
    QColor sliderColor_;
    int borderStyle_ = 0;
    int orientation_ = 0;
    double thumbOffset_ = 0;
    bool dragging_ = false;
    bool focusFrame_ = false;  // the focus came by the keyboard: a frame on the thumb shows it
};

}  // namespace ql480::gui
