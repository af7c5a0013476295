// Production runs with 1, 2, 4, 8 and 16 paced simulated boards in one `ql480 run`, and three
// stations of three boards sharing one ledger, on each ledger engine: the SQLite file, and the
// PostgreSQL server QL480_BENCH_PG (or QL480_TEST_PG) names when one is given. Pagers per hour
// against N x one board (goal >= 0.97), the run's CPU per board (goal <= 5 % of one core), and
// the ledger's time per pager (its transactions timed on the same engine with as many boards at
// once) against a pager's time (goal <= 1 %).
//
// usage: bench_production [PAGERS_PER_BOARD (default 2)] [READ_PAUSE_MS (default 300)]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/production/capcode_ledger.h"
#include "platform/ledger/ledger_opener.h"

// Declared so that spawn can hand each child this process's environment, so variables set for the
// benchmark reach the simulators and runs.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The programs of the build this benchmark belongs to.
fs::path buildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// Starts args[0] with args as its argv. Stdin reads /dev/null, and stdout and stderr go to `out`.
// It returns the child's pid, or -1 when posix_spawn fails, because pid is not set on failure.
pid_t spawn(const std::vector<std::string>& args, const std::string& out) {
    std::vector<char*> argv;
    // posix_spawn takes non-const char pointers, so they point into `args`, which must stay alive
    // until the call returns.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // argv must end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Both streams open `out` with O_APPEND, and a station's simulator, `new` and `run` all log to
    // the same output.txt. Each process therefore adds to the file instead of writing over the
    // others.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so args[0] must be a full path, as buildDir() gives.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Totals for one configuration: boards and pagers across all stations, and wall seconds from
// spawning the runs to the last one's exit. The CPU seconds are summed over the run processes
// only, not the simulators. For example, 8 pagers in 40 s gives 720 per hour, and 1.2 s of CPU
// over 60 s with 2 boards gives 1 % per board. Both rates are 0 when wallS is 0.
struct Figures {
    int boards = 0;
    int pagers = 0;
    double wallS = 0;
    double cpuS = 0;
    bool ok = false;
    double perHour() const { return wallS > 0 ? pagers * 3600.0 / wallS : 0; }
    double cpuPercentPerBoard() const { return wallS > 0 ? 100.0 * cpuS / wallS / boards : 0; }
};

// One simulator process and the link paths it serves, one per board.
struct Board {
    std::vector<std::string> ports;
    pid_t sim = -1;
};

// One simulator serves every board of a station through one --link path each, all under the same
// state directory.
Board startSim(const fs::path& work, int boards, const std::string& log) {
    Board b;
    std::vector<std::string> sim = {(buildDir() / "src/sim/ql480-sim").string(), "--state-dir", (work / "state").string()};
    for (int k = 1; k <= boards; ++k) {
        b.ports.push_back((work / ("board" + std::to_string(k))).string());
        sim.insert(sim.end(), {"--link", b.ports.back()});
    }
    b.sim = spawn(sim, log);
    // Only the last board's link path is polled, for up to 250 × 20 ms = 5 s. The function returns
    // whether or not it appeared.
    for (int i = 0; i < 250 && !fs::exists(b.ports.back()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return b;
}

// `stations` runs of `boards` boards each at once, on one ledger.
Figures measure(const fs::path& dir, const std::string& ledger, int stations, int boards, int pagersPerBoard,
                int readPauseMs) {
    // For example, 3 stations of 3 boards at 2 pagers per board gives 9 boards and 18 pagers.
    Figures f;
    f.boards = stations * boards;
    f.pagers = f.boards * pagersPerBoard;
    const std::string ql480 = (buildDir() / "src/cli/ql480").string();
    std::vector<Board> sims;
    std::vector<std::vector<std::string>> runs;
    // Each station gets its own folder, simulator, table and log. All of this is set up before the
    // clock starts, so it is not timed.
    for (int s = 0; s < stations; ++s) {
        const fs::path work = dir / ("station" + std::to_string(s + 1));
        fs::create_directories(work);
        const std::string log = (work / "output.txt").string();
        sims.push_back(startSim(work, boards, log));
        const std::string table = (work / "t.tbl").string();
        // The table is made and waited for before any run starts, so each run finds it. The exit
        // status of `new` is not checked.
        waitpid(spawn({ql480, "new", table, "capcode1=1000"}, log), nullptr, 0);
        // The count passed is the station's share of f.pagers: its boards times pagersPerBoard.
        std::vector<std::string> run = {ql480,        "run",           table,    "--ledger",     ledger,
                                        "--increase", "1",             "--count", std::to_string(boards * pagersPerBoard),
                                        "--continuous", "--read-pause", std::to_string(readPauseMs)};
        // One --port argument for each of this station's simulated boards.
        for (const auto& p : sims.back().ports) run.insert(run.end(), {"--port", p});
        runs.push_back(run);
    }
    // The clock starts just before the runs are spawned, one after another, so the stations run at
    // the same time.
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (int s = 0; s < stations; ++s)
        pids.push_back(spawn(runs[static_cast<std::size_t>(s)], (dir / ("station" + std::to_string(s + 1)) / "output.txt").string()));
    f.ok = true;
    // Runs are reaped in spawn order. The wall time is taken after the last one, so it spans the
    // slowest station.
    for (pid_t pid : pids) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        // User plus system time, in whole seconds plus microseconds. For example, 1 s 500000 µs of
        // user time and 250000 µs of system time add 1.75 s.
        f.cpuS += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        // A run that was ended by a signal or exited non-zero fails the whole configuration.
        f.ok = f.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    f.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Simulators are stopped only after every run has finished, and each is reaped after SIGTERM.
    for (const Board& b : sims) {
        kill(b.sim, SIGTERM);
        waitpid(b.sim, nullptr, 0);
    }
    return f;
}

// The ledger's own time per pager as a run spends it: the allocation (spent at once, the count
// checked, the last pager's log line marked) and the verified commit, from `boards` connections
// at once, as many pagers each; seconds per pager on one board.
double ledgerSecondsPerPager(const std::string& where, int boards, int pagersPerBoard) {
    using namespace ql480;
    // One ledger connection per board is opened up front. Any failure returns -1, which the caller
    // turns into a share of -1, and that fails the goals.
    std::vector<std::unique_ptr<LedgerDatabase>> dbs;
    for (int k = 0; k < boards; ++k) {
        Outcome why;
        dbs.push_back(platform::openLedgerDatabase(where, why));
        if (!dbs.back()) return -1;
    }
    // The run is bound once, through the first connection. Every thread then allocates against
    // that same `run`.
    CapcodeLedger first(*dbs[0]);
    if (!first.open().ok) return -1;
    RunBinding b;
    // The key holds the board count and the process id, so each call and each benchmark process
    // binds under a distinct key.
    b.source = CapcodeSource::increase(true, false, 100000 + boards * 10000, 0);
    b.templateKey = "bench-ledger-" + std::to_string(boards) + "-" + std::to_string(getpid());
    b.ports = "bench";
    LedgerRun run;
    if (!first.bindRun(b, run).ok) return -1;
    std::vector<double> seconds(static_cast<std::size_t>(boards), 0);
    std::vector<std::thread> threads;
    // Thread k uses only connection k and writes only seconds[k]. The vector is read only after
    // every join, so no lock is needed.
    for (int k = 0; k < boards; ++k)
        threads.emplace_back([&, k] {
            CapcodeLedger ledger(*dbs[static_cast<std::size_t>(k)]);
            const auto t0 = std::chrono::steady_clock::now();
            CapcodeLedger::AllocateOptions options;
            options.spent = true;
            // The count is far above the at most 16 × 20 pagers these threads take, so the check
            // runs without ending the loop.
            options.count = 1000000;
            for (int i = 0; i < pagersPerBoard; ++i) {
                CapcodeLedger::Allocation a;
                // A thread that fails returns and leaves its entry at 0. The max below then comes
                // only from threads that finished.
                if (!ledger.allocate(run, k + 1, "bench" + std::to_string(k + 1), a, options).ok || !a.pager) return;
                ledger.markVerified(a.pager->id);
                // Each allocation after the first marks the previous pager's log line.
                options.logged = {a.pager->id};
            }
            // The mean per pager for this thread: for example, 20 pagers in 0.1 s gives 0.005 s.
            // The function returns the slowest thread's mean.
            seconds[static_cast<std::size_t>(k)] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / pagersPerBoard;
        });
    for (auto& t : threads) t.join();
    double worst = 0;
    for (double s : seconds) worst = std::max(worst, s);
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    // A missing or non-numeric argument makes atoi return 0, which the max turns into 1 pager per
    // board and a pause of 0 ms.
    const int perBoard = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const int readPause = argc > 2 ? std::max(0, std::atoi(argv[2])) : 300;
    // The folder is named with the pid so benchmarks running at once do not share files. It is
    // removed at the end, and errors there are ignored.
    const fs::path dir = fs::temp_directory_path() / ("ql480-bench-production-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<std::pair<std::string, std::string>> engines = {{"SQLite", (dir / "ledger.sqlite").string()}};
    // QL480_BENCH_PG wins. QL480_TEST_PG is used when the first is unset or empty, and without
    // either only SQLite is measured.
    const char* pg = std::getenv("QL480_BENCH_PG");
    if (!pg || !*pg) pg = std::getenv("QL480_TEST_PG");
    if (pg && *pg) engines.emplace_back("PostgreSQL", pg);
    bool pass = true;
    for (const auto& [engine, ledger] : engines) {
        std::printf("production run on the %s ledger, paced simulated boards, %d pagers per board, read pause %d ms\n",
                    engine.c_str(), perBoard, readPause);
        std::printf("stations x boards  pagers  wall s   pagers/hour  / N x one  CPU %% of a core per board  ledger s/pager  "
                    "ledger %% of a pager\n");
        double one = 0;
        // The 1 × 1 case comes first because it sets `one`, the baseline for every later ratio on
        // the same engine.
        for (const auto& [stations, boards] : std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 4}, {1, 8}, {1, 16}, {3, 3}}) {
            const fs::path work = dir / (engine + "-" + std::to_string(stations) + "x" + std::to_string(boards));
            const Figures f = measure(work, ledger, stations, boards, perBoard, readPause);
            if (stations == 1 && boards == 1) one = f.perHour();
            // For example, if one board gives 720 per hour and 4 boards give 2800, the ratio is
            // 2800 / 720 / 4 ≈ 0.972.
            const double ratio = one > 0 ? f.perHour() / one / f.boards : 0;
            // The time one board spends per pager. For example, 60 s × 4 boards / 8 pagers = 30 s.
            const double pagerS = f.pagers > 0 ? f.wallS * f.boards / f.pagers : 0;
            // The ledger is timed with as many connections at once as the configuration has
            // boards, 20 pagers each.
            const double ledgerS = ledgerSecondsPerPager(ledger, f.boards, 20);
            const double ledgerShare = pagerS > 0 && ledgerS >= 0 ? 100.0 * ledgerS / pagerS : -1;
            std::printf("%8d x %-6d  %6d  %7.2f  %11.0f  %9.3f  %25.2f  %14.4f  %8.3f%s\n", stations, boards, f.pagers,
                        f.wallS, f.perHour(), ratio, f.cpuPercentPerBoard(), ledgerS, ledgerShare,
                        f.ok ? "" : "  (the run failed)");
            // The benchmark passes only if every configuration on every engine meets all three
            // goals and its runs succeeded.
            pass = pass && f.ok && ratio >= 0.97 && f.cpuPercentPerBoard() <= 5.0 && ledgerShare >= 0 && ledgerShare <= 1.0;
        }
    }
    std::printf("goals (pagers/hour >= 0.97 x N x one board, CPU <= 5 %% of a core per board, ledger <= 1 %% of a "
                "pager): %s\n",
                pass ? "met" : "NOT met");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return pass ? 0 : 1;
}
