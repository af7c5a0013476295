// What `ql480-programmer --screenshot DIR` renders (every page, the two dialogs, the about box
// and the splash window) compared pixel for pixel with the pictures under gui/screenshots/.
// The run is offscreen with the fonts of fonts-dejavu-core alone, so that other fonts installed
// on the machine do not change a picture. A picture that differs is saved beside the build with
// a diff picture, and the differing rectangle is named.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/app/desktop_identity.h"
#include "gui/app/screenshot.h"

using namespace ql480::gui;

namespace {

const QString kGoldenFolder = QStringLiteral(QL480_SOURCE_DIR "/tests/gui/screenshots");
const QString kMismatchFolder = QStringLiteral(QL480_BINARY_DIR "/tests/screenshot-mismatch");
const QString kDejaVuFolder = QStringLiteral("/usr/share/fonts/truetype/dejavu");
// The files of fonts-dejavu-core.
const char* const kCoreFonts[] = {"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",  "DejaVuSansMono.ttf",
                                  "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"};

// A fontconfig setup that keeps the system's aliases (Arial, Courier New, ...) but offers only
// the core DejaVu fonts. Empty when the fonts are missing; else the file to point
// FONTCONFIG_FILE at.
QString pinnedFontConfig(const QString& folder) {
    QString accepted;
    for (const char* name : kCoreFonts) {
        const QString file = kDejaVuFolder + QLatin1Char('/') + QLatin1String(name);
        if (!QFile::exists(file)) return {};
        accepted += QStringLiteral("      <glob>%1</glob>\n").arg(file);
    }
    const QString path = folder + QStringLiteral("/fonts.conf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(QStringLiteral("<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                           "<fontconfig>\n"
                           "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                           "  <dir>%1</dir>\n"
                           "  <cachedir>%2/cache</cachedir>\n"
                           "  <selectfont>\n"
                           "    <rejectfont><glob>*</glob></rejectfont>\n"
                           "    <acceptfont>\n%3    </acceptfont>\n"
                           "  </selectfont>\n"
                           "</fontconfig>\n")
                .arg(kDejaVuFolder, folder, accepted)
                .toUtf8());
    return path;
}

struct Difference {
    int pixels = 0;
    QRect rect;
};

Difference compare(const QImage& got, const QImage& want) {
    Difference d;
    for (int y = 0; y < got.height(); ++y) {
        const auto* g = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const auto* w = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        for (int x = 0; x < got.width(); ++x) {
            if (g[x] == w[x]) continue;
            ++d.pixels;
            d.rect |= QRect(x, y, 1, 1);
        }
    }
    return d;
}

// The rendered picture faded, the differing pixels red and their rectangle outlined.
QImage diffPicture(const QImage& got, const QImage& want, const QRect& rect) {
    QImage out = got.copy();
    {
        QPainter p(&out);
        p.fillRect(out.rect(), QColor(255, 255, 255, 170));
    }
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y)) out.setPixel(x, y, qRgb(255, 0, 0));
    QPainter p(&out);
    p.setPen(QColor(0, 0, 255));
    p.drawRect(rect.adjusted(-2, -2, 1, 1));
    return out;
}

}  // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT

    QTemporaryDir programFolder_, shots_;
    QStringList rendered_;

private slots:
    void initTestCase() {
        QVERIFY(programFolder_.isValid() && shots_.isValid());
        QVERIFY2(!qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"),
                 "the fonts of fonts-dejavu-core are needed (" + kDejaVuFolder.toUtf8() + ")");
        // No default.tbl and no ql480.ini: the start-up configuration with the maker's settings,
        // on the serial board (the parallel-port board's window has no message line).
        ql480::SiteSettings site;
        site.boardKind = "serial";
        rendered_ = renderScreenshots(MainWindowConfig{ql480::model::ql480Model(), programFolder_.path(), site}, shots_.path());
        QVERIFY(!rendered_.isEmpty());
    }

    // Each picture rendered has its golden one and each golden one is rendered.
    void everyPictureHasItsGolden() {
        QStringList names;
        for (const QString& f : rendered_) names << QFileInfo(f).fileName();
        names.sort();
        const QStringList golden = QDir(kGoldenFolder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        QCOMPARE(names, golden);
    }

    void pictureIsPixelExact_data() {
        QTest::addColumn<QString>("file");
        for (const QString& f : rendered_) QTest::newRow(qPrintable(QFileInfo(f).fileName())) << f;
    }
    void pictureIsPixelExact() {
        QFETCH(QString, file);
        const QString name = QFileInfo(file).fileName();
        const QImage got = QImage(file).convertToFormat(QImage::Format_RGB32);
        const QImage want = QImage(kGoldenFolder + QLatin1Char('/') + name).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!got.isNull(), qPrintable(file));
        QVERIFY2(!want.isNull(), qPrintable("no golden picture " + name));
        QDir().mkpath(kMismatchFolder);
        const QString keep = kMismatchFolder + QLatin1Char('/') + name;
        QFile::remove(keep);
        if (got.size() != want.size()) {
            got.save(keep);
            QFAIL(qPrintable(QStringLiteral("%1 is %2x%3, the golden one %4x%5; rendered: %6")
                                 .arg(name)
                                 .arg(got.width())
                                 .arg(got.height())
                                 .arg(want.width())
                                 .arg(want.height())
                                 .arg(keep)));
        }
        const Difference d = compare(got, want);
        if (d.pixels == 0) return;
        const QString diff = kMismatchFolder + QLatin1Char('/') + QFileInfo(name).completeBaseName() + "-diff.png";
        got.save(keep);
        diffPicture(got, want, d.rect).save(diff);
        QFAIL(qPrintable(QStringLiteral("%1: %2 pixels differ within x %3..%4, y %5..%6 (%7x%8 at %3,%5); rendered: %9, diff: %10")
                             .arg(name)
                             .arg(d.pixels)
                             .arg(d.rect.left())
                             .arg(d.rect.right())
                             .arg(d.rect.top())
                             .arg(d.rect.bottom())
                             .arg(d.rect.width())
                             .arg(d.rect.height())
                             .arg(keep, diff)));
    }
};

int main(int argc, char** argv) {
    // Set before the application reads them: offscreen, and the pinned fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir fontFolder;
    const QString fonts = fontFolder.isValid() ? pinnedFontConfig(fontFolder.path()) : QString();
    if (!fonts.isEmpty()) qputenv("FONTCONFIG_FILE", QFile::encodeName(fonts));
    else qunsetenv("FONTCONFIG_FILE");
    // As main() starts the window.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ql480-programmer"));
    setDesktopIdentity();
    ScreenshotTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenshots.moc"
#include "core/model/pager_model.h"
