// Transfer commands over the USB-serial programmer board: ports, read, write, verify, firmware.

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/cli_file_support.h"
#include "cli/cli_terminal.h"
#include "cli/cli_lpt.h"
#include "cli/cli_link_support.h"
#include "cli/cli_series.h"
#include "cli/commands.h"
#include "core/image/address_map.h"
#include "core/link/detection.h"
#include "core/link/board_factory.h"
#include "core/link/serial_trace.h"
#include "platform/clock_system.h"
#include "platform/ports_list.h"
#include "platform/serial_qt.h"

namespace ql480::cli {

namespace {

// QSerialPort wants an application object for its notifiers.
void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "ql480";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

struct Options {
    std::string file;
    std::string port;
    std::string trace;
    std::string log;
    int readPauseMs = kDefaultReadPauseMs;
    int count = 1;
    bool auto1 = false, auto2 = false;
};

int usage(const std::string& line) {
    std::cerr << "usage: ql480 " << line << "\n";
    return 2;
}

// The path of the only programmer adapter present; with none or several, a message and nullopt.
std::optional<std::string> soleAdapter() {
    ensureApplication();
    std::vector<platform::PresentPort> adapters;
    for (const auto& p : platform::portList().present())
        if (p.description == kAdapterDescription) adapters.push_back(p);
    if (adapters.size() == 1) {
        std::cerr << "ql480: using the programmer adapter " << adapters[0].path << " (COM" << adapters[0].number
                  << ")\n";
        return adapters[0].path;
    }
    if (adapters.empty())
        std::cerr << "ql480: no programmer adapter is plugged in; give --port PORT (a device path or a COM "
                     "number; see `ql480 ports`)\n";
    else
        std::cerr << "ql480: " << adapters.size()
                  << " programmer adapters are plugged in; choose one with --port PORT (see `ql480 ports`)\n";
    return std::nullopt;
}

bool takesValue(const std::string& a, bool series) {
    return a == "--port" || a == "--trace" || a == "--link" || a == "--read-pause" ||
           (series && (a == "--log" || a == "--count"));
}

std::optional<Options> parse(const std::vector<std::string>& args, bool wantFile, bool series) {
    Options o;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option's value never starts with "--": "--port --trace t" lacks the port.
        const bool hasValue = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;
        if (!hasValue && takesValue(a, series)) {
            std::cerr << "ql480: " << a << " wants a value\n";
            return std::nullopt;
        }
        if (a == "--port" && hasValue) o.port = args[++i];
        else if (a == "--trace" && hasValue) o.trace = args[++i];
        else if (a == "--link" && hasValue && args[i + 1] == "usb") ++i;
        else if (a == "--read-pause" && hasValue) {
            const auto ms = parseAddressNumber(args[++i]);
            if (!ms || *ms > 10000) {
                std::cerr << "ql480: --read-pause wants milliseconds 0..10000\n";
                return std::nullopt;
            }
            o.readPauseMs = static_cast<int>(*ms);
        }
        else if (series && a == "--log" && hasValue) o.log = args[++i];
        else if (series && a == "--count" && hasValue) {
            const auto n = parseAddressNumber(args[++i]);
            if (!n || *n < 1 || *n > 100000) {
                std::cerr << "ql480: --count wants a number of pagers from 1\n";
                return std::nullopt;
            }
            o.count = static_cast<int>(*n);
        } else if (series && a == "--auto1") o.auto1 = true;
        else if (series && a == "--auto2") o.auto2 = true;
        else if (!a.empty() && a[0] == '-') {
            std::cerr << "ql480: unknown option '" << a << "'\n";
            return std::nullopt;
        } else positional.push_back(a);
    }
    if (positional.size() != (wantFile ? 1u : 0u)) return std::nullopt;
    if (wantFile) o.file = positional[0];
    // Without --port the only programmer adapter plugged in is taken, as the window finds its board.
    if (o.port.empty()) {
        auto sole = soleAdapter();
        if (!sole) return std::nullopt;
        o.port = *sole;
    }
    return o;
}

// The link the command names with --link; the build's own kind without one.
LinkKind linkKindOf(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--link") return linkKindNamed(args[i + 1]).value_or(LinkKind::Serial);
    return kBuildLinkKind;
}

bool wantsLpt(const std::vector<std::string>& args) { return linkKindOf(args) == LinkKind::Parallel; }

// PORT as a COM number ("5", "COM5") or a device path; nullopt (with a message) when unknown.
std::optional<int> resolvePort(const std::string& text) {
    platform::PortList& ports = platform::portList();
    ports.present();  // numbers the present ports first, so the numbers are those `ports` shows
    std::string digits = text;
    if (digits.rfind("COM", 0) == 0 || digits.rfind("com", 0) == 0) digits = digits.substr(3);
    if (!digits.empty() && digits.size() <= 5 && std::all_of(digits.begin(), digits.end(), ::isdigit)) {
        const int n = std::stoi(digits);
        if (!ports.pathFor(n)) {
            std::cerr << "ql480: there is no serial port COM" << n << " (see `ql480 ports`)\n";
            return std::nullopt;
        }
        return n;
    }
    // A relative path from here is made absolute; a bare name is a device under /dev.
    const std::string path = platform::devicePath(text);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        std::cerr << "ql480: " << text << ": no such device\n";
        return std::nullopt;
    }
    return ports.numberFor(path);
}

