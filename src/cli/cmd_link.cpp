// Transfer commands over the programmer board of the kind chosen with --kind (serial or
// parallel; --link usb|lpt names them too): ports, read, write, verify, firmware.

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
#include "cli/cli_link_support.h"
#include "cli/cli_series.h"
#include "cli/commands.h"
#include "core/image/address_map.h"
#include "core/link/detection.h"
#include "core/link/board_factory.h"
#include "core/link/serial_trace.h"
#include "platform/clock_system.h"
#include "platform/ppdev_port.h"
#include "platform/ports_list.h"
#include "platform/serial_qt.h"

namespace ql480::cli {

// QSerialPort wants an application object for its notifiers.
void ensureQtApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "ql480";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The path of the only programmer adapter present; with none or several, a message and nullopt.
std::optional<std::string> onlyAdapterPath() {
    ensureQtApplication();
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

// PORT as a COM number ("5", "COM5") or a device path; nullopt (with a message) when unknown.
std::optional<int> portNumberFor(const std::string& text) {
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

namespace {

struct Options {
    BoardKind kind = BoardKind::Serial;
    std::string file;
    std::string port;  // serial: a device path or COM number; parallel: a /dev/parportN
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

// The board kind the arguments choose with --kind (or --link); without one, the site's
// BoardKind setting, else the build's default. nullopt, with the message, for a name that is no kind or two options naming two kinds.
std::optional<BoardKind> kindChosen(const std::vector<std::string>& args) {
    std::optional<BoardKind> chosen;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--kind" && args[i] != "--link") continue;
        const auto kind = boardKindNamed(args[i + 1]);
        if (!kind) {
            std::cerr << "ql480: " << args[i] << " wants serial or parallel (usb or lpt)\n";
            return std::nullopt;
        }
        if (chosen && *chosen != *kind) {
            std::cerr << "ql480: two board kinds are named; choose one\n";
            return std::nullopt;
        }
        chosen = kind;
    }
    if (chosen) return chosen;
    return boardKindOrDefault(cliSiteSettings().boardKind).value_or(defaultBoardKind());
}

// One transfer command's link, of whichever kind: opened once the table file is loaded, and
// naming its port for the production log.
class TransferSession : public CommandLink {
public:
    // Takes the port for the command; false (with the message) when it cannot be had.
    virtual bool open() { return true; }
    virtual std::string portLabel() const = 0;
};

// The serial link of one command: the port (traced when asked) and the clock; the port number
// and the read pause live in the session's state, as the window keeps them.
class SerialSession : public TransferSession {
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
        return makeProgrammerBoard(BoardKind::Serial, c, boardOp);
    }
    std::string portLabel() const override { return name_; }

    platform::QtSerialPort qtPort;
    platform::SystemClock clock;
    std::ofstream traceOut;
    std::unique_ptr<TracingSerialPort> tracing;

private:
    std::string name_;
};

// The serial session: the trace and the port checked before the pager is touched; nullptr
// when the exit status is already decided.
std::unique_ptr<TransferSession> startSerial(const Options& o, int& status) {
    ensureQtApplication();
    // A trace that is a FIFO or the table file itself is refused before the pager is touched.
    if (!o.trace.empty()) {
        if (const std::string problem = sideFileProblem(o.trace, o.file); !problem.empty()) {
            std::cerr << "ql480: the trace " << o.trace << " " << problem << "; no pager was read or written\n";
            status = 1;
            return nullptr;
        }
    }
    const auto port = portNumberFor(o.port);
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

// Without --port the only programmer adapter plugged in is taken, as the window finds its board.
bool findSerialPort(Options& o) {
    if (!o.port.empty()) return true;
    auto sole = onlyAdapterPath();
    if (!sole) return false;
    o.port = *sole;
    return true;
}

// The claimed parallel port of one command and the bit timing over it.
class ParallelSession : public TransferSession {
public:
    explicit ParallelSession(const Options& o) : device_(o.port), name_(o.port.empty() ? std::string("LPT") : o.port) {}

    bool open() override {
        if (port_.open(device_)) return true;
        std::cerr << "ql480: " << port_.error() << "\n";
        return false;
    }
    std::unique_ptr<ProgrammerBoard> makeBoard(Operator& boardOp) override {
        BoardConnection c;
        c.portName = name_;
        c.parallelPort = &port_;
        c.timer = &timer_;
        return makeProgrammerBoard(BoardKind::Parallel, c, boardOp);
    }
    void releasePort() override { port_.close(); }
    std::string portLabel() const override { return name_; }

private:
    std::string device_;
    std::string name_;
    PpdevPort port_;
    platform::SystemClock clock_;
    LptTimer timer_{clock_};
};

std::unique_ptr<TransferSession> startParallel(const Options& o, int&) { return std::make_unique<ParallelSession>(o); }

// Without --port (or --parport) the ports at the three standard addresses are tried.
bool anyParallelPort(Options&) { return true; }

// What the transfer commands take and do for one board kind, beside what every kind shares
// (--kind, the file, and a series' --count, --auto1, --auto2 and --log).
struct KindCommands {
    BoardKind kind;
    std::vector<std::string_view> portOptions;  // the options naming the port
    bool traced;                                // takes --trace FILE and --read-pause MS
    const char* readUsage;
    const char* writeUsage;
    const char* verifyUsage;
    const char* firmwareUsage;
    bool (*findPort)(Options&);  // after parsing: the port when none was named; false (with the message) when none
    std::unique_ptr<TransferSession> (*start)(const Options&, int& status);
};

const KindCommands kKindCommands[] = {
    {BoardKind::Serial, {"--port"}, true, "read [--port PORT] FILE [--force] [--trace FILE] [--read-pause MS]",
     "write [--port PORT] FILE [--count N] [--auto1] [--auto2] [--log FILE] [--trace FILE] [--read-pause MS]",
     "verify [--port PORT] FILE [--trace FILE] [--read-pause MS]", "firmware [--port PORT] [--trace FILE] [--read-pause MS]",
     findSerialPort, startSerial},
    {BoardKind::Parallel, {"--parport", "--port"}, false, "read --link lpt FILE [--force] [--parport DEVICE]",
     "write --link lpt FILE [--count N] [--auto1] [--auto2] [--log FILE] [--parport DEVICE]",
     "verify --link lpt FILE [--parport DEVICE]", "firmware --link lpt [--parport DEVICE]", anyParallelPort,
     startParallel},
};

const KindCommands& commandsFor(BoardKind kind) {
    for (const KindCommands& k : kKindCommands)
        if (k.kind == kind) return k;
    return kKindCommands[0];
}

bool takesValue(const std::string& a, const KindCommands& kind, bool series) {
    return a == "--kind" || a == "--link" ||
           std::find(kind.portOptions.begin(), kind.portOptions.end(), a) != kind.portOptions.end() ||
           (kind.traced && (a == "--trace" || a == "--read-pause")) || (series && (a == "--log" || a == "--count"));
}

std::optional<Options> parse(const std::vector<std::string>& args, const KindCommands& kind, bool wantFile,
                             bool series) {
    Options o;
    o.kind = kind.kind;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option's value never starts with "--": "--port --trace t" lacks the port.
        const bool hasValue = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;
        const bool valued = takesValue(a, kind, series);
        if (!hasValue && valued) {
            std::cerr << "ql480: " << a << " wants a value\n";
            return std::nullopt;
        }
        if (a == "--kind" || a == "--link") ++i;  // read by kindChosen
        else if (std::find(kind.portOptions.begin(), kind.portOptions.end(), a) != kind.portOptions.end())
            o.port = args[++i];
        else if (kind.traced && a == "--trace") o.trace = args[++i];
        else if (kind.traced && a == "--read-pause") {
            const auto ms = parseAddressNumber(args[++i]);
            if (!ms || *ms > 10000) {
                std::cerr << "ql480: --read-pause wants milliseconds 0..10000\n";
                return std::nullopt;
            }
            o.readPauseMs = static_cast<int>(*ms);
        }
        else if (series && a == "--log") o.log = args[++i];
        else if (series && a == "--count") {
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
    if (!kind.findPort(o)) return std::nullopt;
    return o;
}

// The four transfer commands, whatever the board kind.
enum class Transfer { Read, Write, Verify, Firmware };

int runTransfer(Transfer command, const std::vector<std::string>& arguments) {
    const auto kind = kindChosen(arguments);
    if (!kind) return 2;
    const KindCommands& k = commandsFor(*kind);
    std::vector<std::string> args = arguments;
    const bool force = command == Transfer::Read && takeForce(args);
    const bool wantFile = command != Transfer::Firmware;
    const char* usageLine = command == Transfer::Read    ? k.readUsage
                            : command == Transfer::Write ? k.writeUsage
                            : command == Transfer::Verify ? k.verifyUsage
                                                         : k.firmwareUsage;
    const auto o = parse(args, k, wantFile, command == Transfer::Write);
    if (!o) return usage(usageLine);
    if (command == Transfer::Read && !readTargetFree(o->file, force)) return 1;
    int status = 0;
    auto s = k.start(*o, status);
    if (!s) return status;
    if ((command == Transfer::Write || command == Transfer::Verify) && !loadForTransfer(*s, o->file)) return 1;
    if (!s->open()) return 1;
    switch (command) {
    case Transfer::Read: return readPagerInto(*s, o->file);
    case Transfer::Write: return writeSeries(SeriesJob{o->file, o->log, s->portLabel(), o->count, o->auto1, o->auto2}, *s);
    case Transfer::Verify: return verifyPagerAgainst(*s);
    case Transfer::Firmware: return showFirmware(*s);
    }
    return 1;
}

int runRead(const std::vector<std::string>& args) { return runTransfer(Transfer::Read, args); }
int runWrite(const std::vector<std::string>& args) { return runTransfer(Transfer::Write, args); }
int runVerify(const std::vector<std::string>& args) { return runTransfer(Transfer::Verify, args); }
int runFirmware(const std::vector<std::string>& args) { return runTransfer(Transfer::Firmware, args); }

int runPorts(const std::vector<std::string>& args) {
    if (!args.empty()) return usage("ports");
    ensureQtApplication();
    platform::PortList& ports = platform::portList();
    const auto present = ports.present();
    if (present.empty()) {
        std::cout << "no serial ports\n";
        return 0;
    }
    platform::QtSerialPort port([](int n) { return platform::portList().pathFor(n); });
    platform::SystemClock clock;
    SilentOperator quiet;
    ProgramState state(cliPagerModel());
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
         "        read, write, verify and firmware also take --trace FILE and --read-pause MS, and\n"
         "        --kind serial|parallel (--link usb|lpt): the parallel-port board, with --parport DEVICE.",
         runFirmware},
    };
}

}  // namespace ql480::cli
