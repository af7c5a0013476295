// The custom controls: slider mouse-to-value and setters, the command button's colours and
// clicks, the close box, the splash timers and the about box.
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "gui/widgets/snap_slider.h"
#include "gui/widgets/face_button.h"
#include "gui/widgets/splash_about.h"
#include "gui/widgets/size_units.h"

using namespace ql480::gui;

namespace {
// Sends the press straight to the widget with sendEvent rather than posting it, so the handler has
// run when the call returns. The local point is mapped to global so a handler reading either
// position sees the same spot.
void press(QWidget* w, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, button,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// `held` is the button state during the move, while the changed button is NoButton because a move
// presses nothing; tests pass Right or Left|Right here to check that only a left drag counts.
void move(QWidget* w, int x, int y, Qt::MouseButtons held) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// After a release no button is held, so the button state is NoButton.
void release(QWidget* w, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The contrast slider as the window has it: 1..8, thumb 150 twips, 136 pixels (2040 twips).
std::unique_ptr<SnapSlider> contrastSlider() {
    auto s = std::make_unique<SnapSlider>();
    s->resize(136, 22);
    s->setMin(1);
    s->setMax(8);
    s->setValue(4);
    // At 15 twips per pixel (2040 / 136), this thumb is 10 pixels wide, leaving 1890 twips of
    // travel: seven steps of 270 for the values 1 to 8.
    s->setSliderWidth(150);
    return s;
}
}  // namespace

class WidgetsTest : public QObject {
    Q_OBJECT
private slots:
    // A fresh slider saves no properties, while sliderSetters finds Max in the store after
    // changing it.
    void sliderDefaults() {
        SnapSlider s;
        QCOMPARE(s.min(), 0);
        QCOMPARE(s.max(), 100);
        QCOMPARE(s.value(), 50);
        QCOMPARE(s.sliderWidth(), 315);
        QCOMPARE(s.orientation(), 0);
        QCOMPARE(s.borderStyle(), 0);
        QVERIFY(s.saveProperties().isEmpty());
    }

    // Trace of "one step": 23 * 15 = 345, and 345 - 75 = 270, giving value 1 + 270 / 270 = 2. "Far
    // right" gives 2025 - 75 = 1950, clamped to 1890, which is value 8. In "snaps to pixels", 24 *
    // 15 - 75 = 285, which is exactly 19 pixels.
    void sliderPressMapsToValue_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("offset");
        // p = x*15 - 75, truncated to whole pixels, clamped to 0..1890; value = 1 + p / 270.
        QTest::newRow("far left") << 0 << 1 << 0.0;
        QTest::newRow("far right") << 135 << 8 << 1890.0;
        QTest::newRow("past the end") << 200 << 8 << 1890.0;
        QTest::newRow("middle") << 68 << 5 << 945.0;   // 945 / 270 = 3.5 -> 4 (half to even)
        QTest::newRow("one step") << 23 << 2 << 270.0;  // 345 - 75 = 270
        QTest::newRow("snaps to pixels") << 24 << 2 << 285.0;  // 285 / 270 = 1.06 -> 1
    }
    void sliderPressMapsToValue() {
        QFETCH(int, x);
        QFETCH(int, value);
        QFETCH(double, offset);
        auto s = contrastSlider();
        // Move the thumb away from the press point first, so the press lands outside it.
        s->setValue(x < 68 ? 8 : 1);
        QSignalSpy changed(s.get(), &SnapSlider::valueChanged);
        press(s.get(), x, 10);
        release(s.get(), x, 10);
        QCOMPARE(s->value(), value);
        QCOMPARE(s->thumbOffset(), offset);
        // Exactly one Changed per press: the release at the same point adds none.
        QCOMPARE(changed.count(), 1);
        // Whatever the press, the thumb stays inside the groove, between 0 and groove length minus
        // thumb width.
        QVERIFY(s->thumbOffset() >= 0 && s->thumbOffset() <= s->grooveLength() - s->sliderWidth());
    }

    // With value 1 the thumb spans pixels 0 to 10, so the press at x = 3 grabs it without moving
    // it. After that, each left-button move reports Changed, even when the value stays the same.
    void sliderDragRaisesChangedOnEveryLeftMove() {
        auto s = contrastSlider();
        s->setValue(1);
        QSignalSpy changed(s.get(), &SnapSlider::valueChanged);
        press(s.get(), 3, 10);  // on the thumb: no change yet
        QCOMPARE(changed.count(), 0);
        move(s.get(), 40, 10, Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        const int v = s->value();
        move(s.get(), 41, 10, Qt::LeftButton);  // same value: still reported
        QCOMPARE(changed.count(), 2);
        QCOMPARE(s->value(), v);
        // The drag follows only a move whose held state is exactly the left button; Right, or Left
        // together with Right, is ignored.
        move(s.get(), 120, 10, Qt::RightButton);  // other buttons do nothing
        move(s.get(), 120, 10, Qt::LeftButton | Qt::RightButton);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(s->value(), v);
        release(s.get(), 41, 10);
        move(s.get(), 120, 10, Qt::LeftButton);  // after the release the thumb no longer follows
        QCOMPARE(changed.count(), 2);
    }

    // Each setValue clamps to Min..Max: 0 becomes 1 and emits once because the value moves from 4,
    // and 99 becomes 8 with the thumb at the 1890 end.
    void sliderSetters() {
        auto s = contrastSlider();
        QSignalSpy changed(s.get(), &SnapSlider::valueChanged);
        s->setValue(0);
        QCOMPARE(s->value(), 1);
        QCOMPARE(changed.count(), 1);
        s->setValue(99);
        QCOMPARE(s->value(), 8);
        QCOMPARE(s->thumbOffset(), 1890.0);
        // Max may not go down to Min, yet Min may go up to equal Max; the two setters differ at
        // equality.
        s->setMax(1);  // equal to Min: refused
        QCOMPARE(s->max(), 8);
        s->setMin(9);  // above Max: refused
        QCOMPARE(s->min(), 1);
        s->setMin(8);  // equal to Max: accepted, value raised
        QCOMPARE(s->min(), 8);
        QCOMPARE(s->value(), 8);
        auto t = contrastSlider();
        // A thumb as long as the whole groove would leave no travel, so that width is refused.
        t->setSliderWidth(t->grooveLength());  // the full length: refused
        QCOMPARE(t->sliderWidth(), 150);
        t->setSliderWidth(300);
        QCOMPARE(t->sliderWidth(), 300);
        // 300 twips / 15 = 20 pixels.
        QCOMPARE(t->thumbRect().width(), 20);
        t->setMax(5);  // value 4 stays, the thumb moves
        QCOMPARE(t->value(), 4);
        // With range 1..5 the 1740 twips of travel split into four steps of 435; value 4 sits
        // three steps in, at 1305.
        QCOMPARE(t->thumbOffset(), (2040.0 - 300) / 4 * 3);
        t->setSliderColor(Qt::red);
        QCOMPARE(t->sliderColor(), QColor(Qt::red));
        QCOMPARE(t->saveProperties().value(QStringLiteral("Max")).toInt(), 5);
    }

    // With Min equal to Max there is no range to map, and a press changes nothing and sends no
    // signal.
    void sliderMinEqualsMaxIgnoresMouse() {
        auto s = contrastSlider();
        s->setMin(8);
        QSignalSpy changed(s.get(), &SnapSlider::valueChanged);
        press(s.get(), 10, 10);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(s->value(), 8);
    }

    // A 100-pixel-high slider has a 1500-twip groove. The top maps to Max and the bottom to Min,
    // the reverse of the horizontal left-to-right order. The default 315-twip thumb stops at 1185.
    void verticalSliderReadsFromTheTop() {
        SnapSlider s;
        s.resize(22, 100);
        s.setOrientation(1);
        QCOMPARE(s.grooveLength(), 1500);
        s.setValue(0);
        press(&s, 10, 0);  // top
        QCOMPARE(s.thumbOffset(), 0.0);
        QCOMPARE(s.value(), 100);
        press(&s, 10, 99);  // bottom
        QCOMPARE(s.thumbOffset(), 1500.0 - 315);
        QCOMPARE(s.value(), 0);
    }

    // While pressed, the caption takes the down colour (0,0,0); on release it goes back to the up
    // colour. Only a release over the button counts as a click.
    void faceButtonColoursAndClick() {
        FaceButton b;
        b.resize(90, 28);
        b.show();
        QCOMPARE(b.caption(), QStringLiteral("Ncommand"));
        QCOMPARE(b.upColor(), QColor(255, 255, 255));
        QCOMPARE(b.dnColor(), QColor(0, 0, 0));
        QCOMPARE(b.captionColor(), b.upColor());
        QSignalSpy clicks(&b, &FaceButton::clicked);
        press(&b, 10, 10);
        QVERIFY(b.isDown());
        QCOMPARE(b.captionColor(), QColor(0, 0, 0));
        release(&b, 10, 10);
        QVERIFY(!b.isDown());
        QCOMPARE(b.captionColor(), QColor(255, 255, 255));
        QCOMPARE(clicks.count(), 1);
        // Released outside: no click.
        press(&b, 10, 10);
        release(&b, 200, 10);
        QCOMPARE(clicks.count(), 1);
        // Disabled: grey caption, no face change, no click.
        b.setEnabled(false);
        QCOMPARE(b.captionColor(), QColor(0xC0, 0xC0, 0xC0));
        QTest::mouseClick(&b, Qt::LeftButton);
        QVERIFY(!b.isDown());
        QCOMPARE(clicks.count(), 1);
        b.setUpColor(QColor(0, 255, 0));  // shown at once, until the next Enabled change
        QCOMPARE(b.captionColor(), QColor(0, 255, 0));
        b.setEnabled(true);
        QCOMPARE(b.captionColor(), QColor(0, 255, 0));
        // While the button is up, a new down colour does not change the caption; it shows on the
        // next press.
        b.setDnColor(QColor(255, 0, 0));
        QCOMPARE(b.captionColor(), QColor(0, 255, 0));
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(clicks.count(), 2);
    }

    // The keyboard: Tab reaches the button, Space presses it and its release clicks once,
    // however long the key is held; a release without its press (the key that opened the
    // window) does nothing.
    void faceButtonTakesFocusAndSpace() {
        // Focus and Tab need a real active window, hence the wait for activation before the keys
        // are sent.
        QWidget window;
        auto* before = new QLineEdit(&window);
        auto* b = new FaceButton(&window);
        b->setGeometry(0, 40, 90, 28);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(b->hasFocus());
        QSignalSpy clicks(b, &FaceButton::clicked);
        // A stray release with no press before it neither clicks nor moves the face.
        QTest::keyRelease(b, Qt::Key_Space);
        QCOMPARE(clicks.count(), 0);
        QTest::keyPress(b, Qt::Key_Space);
        QVERIFY(b->isDown());
        QCOMPARE(b->captionColor(), b->dnColor());
        // The last argument marks this as an auto-repeat press; holding the key must not add
        // clicks before the release.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(b, &repeat);
        QCOMPARE(clicks.count(), 0);
        QTest::keyRelease(b, Qt::Key_Space);
        QVERIFY(!b->isDown());
        QCOMPARE(b->captionColor(), b->upColor());
        QCOMPARE(clicks.count(), 1);
        b->setEnabled(false);
        // A disabled button ignores Space completely.
        QTest::keyClick(b, Qt::Key_Space);
        QCOMPARE(clicks.count(), 1);
    }

    // The arrow keys step the slider by one, Home and End go to its ends; Changed each time
    // it moves.
    void sliderFollowsTheArrowKeys() {
        // Right and Up add one; Left and Down take one away. At either end a step does not move
        // the value and sends no Changed, unlike a drag, which reports every move.
        auto s = contrastSlider();
        s->show();
        QSignalSpy changed(s.get(), &SnapSlider::valueChanged);
        const struct {
            Qt::Key key;
            int value;
        } steps[] = {{Qt::Key_Right, 5}, {Qt::Key_Up, 6}, {Qt::Key_Left, 5}, {Qt::Key_Down, 4},
                     {Qt::Key_End, 8},   {Qt::Key_Right, 8}, {Qt::Key_Home, 1}, {Qt::Key_Left, 1}};
        int moves = 0;
        for (const auto& step : steps) {
            const int was = s->value();
            QTest::keyClick(s.get(), step.key);
            QCOMPARE(s->value(), step.value);
            if (step.value != was) ++moves;
            QCOMPARE(changed.count(), moves);
        }
        // The walk ends at value 1, so the thumb is back at offset 0.
        QCOMPARE(s->thumbOffset(), 0.0);
    }

    void faceButtonCaptionCentred() {
        FaceButton b;
        b.resize(60, 24);
        b.setCaption(QStringLiteral("OK"));
        const QRect r = b.captionRect();
        // Within one pixel, allowing for rounding when the text width is odd.
        QVERIFY(qAbs(r.center().x() - 30) <= 1);
        QVERIFY(qAbs(r.center().y() - 12) <= 1);
        b.setCaption(QStringLiteral("A caption far wider than the button"));
        // A caption wider than the button spills over both sides and stays centred, so its left
        // edge goes negative.
        QVERIFY(b.captionRect().left() < 0);
        QVERIFY(qAbs(b.captionRect().center().x() - 30) <= 1);
    }

    // Keys missing from the store restore the defaults rather than keeping current state: the red
    // up colour and the disabled state set before loading are both undone.
    void faceButtonLoadedFromCaptionAndFontOnly() {
        FaceButton b;
        b.setUpColor(Qt::red);
        b.setEnabled(false);
        QVariantMap store;
        store.insert(QStringLiteral("Caption"), QStringLiteral("OK"));
        store.insert(QStringLiteral("Font"), QFont(QStringLiteral("Arial"), 10));
        b.loadProperties(store);
        QCOMPARE(b.caption(), QStringLiteral("OK"));
        QCOMPARE(b.upColor(), QColor(255, 255, 255));
        QCOMPARE(b.dnColor(), QColor(0, 0, 0));
        QVERIFY(b.isEnabled());
        QCOMPARE(b.captionColor(), QColor(255, 255, 255));
    }

    void closeBoxKeepsItsSizeAndClicks() {
        CloseBox c;
        c.resize(50, 50);
        // resize has no effect: the box keeps 255 by 270 units, converted to pixels.
        QCOMPARE(c.size(), QSize(unitsToPixels(255), unitsToPixels(270)));
        c.show();
        QSignalSpy clicks(&c, &CloseBox::clicked);
        press(&c, 5, 5);
        QVERIFY(c.isDown());
        release(&c, 5, 5);
        QVERIFY(!c.isDown());
        QCOMPARE(clicks.count(), 1);
    }

    void splashTimers() {
        int shown = 0;
        {
            // The inner scope destroys the splash before the final check, which shows that
            // destroying it does not call showMainWindow a second time.
            SplashWindow splash(QStringLiteral("Kestrovane"));
            splash.showMainWindow = [&] { ++shown; };
            QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
            QVERIFY(splash.busyCursorShown());
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            QCOMPARE(splash.showTimer()->interval(), 500);
            QVERIFY(!splash.closeTimer()->isActive());
            QCOMPARE(splash.findChild<QLabel*>(QStringLiteral("lblProductName"))->text(),
                     QStringLiteral("QL480(USB) Programmer"));
            splash.show();
            // The 500 ms show timer fires once, and it is inactive afterwards.
            QTRY_COMPARE(shown, 1);
            QVERIFY(!splash.showTimer()->isActive());
            splash.enableCloseTimer();
            QVERIFY(splash.closeTimer()->isActive());
            QCOMPARE(splash.closeTimer()->interval(), 5000);
            // Restarting with 1 ms avoids waiting the 5000 ms; closing clears the wait cursor
            // along with the window.
            splash.closeTimer()->start(1);  // run the close now
            QTRY_VERIFY(!splash.isVisible());
            QVERIFY(!splash.busyCursorShown());
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        }
        QCOMPARE(shown, 1);
    }

    void aboutBox() {
        // The description label shows the text given to the constructor, while the title and
        // version are fixed.
        AboutBox about(QStringLiteral("Acme Paging"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(),
                 QStringLiteral("QL480 (USB) Pager Programmer"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblDescription"))->text(), QStringLiteral("Acme Paging"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("Version 5.5(2012.03.12)"));
        auto* ok = about.findChild<FaceButton*>(QStringLiteral("cmdOK"));
        QCOMPARE(ok->caption(), QStringLiteral("OK"));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // OK hides the box and accepts the dialog.
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
        about.show();
        // After showing the box again, the Close1 box also hides it.
        QTest::mouseClick(about.findChild<CloseBox*>(QStringLiteral("Close1")), Qt::LeftButton);
        QVERIFY(!about.isVisible());
    }
};

// QTEST_MAIN makes the application object and runs each private slot as a test. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WidgetsTest)
#include "tst_widgets.moc"
