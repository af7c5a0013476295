#include "cli/cli_lpt.h"


#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "cli/cli_file_support.h"
#include "cli/cli_series.h"
#include "cli/cli_terminal.h"
#include "core/editor/binding.h"
#include "core/link/lpt_link.h"
#include "core/link/parallel_board.h"
#include "platform/clock_system.h"
#include "platform/ppdev_port.h"

namespace ql480::cli {

namespace {

struct Options {
    std::string file;
    std::string parport;
    std::string log;
    int count = 1;
    bool auto1 = false;
    bool auto2 = false;
};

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
        const bool hasValue = i + 1 < args.size();
        if (a == "--link" && hasValue && (args[i + 1] == "lpt" || args[i + 1] == "LPT")) {
            ++i;
        } else if ((a == "--parport" || a == "--port") && hasValue) {
            o.parport = args[++i];
        } else if (series && a == "--log" && hasValue) {
            o.log = args[++i];
        } else if (series && a == "--count" && hasValue) {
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
    if (rest.size() != (wantFile ? 1u : 0u)) return std::nullopt;
    if (wantFile) o.file = rest[0];
    return o;
}

// Everything one command needs: the claimed port, time, the operator, the state.
struct Session {
    PpdevPort port;
    platform::SystemClock clock;
    LptTimer timer{clock};
    TerminalOperator op;
    ProgramState state = startupConfiguration();

    // Opens and claims the port; prints why not.
    bool open(const Options& o) {
        if (port.open(o.parport)) return true;
        std::cerr << "ql480: " << port.error() << "\n";
        return false;
    }
    // FILE into the state; the entries mirror the image, as after opening it in the window.
    bool load(const std::string& path) {
        if (!loadTableFile(state, path, false)) return false;
        init_ctl(state);
        return true;
    }
};

}  // namespace

int runLptRead(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = arguments;
    const bool force = takeForce(args);
    const auto o = parse(args, true, false);
    if (!o) return usage("read --link lpt FILE [--force] [--parport DEVICE]");
    if (!readTargetFree(o->file, force)) return 1;
    Session s;
    if (!s.open(*o)) return 1;
    const bool read = lptReadImage(s.state, s.port, s.timer, s.op);
    s.op.finishRead(read);
    if (!read) return 1;
    s.port.close();
    return saveReadImage(s.state, o->file);
}

int runLptWrite(const std::vector<std::string>& args) {
    const auto o = parse(args, true, true);
    if (!o) return usage("write --link lpt FILE [--count N] [--auto1] [--auto2] [--log FILE] [--parport DEVICE]");
    Session s;
    if (!s.load(o->file)) return 1;
    if (!s.open(*o)) return 1;
    SeriesJob job{o->file, o->log, o->parport.empty() ? std::string("LPT") : o->parport, o->count, o->auto1, o->auto2};
    return writeSeries(job, s.state, s.op, [&](Operator& op) -> std::unique_ptr<ProgrammerBoard> {
        return std::make_unique<ParallelBoard>(s.port, s.timer, op, job.portLabel);
    });
}

int runLptVerify(const std::vector<std::string>& args) {
    const auto o = parse(args, true, false);
    if (!o) return usage("verify --link lpt FILE [--parport DEVICE]");
    Session s;
    if (!s.load(o->file)) return 1;
    if (!s.open(*o)) return 1;
    return lptVerifyAsWritten(s.state, s.port, s.timer, s.op) ? 0 : 1;
}

int runLptFirmware(const std::vector<std::string>& args) {
    const auto o = parse(args, false, false);
    if (!o) return usage("firmware --link lpt [--parport DEVICE]");
    Session s;
    if (!s.open(*o)) return 1;
    return lptReadFirmware(s.state, s.port, s.timer, s.op) ? 0 : 1;
}

}  // namespace ql480::cli
