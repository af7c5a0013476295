#pragma once
// The kinds of programmer board, one row each: the name the operator chooses it by (--kind on
// the command line, BoardKind= in the site file, the window's Board menu), the options its
// commands take, how the front end finds the board, and the openers that make its connection.
// A new kind is one file (its connection and its row) and one line in the table of
// board_kinds.cpp; the window and the commands work only through the row.
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/link/detection.h"
#include "core/link/port_io.h"
#include "core/link/programmer_board.h"
#include "core/link/serial_port.h"
#include "core/operator.h"
#include "core/program_state.h"

namespace ql480 {

// A kind of board, known by its row's name.
struct BoardKind {
    std::string_view name;
    friend bool operator==(BoardKind a, BoardKind b) { return a.name == b.name; }
};

// How the front end finds the board of a kind.
enum class Detection {
    // Each programmer adapter present is probed; a poll watches adapters come and go and
    // the window shows the connection on its message line.
    AdapterPoll,
    // The board probes its own port before every command; there is nothing to watch.
    BeforeEachCommand,
};

// What a front end opened for the boards of one kind: the port and whatever the kind keeps
// beside it, and the boards made over them.
class BoardConnection {
public:
    virtual ~BoardConnection() = default;
    // A board over this connection reporting to `op` (a series pager's own, or the window's).
    virtual std::unique_ptr<ProgrammerBoard> makeBoard(Operator& op) = 0;
    // The port for the production log and the messages ("COM3 /dev/ttyUSB0", "LPT", "none").
    virtual std::string portLabel() const = 0;

    // A command takes the port once its table file is loaded: "" or why it cannot.
    virtual std::string open() { return {}; }
    // A command gives the port back once the pager is done with.
    virtual void release() {}

    // The window looks for the board; `boardInUse` is the board it keeps for this connection.
    // With `report` a failure is shown to the operator.
    virtual bool detect(bool report, const std::function<ProgrammerBoard&()>& boardInUse) = 0;
    // One tick of the window's poll (AdapterPoll kinds): whether the board is connected now.
    // `detectAgain` looks for the board the way the window does (its probe in progress shown).
    virtual bool poll(const std::function<bool()>& detectAgain) { return detectAgain(); }
};

// What the window opens a kind's connection with.
struct WindowLinkRequest {
    ProgramState& state;  // the link state (port number, adapter count) and the site settings
    Operator& op;         // the link's messages
    Clock& clock;         // waits that keep the window's events flowing
    // A port whose waits keep the window's events flowing, over the system's port.
    std::function<std::unique_ptr<SerialPort>(SerialPort&)> waitingPort;
    std::function<void()> onDisconnect;  // the board went away in the middle of a transfer
    // What tests put in place of the system's parts; nullptr: the system's own.
    DeviceList* devices = nullptr;
    PortIo* portIo = nullptr;
    Clock* lptClock = nullptr;
};

// The values of a command's kind options, by their key; the kind's row names the keys.
using KindValues = std::map<std::string, std::string, std::less<>>;

// What a command opens a kind's connection with.
struct CommandLinkRequest {
    const KindValues& values;
    const std::string& tableFile;  // the command's table file ("" for firmware)
    ProgramState& state;           // the command's link state and settings
    std::ostream& err;             // messages, each line starting "ql480: "
    // Why a file the kind writes beside the table (a trace) cannot be: "" when it can.
    std::string (*sideFileProblem)(const std::string& path, const std::string& table) = nullptr;
};

// An option a kind's commands take, with a value.
struct KindOption {
    std::string_view name;  // "--port"
    std::string_view key;   // where its value goes in KindValues
    // A number from 0 up to this (decimal or 0x hex); 0: any text.
    long maxNumber = 0;
    std::string_view refusal = {};  // the message for a value that is no such number
};

// The usage lines of the four transfer commands for one kind.
struct KindUsage {
    std::string_view read, write, verify, firmware;
};

struct BoardKindRow {
    std::string_view name;         // "serial", "parallel"
    std::string_view linkName;     // the same kind as the command line's --link names it ("usb", "lpt")
    std::string_view menuText;     // the window's Board menu
    std::string_view captionWord;  // in the window's caption after the company name ("" for none)
    Detection detection;
    std::span<const KindOption> options;  // beside --kind, the file and a series' options
    KindUsage usage;
    // After a command's options are read: fills in what the operator left out (the only adapter
    // plugged in); false, with the message on `err`, when that cannot be.
    bool (*completeOptions)(KindValues& values, std::ostream& err);
    // The connection of one command; nullptr (with the message on request.err) when it cannot be had.
    std::unique_ptr<BoardConnection> (*openForCommand)(const CommandLinkRequest& request);
    // The window's connection.
    std::unique_ptr<BoardConnection> (*openForWindow)(const WindowLinkRequest& request);
    // What `ql480 help` says of the kind after the --kind names ("" for nothing).
    std::string_view helpNote = {};

    BoardKind kind() const { return BoardKind{name}; }
};

// Every kind, in menu order.
std::span<const BoardKindRow> boardKinds();
const BoardKindRow& boardKindRow(BoardKind kind);
// The kind a name stands for: its name or its --link name, in any case; nullopt for another name.
std::optional<BoardKind> boardKindNamed(std::string_view name);
// The kind used when none is chosen: the build's choice (QL480_LINK_KIND, a --link name), else the first.
BoardKind defaultBoardKind();
// The kind a site setting or option value chooses; the default for an empty value.
std::optional<BoardKind> boardKindOrDefault(std::string_view name);
// Adds a kind after the built-in ones (a kind made elsewhere, or a test's); its name must be new.
void addBoardKind(const BoardKindRow& row);

}  // namespace ql480
