// ql480-programmer: the splash window, then the main window.
//   ql480-programmer                    start the programmer
//   ql480-programmer --screenshot DIR   save pictures of the pages to DIR and end
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/main_window.h"
#include "app/screenshot.h"
#include "app/site_config.h"
#include "link/programmer_link.h"
#include "widgets/splash_about.h"

using namespace ql480::gui;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ql480-programmer"));

    Form1Config config;
    config.programFolder = QApplication::applicationDirPath();
    config.settings = loadSiteSettings(QDir(config.programFolder).filePath(QString::fromLatin1(kSiteFileName)));
    const QString company = QString::fromStdString(config.settings.companyName);

    const QStringList args = app.arguments();
    const qsizetype shot = args.indexOf(QStringLiteral("--screenshot"));
    if (shot >= 0) {
        if (shot + 1 >= args.size()) {
            std::fprintf(stderr, "usage: ql480-programmer [--screenshot DIR]\n");
            return 2;
        }
        Form1 window(config);
        window.Form_Load();
        window.show();
        QApplication::processEvents();
        const QStringList files = saveScreenshots(window, args.at(shot + 1));
        for (const QString& f : files) std::printf("%s\n", qPrintable(f));
        return files.isEmpty() ? 1 : 0;
    }
    if (args.size() == 2 && (args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h"))) {
        std::printf("usage: ql480-programmer [--screenshot DIR]\n");
        return 0;
    }
    if (args.size() > 1) {
        std::fprintf(stderr, "usage: ql480-programmer [--screenshot DIR]\n");
        return 2;
    }

    std::unique_ptr<Form1> window;
    frmSplash splash(company);
    splash.showMainWindow = [&] {
        window = std::make_unique<Form1>(config);
        QObject::connect(window.get(), &Form1::closed, &app, &QApplication::quit);
        // The load looks for the programmer board and starts the connection poll.
        attachProgrammerLink(*window);
        window->Form_Load(&splash);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect free = screen->availableGeometry();
            window->move(free.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        window->show();
    };
    splash.show();
    return app.exec();
}
