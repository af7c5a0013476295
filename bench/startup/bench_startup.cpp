// The main window's start-up: making the window and running its start-up sequence, offscreen
// and without a programmer board, with and without a default.tbl in the program folder.
// Prints the median and the fastest of N runs of each.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/files/table_file.h"
#include "core/editor/startup.h"
#include "gui/app/main_window.h"
#include "support/recording_sink.h"
#include "platform/files/system_files.h"
#include "core/model/pager_model.h"

using namespace ql480;
using namespace ql480::gui;

namespace {

using Clock = std::chrono::steady_clock;

// Times in milliseconds.
struct Figures {
    double makeMs;     // constructing the window
    double startUpMs;  // its start-up sequence
};

// A fresh window on each call, so every timed start-up begins with construction. Messages are
// printed after t2, so printing them is not timed.
Figures once(const QString& folder) {
    RecordingSink sink;
    const auto t0 = Clock::now();
    MainWindow w(MainWindowConfig{model::ql480Model(), folder, SiteSettings{}}, &sink);
    const auto t1 = Clock::now();
    w.startUp();
    const auto t2 = Clock::now();
    if (!sink.messages.empty()) std::fprintf(stderr, "start-up said: %s\n", qPrintable(sink.texts().join('|')));
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(),
            std::chrono::duration<double, std::milli>(t2 - t1).count()};
}

// Takes the vector by value so it can sort it. An odd size gives the middle value, and an even
// size the mean of the two middle ones: {1, 3, 4, 9} gives 3.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Every list holds `runs` values, and runs is at least 1, so median and min_element always have
// data.
void run(const char* name, const QString& folder, int runs) {
    // The warm-up's times are thrown away, so one-time loading does not skew the first measured
    // run.
    once(folder);  // warm-up: fonts, styles and caches
    std::vector<double> make, start, total;
    for (int i = 0; i < runs; ++i) {
        const Figures f = once(folder);
        make.push_back(f.makeMs);
        start.push_back(f.startUpMs);
        total.push_back(f.makeMs + f.startUpMs);
    }
    std::printf("%-20s median of %d: make %6.2f ms, startUp %6.2f ms, total %6.2f ms; fastest startUp %6.2f ms\n",
                name, runs, median(make), median(start), median(total), *std::min_element(start.begin(), start.end()));
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set only when the user has not chosen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;

    // Both folders are removed when main returns. Only withTable gets a default.tbl, saved from
    // the start-up state.
    QTemporaryDir empty, withTable;
    if (!empty.isValid() || !withTable.isValid()) return 1;
    ProgramState table = startupState(model::ql480Model(), SiteSettings{});
    if (!saveTableFile(table, QDir(withTable.path()).filePath(QStringLiteral("default.tbl")).toStdString(),
                       platform::systemFileSystem()))
        return 1;

    run("without default.tbl", empty.path(), runs);
    run("with default.tbl", withTable.path(), runs);
    return 0;
}
