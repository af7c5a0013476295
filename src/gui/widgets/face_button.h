#pragma once
// FaceButton: a push button drawn from two face pictures with a centred caption whose colour
// changes while the button is held down. Raises clicked once per completed click while enabled,
// with the mouse or with Space while it has the focus.
// CloseBox: a fixed-size close box drawn from two pictures, raising clicked the same way.
#include <QColor>
#include <QPixmap>
#include <QVariantMap>
#include <QWidget>

namespace ql480::gui {

class FaceButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QColor UpColor READ upColor WRITE setUpColor)
    Q_PROPERTY(QColor DnColor READ dnColor WRITE setDnColor)

public:
    static const QColor kDefaultUpColor;   // white
    static const QColor kDefaultDnColor;   // black
    static const QColor kDisabledColor;    // light grey, whatever UpColor holds

    explicit FaceButton(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    QColor upColor() const { return upColor_; }
    QColor dnColor() const { return dnColor_; }
    void setCaption(const QString& text);
    void setUpColor(const QColor& colour);
    void setDnColor(const QColor& colour);
    // Font and Enabled are the widget's own; their changes re-centre and recolour the caption.

    QColor captionColor() const { return captionColor_; }
    bool isDown() const { return down_; }
    QRect captionRect() const { return captionRect_; }

    // Property store: Font, Caption, DnColor, UpColor, Enabled in that order, with defaults.
    void loadProperties(const QVariantMap& store);
    QVariantMap saveProperties() const;

    QSize sizeHint() const override { return {81, 25}; }

signals:
    void clicked();
    void propertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void press();
    void centreCaption();
    void applyEnabledColour();

    QString caption_ = QStringLiteral("Ncommand");
    QColor upColor_;
    QColor dnColor_;
    QColor captionColor_;
    QRect captionRect_;
    bool down_ = false;
    bool keyDown_ = false;    // held down by Space
    bool focusFrame_ = false; // the focus came by the keyboard: a frame shows it
    QPixmap imgUp_, imgDn_;
};

class CloseBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthUnits = 255;
    static constexpr int kHeightUnits = 270;

    explicit CloseBox(QWidget* parent = nullptr);
    bool isDown() const { return down_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    bool down_ = false;
};

}  // namespace ql480::gui
