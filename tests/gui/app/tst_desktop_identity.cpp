// The window and its menu entry match: the application carries the entry's file name and the
// icon at the sizes desktops ask for, and the entry names that icon and the window's class.
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include "gui/app/desktop_identity.h"

using namespace ql480::gui;

class DesktopIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void applicationCarriesTheEntrysNameAndIcon() {
        setDesktopIdentity();
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("example.kestrovane.QL480Programmer"));
        const QIcon icon = QApplication::windowIcon();
        for (int size : {32, 48, 64, 128}) {
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            // Drawn, not blank: the pager's case fills the middle.
            QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) > 0);
        }
    }

    void menuEntryNamesTheIconAndTheWindowClass() {
        const QString path =
            QStringLiteral(QL480_SOURCE_DIR "/packaging/desktop/") + desktopFileName() + QStringLiteral(".desktop");
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QSettings entry(path, QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), desktopFileName());
        // X11 window managers match the window by its class, the program's name.
        QCOMPARE(entry.value(QStringLiteral("StartupWMClass")).toString(), QStringLiteral("ql480-programmer"));
        QVERIFY(QFile::exists(QStringLiteral(QL480_SOURCE_DIR "/packaging/desktop/") + desktopFileName() +
                              QStringLiteral(".svg")));
    }
};

QTEST_MAIN(DesktopIdentityTest)
#include "tst_desktop_identity.moc"