// The serial link of one command: the port (traced when asked) and the clock; the port number
// and the read pause live in the session's state, as the window keeps them.
class SerialSession : public LinkSession {
public:
    explicit SerialSession(const Options& o)
        : qtPort([](int n) { return platform::portList().pathFor(n); }), name_(o.port) {
        if (!o.trace.empty()) {
            traceOut.open(o.trace, std::ios::app);
            if (!traceOut) throw std::runtime_error("cannot write the trace file " + o.trace);
            tracing = std::make_unique<TracingSerialPort>(qtPort, clock, traceOut);
        }
    }

    std::unique_ptr<ProgrammerBoard> makeBoard(Operator& boardOp) override {
        const UsbLink link{tracing ? static_cast<SerialPort&>(*tracing) : qtPort, clock, boardOp, state,
                           [] { return platform::portList().serialPortCount(); }, nullptr};
        BoardConnection c;
        c.portName = name_;
        c.serial = &link;
        c.serialNumber = state.link.programmerPort;
        return makeProgrammerBoard(LinkKind::Serial, c, boardOp);
    }

    platform::QtSerialPort qtPort;
    platform::SystemClock clock;
    std::ofstream traceOut;
    std::unique_ptr<TracingSerialPort> tracing;

private:
    std::string name_;
};

// Common start of the transfer commands; nullptr when the exit status is already decided.
std::unique_ptr<SerialSession> start(const Options& o, int& status) {
    ensureApplication();
    // A trace that is a FIFO or the table file itself is refused before the pager is touched.
    if (!o.trace.empty()) {
        if (const std::string problem = sideFileProblem(o.trace, o.file); !problem.empty()) {
            std::cerr << "ql480: the trace " << o.trace << " " << problem << "; no pager was read or written\n";
            status = 1;
            return nullptr;
        }
    }
    const auto port = resolvePort(o.port);
    if (!port) {
        status = 1;
        return nullptr;
    }
    try {
        auto s = std::make_unique<SerialSession>(o);
        s->state.link.programmerPort = *port;
        s->state.settings.readRequestPauseMs = o.readPauseMs;
        return s;
    } catch (const std::exception& e) {
        std::cerr << "ql480: " << e.what() << "\n";
        status = 1;
        return nullptr;
    }
}

