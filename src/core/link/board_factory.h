#pragma once
// Makes the programmer board for a kind of link: the build's kind in the window, --link on
// the command line. A new kind of board is its class and one line in makeProgrammerBoard.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/link/parallel_board.h"
#include "core/link/programmer_board.h"
#include "core/link/usb_link.h"

namespace ql480 {

enum class LinkKind { Serial, Parallel };

// The kind of link this build's window uses.
#if defined(QL480_LINK_KIND_LPT)
inline constexpr LinkKind kBuildLinkKind = LinkKind::Parallel;
#else
inline constexpr LinkKind kBuildLinkKind = LinkKind::Serial;
#endif

// "usb" or "lpt"; nullopt for any other name.
std::optional<LinkKind> linkKindNamed(std::string_view name);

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

// The board of `kind` over `connection`, reporting to `op`; nullptr when the connection
// lacks what that kind needs.
std::unique_ptr<ProgrammerBoard> makeProgrammerBoard(LinkKind kind, const BoardConnection& connection, Operator& op);

}  // namespace ql480
