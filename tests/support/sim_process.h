#pragma once
// Runs `ql480-sim` on a pseudo-terminal and `ql480` commands against it.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace ql480::test {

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
        : Sim(dir.path(), std::move(args), name) {}
    Sim(const std::filesystem::path& dir, std::vector<std::string> args, const std::string& name = "board")
        : link(dir / (name + "-link")), stateDir(dir / (name + "-state")) {
        ensureApp();
        args.insert(args.begin(), {"--link", link.string(), "--state-dir", stateDir.string()});
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(QL480_BINARY_DIR "/src/sim/ql480-sim", qargs(args));
        proc.waitForStarted(5000);
        for (int i = 0; i < 250 && !std::filesystem::exists(link); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Sim() { stop(); }
    void stop() {
        if (proc.state() == QProcess::NotRunning) return;
        proc.terminate();
        if (!proc.waitForFinished(5000)) proc.kill();
        proc.waitForFinished(2000);
    }
    bool running() { return proc.state() == QProcess::Running && std::filesystem::exists(link); }
    std::vector<std::uint8_t> memory() const { return readFileBytes(stateDir / "pager.bin"); }
    // Waits until the pager memory the simulator keeps in its state folder is no longer `from`:
    // a write has landed on the board. False when that did not happen within `limitMs`.
    bool waitForMemoryOtherThan(const std::vector<std::uint8_t>& from, int limitMs = 60000) const {
        for (int waited = 0; waited < limitMs; waited += 20) {
            if (memory() != from) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return memory() != from;
    }

    std::filesystem::path link;
    std::filesystem::path stateDir;
    QProcess proc;
};

// One simulator process with several boards: board k (from 0) answers on link(k) and keeps its
// pager in stateDir(k); `boardArgs[k]` are that board's own options (a fault, an image).
class SimStation {
public:
    SimStation(const TempDir& dir, int boards, std::vector<std::string> common,
               std::vector<std::vector<std::string>> boardArgs = {})
        : root(dir / "station-state") {
        ensureApp();
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--state-dir", root.string()});
        for (int k = 0; k < boards; ++k) {
            links.push_back(dir / ("board" + std::to_string(k + 1)));
            args.insert(args.end(), {"--link", links.back().string()});
            if (static_cast<std::size_t>(k) < boardArgs.size())
                args.insert(args.end(), boardArgs[static_cast<std::size_t>(k)].begin(),
                            boardArgs[static_cast<std::size_t>(k)].end());
        }
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start(QL480_BINARY_DIR "/src/sim/ql480-sim", qargs(args));
        proc.waitForStarted(5000);
        for (int i = 0; i < 250 && !std::filesystem::exists(links.back()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~SimStation() { stop(); }
    void stop() {
        if (proc.state() == QProcess::NotRunning) return;
        proc.terminate();
        if (!proc.waitForFinished(5000)) proc.kill();
        proc.waitForFinished(2000);
    }
    bool running() {
        if (proc.state() != QProcess::Running) return false;
        for (const auto& l : links)
            if (!std::filesystem::exists(l)) return false;
        return true;
    }
    std::string link(int k) const { return links[static_cast<std::size_t>(k)].string(); }
    std::filesystem::path stateDir(int k) const {
        return links.size() == 1 ? root : root / links[static_cast<std::size_t>(k)].filename();
    }
    std::vector<std::uint8_t> memory(int k) const { return readFileBytes(stateDir(k) / "pager.bin"); }
    // Every pager board k programmed whole, in order.
    std::vector<std::vector<std::uint8_t>> pagers(int k) const {
        const std::vector<std::uint8_t> all = readFileBytes(stateDir(k) / "pagers.bin");
        std::vector<std::vector<std::uint8_t>> out;
        for (std::size_t at = 0; at + 2048 <= all.size(); at += 2048)
            out.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                             all.begin() + static_cast<std::ptrdiff_t>(at + 2048));
        return out;
    }

    // The operator puts a new pager into board k: the simulator takes it in before it answers
    // that board's next packet.
    void newPager(int k) const { writeFileBytes(stateDir(k) / "new-pager", {}); }
    // Whether board k has yet to take the new pager asked for.
    bool newPagerPending(int k) const { return std::filesystem::exists(stateDir(k) / "new-pager"); }
    // The history's length in pagers each time a new pager went into board k.
    std::vector<std::size_t> swaps(int k) const {
        std::vector<std::size_t> out;
        std::istringstream in(readFileText(stateDir(k) / "swaps.txt"));
        for (std::size_t at; in >> at;) out.push_back(at / 2048);
        return out;
    }

    std::filesystem::path root;
    std::vector<std::filesystem::path> links;
    QProcess proc;
};

struct CliResult {
    int code = -1;
    std::string out, err;
};

inline CliResult runCli(const std::vector<std::string>& args, const std::string& ports = {}, int timeoutMs = 120000,
                        const std::string& workingDir = {}) {
    ensureApp();
    QProcess p;
    if (!workingDir.empty()) p.setWorkingDirectory(QString::fromStdString(workingDir));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!ports.empty()) env.insert("QL480_PORTS", QString::fromStdString(ports));
    p.setProcessEnvironment(env);
    // The transfer commands take the serial board whatever kind the build makes the default,
    // unless the test names a kind.
    std::vector<std::string> all = args;
    const bool kindNamed = std::find_if(all.begin(), all.end(), [](const std::string& a) {
                               return a == "--kind" || a == "--link";
                           }) != all.end();
    if (!all.empty() && !kindNamed && (all[0] == "read" || all[0] == "write" || all[0] == "verify" || all[0] == "firmware"))
        all.insert(all.end(), {"--link", "usb"});
    p.start(QL480_BINARY_DIR "/src/cli/ql480", qargs(all));
    p.waitForStarted(5000);
    p.closeWriteChannel();
    CliResult r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        r.err = "timed out";
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

}  // namespace ql480::test
