// ql480-programmer: the splash window, then the main window.
//   ql480-programmer [FILE.tbl]         start the programmer (on that table file)
//   ql480-programmer --screenshot DIR   save pictures of the pages to DIR and end
//   ql480-programmer --paths            print where its files are looked for and end
//   ql480-programmer --help | --version
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gui/app/desktop_identity.h"
#include "gui/app/main_window.h"
#include "gui/app/screenshot.h"
#include "gui/app/site_config.h"
#include "gui/link/connection_monitor.h"
#include "gui/widgets/splash_about.h"

using namespace ql480::gui;

namespace {

void printHelp() {
    std::printf(
        "usage: ql480-programmer [FILE.tbl | --screenshot DIR]\n"
        "       ql480-programmer --paths | --help | --version\n"
        "Opens the programmer window: edit a pager configuration, keep it as a .tbl file, and\n"
        "write, read and verify pagers through the programmer board.\n"
        "  FILE.tbl           open this table file once the window has started\n"
        "  --screenshot DIR   save pictures of the pages, the about box and the splash window\n"
        "                     to DIR, print their names and end\n"
        "  --paths            print the places below as this run uses them and end\n"
        "  --help             this text\n"
        "  --version          the program's version\n"
        "Places, strongest first:\n"
        "  ql480.ini       $XDG_CONFIG_HOME/ql480 (~/.config/ql480), each $XDG_CONFIG_DIRS/ql480\n"
        "                  (/etc/xdg/ql480), the program's folder; each key from the first file\n"
        "                  that has it\n"
        "  default.tbl     where Save at start-up writes, then the folders of ql480.ini\n"
        "  Save at start-up writes beside the program in a portable run (ql480.ini or default.tbl\n"
        "  beside it in a folder it may write outside /usr, /bin and /sbin, or the build folder),\n"
        "  else to $XDG_DATA_HOME/ql480/default.tbl (~/.local/share/ql480)\n"
        "  background.gif  beside the ql480.ini that named the company\n");
}

// The places of this run: a run from the build folder is a portable install.
SitePlaces placesOfThisRun() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    const bool buildFolderRun =
        QFileInfo(programFolder).canonicalFilePath() == QFileInfo(QStringLiteral(QL480_BUILD_FOLDER)).canonicalFilePath();
    return sitePlaces(programFolder, buildFolderRun, xdgFolders(QProcessEnvironment::systemEnvironment()));
}

// Where the window remembers the user's last folder: $XDG_STATE_HOME/ql480 (~/.local/state).
QString windowStateFile(const QProcessEnvironment& env) {
    QString state = env.value(QStringLiteral("XDG_STATE_HOME"));
    if (QDir::isRelativePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/ql480/window.ini");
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
    if (argc == 2 && std::strcmp(argv[1], "--paths") == 0) {
        QCoreApplication core(argc, argv);
        QString companyFile;
        const SitePlaces places = placesOfThisRun();
        windowConfig(ql480::model::ql480Model(), places, &companyFile);
        for (const QString& line : describePlaces(places, companyFile)) std::printf("%s\n", qPrintable(line));
        return 0;
    }
    QApplication app(argc, argv);
    nameApplication();
    setDesktopIdentity();

    // The window configures QL480 pagers.
    MainWindowConfig config = windowConfig(ql480::model::ql480Model(), placesOfThisRun());
    const QString company = QString::fromStdString(config.settings.companyName);

    const QStringList args = app.arguments();
    const qsizetype shot = args.indexOf(QStringLiteral("--screenshot"));
    if (shot >= 0) {
        if (shot + 1 >= args.size()) {
            std::fprintf(stderr, "usage: ql480-programmer [FILE.tbl | --screenshot DIR]\n");
            return 2;
        }
        const QStringList files = renderScreenshots(config, args.at(shot + 1));
        for (const QString& f : files) std::printf("%s\n", qPrintable(f));
        return files.isEmpty() ? 1 : 0;
    }
    // One table file to open, as a file manager passes it; options are not files.
    if (args.size() > 2 || (args.size() == 2 && args.at(1).startsWith(QLatin1Char('-')))) {
        std::fprintf(stderr, "usage: ql480-programmer [FILE.tbl | --screenshot DIR]\n");
        return 2;
    }
    if (args.size() == 2) config.openAtStart = QFileInfo(args.at(1)).absoluteFilePath();
    config.windowStateFile = windowStateFile(QProcessEnvironment::systemEnvironment());

    std::unique_ptr<MainWindow> window;
    SplashWindow splash(company);
    splash.showMainWindow = [&] {
        window = std::make_unique<MainWindow>(config);
        QObject::connect(window.get(), &MainWindow::closed, &app, &QApplication::quit);
        // The load looks for the programmer board and starts the connection poll.
        window->attachLink(LinkSetup{});
        window->startUp(&splash);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect free = screen->availableGeometry();
            window->move(free.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        window->show();
    };
    splash.show();
    return app.exec();
}
