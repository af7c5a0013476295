// Transfer commands over the programmer board of the kind chosen with --kind (or --link): read,
// write, verify and firmware take that kind's options and open its connection through its row
// of the board kinds; `ports` lists the serial adapters.

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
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
#include "platform/boards/board_kinds.h"
#include "platform/boards/serial_kind.h"
#include "platform/clock_system.h"
#include "platform/ports_list.h"
#include "platform/serial_qt.h"

namespace ql480::cli {

// QSerialPort wants an application object for its notifiers.
void ensureQtApplication() {
    // An existing application is reused. Otherwise a static one is built on the first call and
    // lives to program exit. argc and argv are static because QCoreApplication keeps references to
    // them.
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "ql480";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The Qt application must exist before the platform looks for adapters; its messages go to stderr.
std::optional<std::string> onlyAdapterPath() {
    ensureQtApplication();
    return platform::onlyAdapterPath(std::cerr);
}

// Reasons for rejecting a port name are written to stderr.
std::optional<int> portNumberFor(const std::string& text) { return platform::portNumberFor(text, std::cerr); }

namespace {

// log, count, auto1 and auto2 are filled only when parse is called for a series, that is the write
// command.
struct Options {
    std::string file;
    KindValues values;  // the kind's own options (its port among them)
    std::string log;
    int count = 1;
    bool auto1 = false, auto2 = false;
};

// Prints the chosen kind's own usage line and returns the usage exit status 2.
int usage(std::string_view line) {
    std::cerr << "usage: ql480 " << line << "\n";
    return 2;
}

// One text of every kind's row (its name, --link name or help note), in menu order, joined by
// `separator`; rows with an empty text are left out.
std::string joinedKindTexts(std::string_view BoardKindRow::*text, std::string_view separator) {
    std::string joined;
    for (const BoardKindRow& row : boardKinds()) {
        // Skipping empty texts keeps the joined text free of doubled separators.
        if ((row.*text).empty()) continue;
        if (!joined.empty()) joined += separator;
        joined += row.*text;
    }
    return joined;
}

// "serial or parallel (usb or lpt)": the kinds' names and their --link names.
std::string kindNames() {
    return joinedKindTexts(&BoardKindRow::name, " or ") + " (" + joinedKindTexts(&BoardKindRow::linkName, " or ") + ")";
}

// The board kind the arguments choose with --kind (or --link); without one, the site's
// BoardKind setting, else the build's default. nullopt, with the message, for a name that is no kind or two options naming two kinds.
std::optional<BoardKind> kindChosen(const std::vector<std::string>& args) {
    // Arguments are scanned in pairs, so a trailing "--kind" with no value is ignored here; parse
    // then reports that it wants a value. Naming the same kind twice is accepted.
    std::optional<BoardKind> chosen;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--kind" && args[i] != "--link") continue;
        const auto kind = boardKindNamed(args[i + 1]);
        if (!kind) {
            std::cerr << "ql480: " << args[i] << " wants " << kindNames() << "\n";
            return std::nullopt;
        }
        if (chosen && *chosen != *kind) {
            std::cerr << "ql480: two board kinds are named; choose one\n";
            return std::nullopt;
        }
        chosen = kind;
    }
    if (chosen) return chosen;
    // The site setting is used only when it names a valid kind; otherwise the build default
    // applies.
    return boardKindOrDefault(cliSiteSettings().boardKind).value_or(defaultBoardKind());
}

// One transfer command's link over the connection its kind's row opened.
class TransferSession : public CommandLink {
public:
    // Both overrides go through connection, so it must be set before the session is used.
    // runTransfer sets it right after creating the session.
    std::unique_ptr<ProgrammerBoard> makeBoard(Operator& boardOp) override { return connection->makeBoard(boardOp); }
    void releasePort() override { connection->release(); }

    std::unique_ptr<BoardConnection> connection;
};

// Linear search of the kind's options by their command-line name; nullptr means the kind has no
// such option.
const KindOption* kindOption(const BoardKindRow& kind, std::string_view name) {
    for (const KindOption& option : kind.options)
        if (option.name == name) return &option;
    return nullptr;
}

// "--log" and "--count" take values only for a series. For other commands they fall through to
// "unknown option".
bool takesValue(const std::string& a, const BoardKindRow& kind, bool series) {
    return a == "--kind" || a == "--link" || kindOption(kind, a) || (series && (a == "--log" || a == "--count"));
}

std::optional<Options> parse(const std::vector<std::string>& args, const BoardKindRow& kind, bool wantFile,
                             bool series) {
    Options o;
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
        // The value after --kind or --link is skipped here because kindChosen has already read it.
        if (a == "--kind" || a == "--link") ++i;  // read by kindChosen
        else if (const KindOption* option = kindOption(kind, a)) {
            std::string value = args[++i];
            // A positive maxNumber marks a numeric option. Its value is range-checked and stored
            // as plain decimal text.
            if (option->maxNumber > 0) {
                const auto n = parseAddressNumber(value);
                if (!n || *n > option->maxNumber) {
                    std::cerr << "ql480: " << option->refusal << "\n";
                    return std::nullopt;
                }
                value = std::to_string(*n);
            }
            // Values are stored under the option's key, not its command-line name, for the kind's
            // connection to look up.
            o.values[std::string(option->key)] = value;
        }
        else if (series && a == "--log") o.log = args[++i];
        else if (series && a == "--count") {
            const auto n = parseAddressNumber(args[++i]);
            // A series writes from 1 to 100000 pagers.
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
    // A wrong number of positional arguments gives nullopt without a message; the caller prints
    // the usage line.
    if (positional.size() != (wantFile ? 1u : 0u)) return std::nullopt;
    if (wantFile) o.file = positional[0];
    // The kind checks its option set as a whole, may complete it, and writes its own refusals to
    // stderr.
    if (!kind.completeOptions(o.values, std::cerr)) return std::nullopt;
    return o;
}

// The four transfer commands, whatever the board kind.
enum class Transfer { Read, Write, Verify, Firmware };

// The kind is chosen first because its row decides which options exist. The order is: parse the
// arguments, check a read's target, open the connection, load the file for write or verify, open
// the port, then transfer.
int runTransfer(Transfer command, const std::vector<std::string>& arguments) {
    const auto chosen = kindChosen(arguments);
    // kindChosen has already printed the reason, so only the usage status is returned.
    if (!chosen) return 2;
    const BoardKindRow& k = boardKindRow(*chosen);
    ensureQtApplication();
    std::vector<std::string> args = arguments;
    // args is a copy of the arguments, so takeForce can edit it before parse sees it.
    const bool force = command == Transfer::Read && takeForce(args);
    const bool wantFile = command != Transfer::Firmware;
    const std::string_view usageLine = command == Transfer::Read    ? k.usage.read
                                       : command == Transfer::Write ? k.usage.write
                                       : command == Transfer::Verify ? k.usage.verify
                                                                    : k.usage.firmware;
    const auto o = parse(args, k, wantFile, command == Transfer::Write);
    if (!o) return usage(usageLine);
    // A read checks its output file before any connection is made, so an existing file without
    // --force stops it early.
    if (command == Transfer::Read && !readTargetFree(o->file, force)) return 1;
    auto s = std::make_unique<TransferSession>();
    s->connection = k.openForCommand(CommandLinkRequest{o->values, o->file, s->state, std::cerr, sideFileProblem});
    if (!s->connection) return 1;
    // The file is loaded before the port is opened, so a bad file fails without touching the
    // board.
    if ((command == Transfer::Write || command == Transfer::Verify) && !loadForTransfer(*s, o->file)) return 1;
    if (const std::string problem = s->connection->open(); !problem.empty()) {
        std::cerr << "ql480: " << problem << "\n";
        return 1;
    }
    switch (command) {
    case Transfer::Read: return readPagerInto(*s, o->file);
    case Transfer::Write:
        // The series gets the connection's port label along with the file, log, count and the two
        // auto flags.
        return writeSeries(SeriesJob{o->file, o->log, s->connection->portLabel(), o->count, o->auto1, o->auto2}, *s);
    case Transfer::Verify: return verifyPagerAgainst(*s);
    case Transfer::Firmware: return showFirmware(*s);
    }
    // Reached only if command holds a value outside the four enumerators.
    return 1;
}

int runRead(const std::vector<std::string>& args) { return runTransfer(Transfer::Read, args); }
int runWrite(const std::vector<std::string>& args) { return runTransfer(Transfer::Write, args); }
int runVerify(const std::vector<std::string>& args) { return runTransfer(Transfer::Verify, args); }
int runFirmware(const std::vector<std::string>& args) { return runTransfer(Transfer::Firmware, args); }

// Only ports whose description matches the adapter are probed; every other port shows "-".
int runPorts(const std::vector<std::string>& args) {
    if (!args.empty()) return usage("ports");
    ensureQtApplication();
    platform::PortList& ports = platform::portList();
    const auto present = ports.present();
    if (present.empty()) {
        std::cout << "no serial ports\n";
        return 0;
    }
    // The port resolves a COM number to its device path through the same port list.
    platform::QtSerialPort port([](int n) { return platform::portList().pathFor(n); });
    platform::SystemClock clock;
    SilentOperator quiet;
    ProgramState state(cliPagerModel());
    // The silent operator keeps probing from printing transfer messages among the table rows.
    UsbLink link{port, clock, quiet, state, nullptr, nullptr};
    for (const auto& p : present) {
        std::string answer = "-";
        const bool adapter = p.description == kAdapterDescription;
        if (adapter) {
            // When the probe fails, a plain open tells an unopenable port from a board that stays
            // silent. A successful open is closed again at once.
            if (probePort(link, p.number)) {
                answer = "board answers";
            } else if (port.open(p.number) != 0) {
                answer = "cannot open: " + port.lastOpenError();
            } else {
                port.close();
                answer = "no answer";
            }
        }
        // Tab-separated fields: COM number, path, friendly name and probe result.
        std::cout << "COM" << p.number << "\t" << p.path << "\t" << p.friendlyName << "\t" << answer << "\n";
    }
    return 0;
}

}  // namespace


// The help's note on the kinds: "--kind serial|parallel (--link usb|lpt): the parallel-port
// board, with --parport DEVICE."
std::string kindHelp() {
    // The help-note part and its ": " are added only when some kind has a note.
    const std::string notes = joinedKindTexts(&BoardKindRow::helpNote, "; ");
    return "--kind " + joinedKindTexts(&BoardKindRow::name, "|") + " (--link " + joinedKindTexts(&BoardKindRow::linkName, "|") +
           ")" + (notes.empty() ? "" : ": " + notes) + ".";
}

// The firmware entry carries the notes shared by all four transfer commands, including kindHelp().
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
         "        " + kindHelp(),
         runFirmware},
    };
}

}  // namespace ql480::cli
