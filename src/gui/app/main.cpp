// ql480-programmer: the splash window, then the main window.
//   ql480-programmer                    start the programmer
//   ql480-programmer --screenshot DIR   save pictures of the pages to DIR and end
//   ql480-programmer --help | --version
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/main_window.h"
#include "app/screenshot.h"
#include "app/site_config.h"
#include "link/programmer_link.h"
#include "widgets/splash_about.h"

using namespace ql480::gui;

namespace {

void printHelp() {
    std::printf(
        "usage: ql480-programmer [--screenshot DIR]\n"
        "       ql480-programmer --help | --version\n"
        "Opens the programmer window: edit a pager configuration, keep it as a .tbl file, and\n"
        "write, read and verify pagers through the programmer board.\n"
        "  --screenshot DIR   save pictures of the pages, the about box and the splash window\n"
        "                     to DIR, print their names and end\n"
        "  --help             this text\n"
        "  --version          the program's version\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before the application starts, so that they work without a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printHelp();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("ql480-programmer %s\n", QL480_VERSION);
        return 0;
    }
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
