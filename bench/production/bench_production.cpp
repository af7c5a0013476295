// Production runs with 1, 2 and 4 paced simulated boards in one `ql480 run`: pagers per hour
// against one board (goal: 4 boards >= 3.6 x one board), and the run's CPU time against its wall
// time (goal: at most 5 % of one core per board).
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

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The programs of the build this benchmark belongs to.
fs::path buildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

pid_t spawn(const std::vector<std::string>& args, const std::string& out) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct Figures {
    int boards = 0;
    int pagers = 0;
    double wallS = 0;
    double cpuS = 0;
    bool ok = false;
    double perHour() const { return wallS > 0 ? pagers * 3600.0 / wallS : 0; }
    double cpuPercentPerBoard() const { return wallS > 0 ? 100.0 * cpuS / wallS / boards : 0; }
};

Figures measure(const fs::path& dir, int boards, int pagersPerBoard, int readPauseMs) {
    Figures f;
    f.boards = boards;
    f.pagers = boards * pagersPerBoard;
    const fs::path work = dir / ("boards" + std::to_string(boards));
    fs::create_directories(work);
    const std::string log = (work / "output.txt").string();

    std::vector<std::string> sim = {(buildDir() / "src/sim/ql480-sim").string(), "--state-dir", (work / "state").string()};
    std::vector<std::string> ports;
    for (int k = 1; k <= boards; ++k) {
        ports.push_back((work / ("board" + std::to_string(k))).string());
        sim.insert(sim.end(), {"--link", ports.back()});
    }
    const pid_t simPid = spawn(sim, log);
    for (int i = 0; i < 250 && !fs::exists(ports.back()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const std::string ql480 = (buildDir() / "src/cli/ql480").string();
    const std::string table = (work / "t.tbl").string();
    waitpid(spawn({ql480, "new", table, "capcode1=1000"}, log), nullptr, 0);
    std::vector<std::string> run = {ql480,         "run",         table,     "--journal", (work / "run.journal").string(),
                                    "--increase",  "1",           "--count", std::to_string(f.pagers),
                                    "--continuous", "--read-pause", std::to_string(readPauseMs)};
    for (const auto& p : ports) run.insert(run.end(), {"--port", p});

    const auto start = std::chrono::steady_clock::now();
    const pid_t runPid = spawn(run, log);
    int status = 0;
    rusage usage{};
    wait4(runPid, &status, 0, &usage);
    f.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.cpuS = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    kill(simPid, SIGTERM);
    waitpid(simPid, nullptr, 0);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int perBoard = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const int readPause = argc > 2 ? std::max(0, std::atoi(argv[2])) : 300;
    const fs::path dir = fs::temp_directory_path() / ("ql480-bench-production-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<Figures> all;
    for (int boards : {1, 2, 4}) all.push_back(measure(dir, boards, perBoard, readPause));
    const double one = all[0].perHour();
    std::printf("production run, paced simulated boards, %d pagers per board, read pause %d ms\n", perBoard, readPause);
    std::printf("boards  pagers  wall s   pagers/hour  x one board  CPU s   CPU %% of a core per board\n");
    bool pass = true;
    for (const Figures& f : all) {
        const double ratio = one > 0 ? f.perHour() / one : 0;
        std::printf("%6d  %6d  %7.2f  %11.0f  %11.2f  %6.3f  %6.2f%s\n", f.boards, f.pagers, f.wallS, f.perHour(), ratio,
                    f.cpuS, f.cpuPercentPerBoard(), f.ok ? "" : "  (the run failed)");
        pass = pass && f.ok && f.cpuPercentPerBoard() <= 5.0;
    }
    const double four = one > 0 ? all[2].perHour() / one : 0;
    std::printf("4 boards / one board: %.2f (goal >= 3.60): %s\n", four, four >= 3.6 ? "met" : "NOT met");
    std::printf("CPU per board (goal <= 5 %% of one core): %s\n", pass ? "met" : "NOT met");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return four >= 3.6 && pass ? 0 : 1;
}
