#include "core/link/parallel_board.h"

namespace ql480 {

bool ParallelBoard::detect() {
    LptLink link(scratch_, port_, timer_, op_);
    const bool found = link.lpt_detect();
    if (found) link.bus().stop();
    return found;
}

std::optional<std::vector<std::uint8_t>> ParallelBoard::readRange(int first, int last) {
    LptLink link(scratch_, port_, timer_, op_);
    if (!link.lpt_detect()) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(last + 1, 0)), 0);
    scratch_.link.transferFailed = false;
    for (int a = first; a <= last; ++a) {
        bytes[static_cast<std::size_t>(a)] = link.lpt_read_byte(a);
        if (scratch_.link.transferFailed) break;
    }
    link.bus().stop();
    if (scratch_.link.transferFailed) return std::nullopt;
    return bytes;
}

bool ParallelBoard::writePager(ProgramState& state) {
    state.link.autoIncrease1 = state.link.autoIncrease2 = false;  // the run hands out the capcodes
    return lptWriteImage(state, port_, timer_, op_);
}

bool ParallelBoard::verifyPager(ProgramState& state) { return lptVerifyAsWritten(state, port_, timer_, op_); }

}  // namespace ql480
