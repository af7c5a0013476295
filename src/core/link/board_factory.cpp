#include "core/link/board_factory.h"

#include "core/link/serial_board.h"

namespace ql480 {

std::optional<LinkKind> linkKindNamed(std::string_view name) {
    if (name == "usb") return LinkKind::Serial;
    if (name == "lpt") return LinkKind::Parallel;
    return std::nullopt;
}

std::unique_ptr<ProgrammerBoard> makeProgrammerBoard(LinkKind kind, const BoardConnection& c, Operator& op) {
    switch (kind) {
    case LinkKind::Serial:
        if (!c.serial) return nullptr;
        return std::make_unique<SerialBoard>(UsbLink{c.serial->port, c.serial->clock, op, c.serial->state,
                                                     c.serial->serialPortCount, c.serial->onDisconnect},
                                             c.portName, c.serialNumber);
    case LinkKind::Parallel:
        if (!c.parallelPort || !c.timer) return nullptr;
        return std::make_unique<ParallelBoard>(*c.parallelPort, *c.timer, op, c.portName, c.claim);
    }
    return nullptr;
}

}  // namespace ql480
