// Read of one pager from the window against the paced simulator, with the board's pause after
// each read request: the wall time, how regularly a 20 ms window timer kept firing meanwhile,
// and the program's CPU time against the wall time (the wait should sleep, not spin).
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "gui/app/main_window.h"
#include "gui/app/message_sink.h"
#include "gui/link/connection_monitor.h"
#include "core/model/pager_model.h"

using namespace ql480;
using namespace ql480::gui;

namespace {

// User plus system CPU of this process so far.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Keeps the window's messages for the closing lines instead of showing boxes.
class KeptMessages : public MessageSink {
public:
    // message keeps the text. The questions get fixed answers, no and discard, so no dialog stops
    // the benchmark.
    void message(const QString& text, Icon) override { texts << text; }
    bool askYesNo(const QString&) override { return false; }
    SaveChoice askSaveChanges(const QString&) override { return SaveChoice::Discard; }
    QStringList texts;
};

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set only when the user has not chosen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString simPath = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QCoreApplication::applicationDirPath() + QStringLiteral("/../src/sim/ql480-sim");
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const std::string link = QDir(dir.path()).filePath(QStringLiteral("link")).toStdString();

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(simPath, {QStringLiteral("--link"), QString::fromStdString(link)});
    if (!sim.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(simPath));
        return 1;
    }
    // Waits up to 250 × 20 ms = 5 s for the simulator to create the link path.
    for (int i = 0; i < 250 && !std::filesystem::exists(link); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Set before the window is made, so the link path is in the environment when the window
    // attaches its link.
    qputenv("QL480_PORTS", QByteArray::fromStdString(link));

    SiteSettings settings;
    // Matches the 100 ms named in the printed heading.
    settings.readRequestPauseMs = 100;
    KeptMessages sink;
    MainWindow w(MainWindowConfig{model::ql480Model(), dir.path(), settings}, &sink);
    w.attachLink(LinkSetup{});
    w.startUp();
    w.show();

    // The ticker can fire only if events are processed while actionRead runs. The tick count
    // therefore shows how far the read kept the event loop turning. For example, 3 s of wall time
    // allows 150 ticks, and the goal is 50.
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    // CPU and wall time cover actionRead alone, not setting up the window.
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    w.actionRead();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    ticker.stop();
    sim.terminate();
    sim.waitForFinished(5000);

    std::printf("read of one pager from the window (paced simulator, 100 ms read pause)\n");
    std::printf("  said                %s\n", qPrintable(sink.texts.join(QStringLiteral(" | "))));
    std::printf("  seconds             %.3f\n", wall);
    std::printf("  20 ms timer ticks   %d of %.0f (goal >= 33%%)\n", ticks, wall * 1000 / 20);
    std::printf("  CPU                 %.3f s = %.2f%% of wall (goal <= 30%%)\n", cpu, 100.0 * cpu / wall);
    return 0;
}
