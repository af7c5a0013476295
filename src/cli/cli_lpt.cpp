/*
 * Implements the read, write, verify and firmware commands over the parallel-port programmer
 * board. Each entry point parses its arguments into Options and builds a ParallelSession that
 * names the port. It then opens and claims the port and hands the session to the shared routines
 * (readPagerInto, writeSeries, verifyPagerAgainst, showFirmware). The session owns the port, a
 * system clock and the LptTimer built on that clock, and the board factory gets raw pointers to
 * the port and the timer. Write and verify load the table file before claiming the port, and read
 * checks its target first, so a refused file never reaches the hardware.
 */
#include "cli/cli_lpt.h"

#include <iostream>
#include <optional>

#include "cli/cli_file_support.h"
#include "cli/cli_series.h"
#include "core/link/board_factory.h"
#include "platform/clock_system.h"
#include "platform/ppdev_port.h"

namespace ql480::cli {

namespace {

// The parsed arguments; an empty parport means no device was named, and log, count, auto1 and
// auto2 change from their defaults only when parse runs for a series.
struct Options {
    std::string file;
    std::string parport;
    std::string log;
    int count = 1;
    bool auto1 = false;
    bool auto2 = false;
};

// Prints the command's usage line and returns 2, the usage exit status.
int usage(const char* line) {
    std::cerr << "usage: ql480 " << line << "\n";
    return 2;
}

// Parses the arguments; prints the problem and returns nullopt on a usage error.
std::optional<Options> parse(const std::vector<std::string>& args, bool wantFile, bool series) {
    Options o;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // hasValue guards every option that takes the next argument; such an option given last
        // without its value reaches the '-' branch and is reported as unknown.
        const bool hasValue = i + 1 < args.size();
        // "--link lpt" is skipped with its value, so callers may leave it in; any other --link
        // value is not consumed and "--link" itself is reported as unknown.
        if (a == "--link" && hasValue && (args[i + 1] == "lpt" || args[i + 1] == "LPT")) {
            ++i;
        } else if ((a == "--parport" || a == "--port") && hasValue) {
            o.parport = args[++i];
        } else if (series && a == "--log" && hasValue) {
            o.log = args[++i];
        } else if (series && a == "--count" && hasValue) {
            // The count goes through the address parser, so "0x10" means 16; anything outside 1 to
            // 100000 is refused before the cast to int.
            const auto n = parseAddressNumber(args[++i]);
            if (!n || *n < 1 || *n > 100000) {
                std::cerr << "ql480: --count wants a number of pagers from 1\n";
                return std::nullopt;
            }
            o.count = static_cast<int>(*n);
        } else if (series && a == "--auto1") {
            o.auto1 = true;
        } else if (series && a == "--auto2") {
            o.auto2 = true;
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "ql480: unknown option '" << a << "'\n";
            return std::nullopt;
        } else {
            rest.push_back(a);
        }
    }
    // Exactly one positional FILE when wantFile, none otherwise; a wrong count returns nullopt
    // without a message, so the caller's usage line is the only output.
    if (rest.size() != (wantFile ? 1u : 0u)) return std::nullopt;
    if (wantFile) o.file = rest[0];
    return o;
}

// The claimed parallel port of one command and the bit timing over it.
class ParallelSession : public LinkSession {
public:
    // name_ is the label the board and the production log see: the device path when one was given,
    // else "LPT".
    explicit ParallelSession(const Options& o) : name_(o.parport.empty() ? std::string("LPT") : o.parport) {}

    // Opens and claims the port; prints why not.
    bool open(const Options& o) {
        if (port_.open(o.parport)) return true;
        std::cerr << "ql480: " << port_.error() << "\n";
        return false;
    }
    // Each call builds a new board over the same port and timer through raw pointers, so a board
    // must not outlive this session.
    std::unique_ptr<ProgrammerBoard> makeBoard(Operator& boardOp) override {
        BoardConnection c;
        c.portName = name_;
        c.parallelPort = &port_;
        c.timer = &timer_;
        return makeProgrammerBoard(LinkKind::Parallel, c, boardOp);
    }
    // readPagerInto calls this after a successful read, so the port is closed before the file is
    // saved.
    void releasePort() override { port_.close(); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    PpdevPort port_;
    // Declared before timer_, so it is constructed first; timer_ is built from it.
    platform::SystemClock clock_;
    LptTimer timer_{clock_};
};

}  // namespace

// --force is taken out before parsing, which would otherwise report it as unknown; the target is
// checked before the port is opened, so an existing file without --force fails without touching
// the board.
int runLptRead(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = arguments;
    const bool force = takeForce(args);
    const auto o = parse(args, true, false);
    if (!o) return usage("read --link lpt FILE [--force] [--parport DEVICE]");
    if (!readTargetFree(o->file, force)) return 1;
    ParallelSession s(*o);
    if (!s.open(*o)) return 1;
    return readPagerInto(s, o->file);
}

// Only write parses with series=true, so --count, --auto1, --auto2 and --log are accepted here
// alone; the session's name becomes the series' port label.
int runLptWrite(const std::vector<std::string>& args) {
    const auto o = parse(args, true, true);
    if (!o) return usage("write --link lpt FILE [--count N] [--auto1] [--auto2] [--log FILE] [--parport DEVICE]");
    ParallelSession s(*o);
    if (!loadForTransfer(s, o->file)) return 1;
    if (!s.open(*o)) return 1;
    const SeriesJob job{o->file, o->log, s.name(), o->count, o->auto1, o->auto2};
    return writeSeries(job, s);
}

int runLptVerify(const std::vector<std::string>& args) {
    const auto o = parse(args, true, false);
    if (!o) return usage("verify --link lpt FILE [--parport DEVICE]");
    ParallelSession s(*o);
    if (!loadForTransfer(s, o->file)) return 1;
    if (!s.open(*o)) return 1;
    return verifyPagerAgainst(s);
}

// No FILE is wanted, so the session keeps the start-up state it was built with.
int runLptFirmware(const std::vector<std::string>& args) {
    const auto o = parse(args, false, false);
    if (!o) return usage("firmware --link lpt [--parport DEVICE]");
    ParallelSession s(*o);
    if (!s.open(*o)) return 1;
    return showFirmware(s);
}

}  // namespace ql480::cli
