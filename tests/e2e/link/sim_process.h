/*
 * Starts the ql480-sim simulator and the ql480 command line as separate processes for the
 * end-to-end tests. Sim gives the simulator a link path and a state folder inside a test's folder,
 * waits for the link to appear, reads the simulated pager's memory from pager.bin there and stops
 * the process when destroyed. runCli runs one command to its end and returns its exit code and
 * both outputs. Both call ensureApp first, so a QCoreApplication exists while QProcess runs.
 */
#pragma once
// Runs `ql480-sim` on a pseudo-terminal and `ql480` commands against it.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace ql480::test {

// Creates one QCoreApplication for the whole test binary, or none when one already exists; argc
// and argv are static because Qt keeps referring to them after construction.
inline void ensureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "e2e_link";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline QStringList qargs(const std::vector<std::string>& args) {
    QStringList l;
    for (const auto& a : args) l << QString::fromStdString(a);
    return l;
}

class Sim {
public:
    // Starts the simulator with `args` (besides --link and --state-dir) in `dir`.
    Sim(const TempDir& dir, std::vector<std::string> args, const std::string& name = "board")
        : link(dir / (name + "-link")), stateDir(dir / (name + "-state")) {
        ensureApp();
        // name keeps two Sims in one folder apart, e.g. "board-link" and "current-link".
        args.insert(args.begin(), {"--link", link.string(), "--state-dir", stateDir.string()});
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(QL480_BINARY_DIR "/src/sim/ql480-sim", qargs(args));
        proc.waitForStarted(5000);
        // Waits up to 250 × 20 ms = 5 s for the link and does not fail on timeout; running()
        // reports it.
        for (int i = 0; i < 250 && !std::filesystem::exists(link); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Sim() { stop(); }
    void stop() {
        if (proc.state() == QProcess::NotRunning) return;
        proc.terminate();
        // terminate asks the simulator to end; kill follows only if it has not ended after 5 s.
        if (!proc.waitForFinished(5000)) proc.kill();
        proc.waitForFinished(2000);
    }
    bool running() { return proc.state() == QProcess::Running && std::filesystem::exists(link); }
    std::vector<std::uint8_t> memory() const { return readFileBytes(stateDir / "pager.bin"); }

    std::filesystem::path link;
    std::filesystem::path stateDir;
    QProcess proc;
};

struct CliResult {
    int code = -1;
    std::string out, err;
};

inline CliResult runCli(const std::vector<std::string>& args, const std::string& ports = {}, int timeoutMs = 120000) {
    ensureApp();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!ports.empty()) env.insert("QL480_PORTS", QString::fromStdString(ports));
    p.setProcessEnvironment(env);
    // The transfer commands take the serial link whatever link the build chose.
    std::vector<std::string> all = args;
    if (!all.empty() && (all[0] == "read" || all[0] == "write" || all[0] == "verify" || all[0] == "firmware"))
        all.insert(all.end(), {"--link", "usb"});
    p.start(QL480_BINARY_DIR "/src/cli/ql480", qargs(all));
    p.waitForStarted(5000);
    // With stdin closed, a command that reads input sees end of file rather than waiting.
    p.closeWriteChannel();
    CliResult r;
    // A run longer than timeoutMs is killed and reported with code -1 and err "timed out".
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        r.err = "timed out";
        return r;
    }
    // A crash also gives code -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

}  // namespace ql480::test
