#pragma once
// The kinds of programmer board, one row each: the name the operator chooses it by (--kind on
// the command line, BoardKind= in the site file, the window's Board menu), how the front end
// finds the board, and the factory that makes the board over what the front end opened.
// A new kind is its board class, its row here and its connection parts in BoardConnection.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/link/parallel_board.h"
#include "core/link/programmer_board.h"
#include "core/link/usb_link.h"

namespace ql480 {

enum class BoardKind { Serial, Parallel };

// What the front end opened for a board; each kind takes its part.
struct BoardConnection {
    std::string portName;  // the port as the operator knows it
    // Serial: the packet link over the front end's port and link state.
    const UsbLink* serial = nullptr;
    // The port number the serial board keeps to (command line); none: the link state's, which
    // the window's detection sets.
    std::optional<int> serialNumber;
    // Parallel: the port, the bit timing, and the claim of the port for each operation.
    PortIo* parallelPort = nullptr;
    LptTimer* timer = nullptr;
    ParallelBoard::PortClaim claim;
};

// How the front end finds the board of a kind.
enum class Detection {
    // Each programmer adapter present is probed; a poll watches adapters come and go and
    // the window shows the connection on its message line.
    AdapterPoll,
    // The board probes its own port before every command; there is nothing to watch.
    BeforeEachCommand,
};

struct BoardKindRow {
    BoardKind kind;
    std::string_view name;        // "serial", "parallel"
    std::string_view linkName;    // the same kind as the command line's --link names it ("usb", "lpt")
    std::string_view menuText;    // the window's Board menu
    std::string_view captionWord; // in the window's caption after the company name ("" for none)
    Detection detection;
    // The board over `connection`, reporting to `op`; nullptr when the connection lacks this kind's part.
    std::unique_ptr<ProgrammerBoard> (*make)(const BoardConnection& connection, Operator& op);
};

// Every kind, in menu order.
std::span<const BoardKindRow> boardKinds();
const BoardKindRow& boardKindRow(BoardKind kind);
// The kind a name stands for: its name or its --link name, in any case; nullopt for another name.
std::optional<BoardKind> boardKindNamed(std::string_view name);
// The kind used when none is chosen: the build's choice (QL480_LINK_KIND).
BoardKind defaultBoardKind();
// The kind a site setting or option value chooses; the default for an empty value.
std::optional<BoardKind> boardKindOrDefault(std::string_view name);

// The board of `kind` over `connection`, reporting to `op`; nullptr when the connection
// lacks what that kind needs.
std::unique_ptr<ProgrammerBoard> makeProgrammerBoard(BoardKind kind, const BoardConnection& connection, Operator& op);

}  // namespace ql480
