// The parallel-port board: the bit timing over the system's parallel port (ppdev), which the
// board probes itself before every command.
#include <array>
#include <memory>
#include <ostream>

#include "core/link/lpt_link.h"
#include "core/link/parallel_board.h"
#include "core/messages.h"
#include "platform/boards/board_kinds.h"
#include "platform/clock_system.h"
#include "platform/ppdev_port.h"

namespace ql480 {

namespace {

// The port and the bit timing over it. A command claims the port (the device it named, or the
// first of the standard addresses) for its whole run; the window claims it for each operation.
class ParallelConnection : public BoardConnection {
public:
    // For a command: `device` as the operator named it ("" for the standard addresses).
    explicit ParallelConnection(std::string device)
        : device_(device), name_(device.empty() ? std::string("LPT") : device), timer_(system_), forCommand_(true) {}

    // For the window: the port the test puts in place of the system's, the clock of the bit timing.
    ParallelConnection(const WindowLinkRequest& r)
        : name_("LPT"), portIo_(r.portIo), timer_(r.lptClock ? *r.lptClock : r.clock), op_(&r.op) {}

    ~ParallelConnection() override { ppdev_.close(); }

    std::string open() override {
        if (ppdev_.open(device_)) return {};
        return ppdev_.error();
    }
    void release() override { ppdev_.close(); }

    std::unique_ptr<ProgrammerBoard> makeBoard(Operator& op) override {
        ParallelBoard::PortClaim claim;
        if (!forCommand_) claim = {[this] { return claimForOperation(); }, [this] { ppdev_.close(); }};
        return std::make_unique<ParallelBoard>(portIo_ ? *portIo_ : static_cast<PortIo&>(ppdev_), timer_, op, name_,
                                               claim);
    }
    std::string portLabel() const override { return name_; }

    bool detect(bool, const std::function<ProgrammerBoard&()>& boardInUse) override {
        ProgrammerBoard& board = boardInUse();
        const bool found = board.detect();
        showFailures(*op_, board.takeFailures());
        return found;
    }
    // Nothing to watch on the parallel port: the board is looked for before every command.
    bool poll(const std::function<bool()>&) override { return true; }

private:
    bool claimForOperation() {
        if (portIo_) return true;
        if (ppdev_.open()) return true;
        op_->message(ppdev_.error(), Icon::Exclamation);
        return false;
    }

    std::string device_;
    std::string name_;
    PortIo* portIo_ = nullptr;  // a test's port in place of the system's
    PpdevPort ppdev_;
    platform::SystemClock system_;  // a command's clock
    LptTimer timer_;
    Operator* op_ = nullptr;
    bool forCommand_ = false;
};

// Without --port (or --parport) the ports at the three standard addresses are tried.
bool completeParallelOptions(KindValues&, std::ostream&) { return true; }

std::unique_ptr<BoardConnection> openParallelForCommand(const CommandLinkRequest& r) {
    const auto it = r.values.find("port");
    return std::make_unique<ParallelConnection>(it == r.values.end() ? std::string() : it->second);
}

std::unique_ptr<BoardConnection> openParallelForWindow(const WindowLinkRequest& r) {
    return std::make_unique<ParallelConnection>(r);
}

constexpr std::array<KindOption, 2> kParallelOptions{{
    {"--parport", "port"},
    {"--port", "port"},
}};

}  // namespace

const BoardKindRow& parallelBoardKind() {
    static const BoardKindRow row{
        "parallel",
        "lpt",
        msg::kBoardKindParallel,
        "",
        Detection::BeforeEachCommand,
        kParallelOptions,
        {"read --link lpt FILE [--force] [--parport DEVICE]",
         "write --link lpt FILE [--count N] [--auto1] [--auto2] [--log FILE] [--parport DEVICE]",
         "verify --link lpt FILE [--parport DEVICE]", "firmware --link lpt [--parport DEVICE]"},
        completeParallelOptions,
        openParallelForCommand,
        openParallelForWindow,
        "the parallel-port board, with --parport DEVICE",
    };
    return row;
}

}  // namespace ql480
