/*
 * Holds the table of board kinds and the lookups over it. Each row pairs a kind with its two
 * names, menu and caption text, detection style and a factory function. Names are matched without
 * regard to case, and an empty name means the build's default. makeProgrammerBoard finds the row
 * for a kind and calls its factory with the front end's connection.
 */
#include "core/link/board_factory.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/link/serial_board.h"
#include "core/messages.h"

namespace ql480 {

namespace {

// Gives nullptr when the connection has no serial link. Otherwise the board gets its own UsbLink,
// built from that link's port, clock, state, port count and disconnect handler, but with the op
// passed here.
std::unique_ptr<ProgrammerBoard> makeSerialBoard(const BoardConnection& c, Operator& op) {
    if (!c.serial) return nullptr;
    return std::make_unique<SerialBoard>(UsbLink{c.serial->port, c.serial->clock, op, c.serial->state,
                                                 c.serial->serialPortCount, c.serial->onDisconnect},
                                         c.portName, c.serialNumber);
}

std::unique_ptr<ProgrammerBoard> makeParallelBoard(const BoardConnection& c, Operator& op) {
    // Both the port and the timer must be present; either one missing gives nullptr.
    if (!c.parallelPort || !c.timer) return nullptr;
    return std::make_unique<ParallelBoard>(*c.parallelPort, *c.timer, op, c.portName, c.claim);
}

const std::array<BoardKindRow, 2> kKinds{{
    {BoardKind::Serial, "serial", "usb", msg::kBoardKindSerial, "USB ", Detection::AdapterPoll, makeSerialBoard},
    {BoardKind::Parallel, "parallel", "lpt", msg::kBoardKindParallel, "", Detection::BeforeEachCommand,
     makeParallelBoard},
}};

// Lengths must match, then each byte is compared after std::tolower, so "USB" equals "usb".
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::span<const BoardKindRow> boardKinds() { return kKinds; }

const BoardKindRow& boardKindRow(BoardKind kind) {
    for (const BoardKindRow& row : kKinds)
        if (row.kind == kind) return row;
    // Both enum values have rows; any other value falls back to the first row, the serial kind.
    return kKinds.front();
}

std::optional<BoardKind> boardKindNamed(std::string_view name) {
    for (const BoardKindRow& row : kKinds)
        if (sameName(name, row.name) || sameName(name, row.linkName)) return row.kind;
    return std::nullopt;
}

BoardKind defaultBoardKind() {
#if defined(QL480_LINK_KIND_LPT)
    return BoardKind::Parallel;
#else
    return BoardKind::Serial;
#endif
}

std::optional<BoardKind> boardKindOrDefault(std::string_view name) {
    // Only an empty name picks the build default; a non-empty unknown name gives nullopt, not the
    // default.
    if (name.empty()) return defaultBoardKind();
    return boardKindNamed(name);
}

std::unique_ptr<ProgrammerBoard> makeProgrammerBoard(BoardKind kind, const BoardConnection& c, Operator& op) {
    return boardKindRow(kind).make(c, op);
}

}  // namespace ql480
