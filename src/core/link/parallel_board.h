#pragma once
// The parallel-port programmer board behind the ProgrammerBoard interface: the two-wire bus and
// the parallel-port transfer functions over a claimed port.
#include "core/link/lpt_link.h"
#include "core/link/programmer_board.h"

namespace ql480 {

class ParallelBoard : public ProgrammerBoard {
public:
    ParallelBoard(PortIo& port, LptTimer& timer, Operator& op, std::string portName)
        : port_(port), timer_(timer), op_(op), name_(std::move(portName)) {}

    std::string port() const override { return name_; }
    bool detect() override;
    std::optional<std::vector<std::uint8_t>> readRange(int first, int last) override;
    // The bus writes only through the guarded write of a whole pager (writePager).
    bool writeRange(const PagerImage&, int, int) override { return false; }
    void close() override {}
    bool writePager(ProgramState& state) override;
    bool verifyPager(ProgramState& state) override;

private:
    PortIo& port_;
    LptTimer& timer_;
    Operator& op_;
    std::string name_;
    ProgramState scratch_;
};

}  // namespace ql480