int runRead(const std::vector<std::string>& arguments) {
    if (wantsLpt(arguments)) return runLptRead(arguments);
    std::vector<std::string> args = arguments;
    const bool force = takeForce(args);
    const auto o = parse(args, true, false);
    if (!o) return usage("read [--port PORT] FILE [--force] [--trace FILE] [--read-pause MS]");
    if (!readTargetFree(o->file, force)) return 1;
    int status = 0;
    auto s = start(*o, status);
    if (!s) return status;
    return readPagerInto(*s, o->file);
}

int runWrite(const std::vector<std::string>& args) {
    if (wantsLpt(args)) return runLptWrite(args);
    const auto o = parse(args, true, true);
    if (!o) return usage("write [--port PORT] FILE [--count N] [--auto1] [--auto2] [--log FILE] [--trace FILE] [--read-pause MS]");
    int status = 0;
    auto s = start(*o, status);
    if (!s) return status;
    if (!loadForTransfer(*s, o->file)) return 1;
    const SeriesJob job{o->file, o->log, o->port, o->count, o->auto1, o->auto2};
    return writeSeries(job, *s);
}

int runVerify(const std::vector<std::string>& args) {
    if (wantsLpt(args)) return runLptVerify(args);
    const auto o = parse(args, true, false);
    if (!o) return usage("verify [--port PORT] FILE [--trace FILE] [--read-pause MS]");
    int status = 0;
    auto s = start(*o, status);
    if (!s) return status;
    if (!loadForTransfer(*s, o->file)) return 1;
    return verifyPagerAgainst(*s);
}

int runFirmware(const std::vector<std::string>& args) {
    if (wantsLpt(args)) return runLptFirmware(args);
    const auto o = parse(args, false, false);
    if (!o) return usage("firmware [--port PORT] [--trace FILE] [--read-pause MS]");
    int status = 0;
    auto s = start(*o, status);
    if (!s) return status;
    return showFirmware(*s);
}

int runPorts(const std::vector<std::string>& args) {
    if (!args.empty()) return usage("ports");
    ensureApplication();
    platform::PortList& ports = platform::portList();
    const auto present = ports.present();
    if (present.empty()) {
        std::cout << "no serial ports\n";
        return 0;
    }
    platform::QtSerialPort port([](int n) { return platform::portList().pathFor(n); });
    platform::SystemClock clock;
    SilentOperator quiet;
    ProgramState state;
    UsbLink link{port, clock, quiet, state, nullptr, nullptr};
    for (const auto& p : present) {
        std::string answer = "-";
        const bool adapter = p.description == kAdapterDescription;
        if (adapter) {
            if (probePort(link, p.number)) {
                answer = "board answers";
            } else if (port.open(p.number) != 0) {
                answer = "cannot open: " + port.lastOpenError();
            } else {
                port.close();
                answer = "no answer";
            }
        }
        std::cout << "COM" << p.number << "\t" << p.path << "\t" << p.friendlyName << "\t" << answer << "\n";
    }
    return 0;
}

}  // namespace

void ensureQtApplication() { ensureApplication(); }
std::optional<std::string> onlyAdapterPath() { return soleAdapter(); }
std::optional<int> portNumberFor(const std::string& text) { return resolvePort(text); }

std::vector<Command> linkCommands() {
    return {
        {"ports", "ports                                present adapters, their COM numbers and whether the board answers", runPorts},
        {"read", "read [--port PORT] FILE [--force]    read a pager into FILE (--force replaces an existing one)", runRead},
        {"write",
         "write [--port PORT] FILE [--count N] [--auto1] [--auto2] [--log CSV]\n"
         "                                             write and verify (a series of N pagers)",
         runWrite},
        {"verify", "verify [--port PORT] FILE            compare a pager with FILE", runVerify},
        {"firmware",
         "firmware [--port PORT]               the pager's firmware version\n"
         "        PORT is a device path or a COM number; without --port the only adapter plugged in is used.\n"
         "        read, write, verify and firmware also take --trace FILE and --read-pause MS.",
         runFirmware},
    };
}

}  // namespace ql480::cli
