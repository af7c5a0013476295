#pragma once
// The parallel-port programmer board behind the ProgrammerBoard interface: the two-wire bus
// over a printer port, byte by byte.
#include <functional>
#include <optional>
#include <string>

#include "core/operator.h"
#include "core/link/lpt_link.h"
#include "core/link/programmer_board.h"

namespace ql480 {

class ParallelBoard : public ProgrammerBoard {
public:
    // Takes the port for one operation and gives it back (the window claims the system's
    // port only while it transfers); without it the port is the caller's throughout.
    struct PortClaim {
        std::function<bool()> claim;  // false when the port cannot be had (reported)
        std::function<void()> release;
    };

    ParallelBoard(PortIo& port, LptTimer& timer, Operator& op, std::string portName, PortClaim claim = {})
        : bus_(port, timer), op_(op), name_(std::move(portName)), claim_(std::move(claim)) {}

    std::string port() const override { return name_; }
    // Claims the port and probes 0x378, 0x278, 0x3BC; the first that passes becomes the base.
    bool detect() override;
    // Bytes first..last in 16-byte runs, then a STOP.
    std::optional<std::vector<std::uint8_t>> readRange(int first, int last) override;
    // The data in 16-byte pages, each opened with its word address; a STOP at the end.
    bool writeRange(const PagerImage& image, int first, int last) override;
    void close() override {}

    // Claims the port and looks for the board ("The Programmed Board is not responding!").
    bool beginOperation() override;
    // A STOP (unless the last exchange ended with one) and the port given back.
    void endOperation(bool settled) override;
    // The identity byte by byte, every byte as it came.
    std::optional<std::string> readIdentity(const model::PagerModel& pager) override;
    // One byte in its own exchange, ending with a STOP.
    std::optional<std::uint8_t> readByte(int address) override;
    // Stops reading at the first difference.
    Comparison compareRange(const PagerImage& image, int first, int last) override;
    // A pager that answers with another head (0..3) or middle block (1008..1015) than the
    // editor's image was read wrongly.
    std::string refusalOfReadImage(const PagerImage& read, const PagerImage& before) const override;

    LptBus& bus() { return bus_; }

private:
    bool findBoard();
    bool claim();
    void release();
    // Receives first..last in 16-byte runs, handing each byte to `take`; `take` returns
    // false to stop early (the byte is then answered without acknowledge).
    template <typename Take>
    bool readPages(int first, int last, Take take, bool showProgress);

    LptBus bus_;
    Operator& op_;
    std::string name_;
    PortClaim claim_;
};

}  // namespace ql480
