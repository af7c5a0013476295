#pragma once
// A programmer board as a production run drives it: find it, read and write ranges of the
// pager's memory, and the one transfer workflow (prepare, write, verify) on it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/image/pager_image.h"
#include "core/program_state.h"

namespace ql480 {

class ProgrammerBoard {
public:
    virtual ~ProgrammerBoard() = default;

    // The port as the operator knows it.
    virtual std::string port() const = 0;
    // True when the board answers.
    virtual bool detect() = 0;
    // Bytes first..last of the pager (the vector is indexed by address); nullopt on failure,
    // reported to the board's operator.
    virtual std::optional<std::vector<std::uint8_t>> readRange(int first, int last) = 0;
    // Writes image[first..last] as it is, without the preparing steps.
    virtual bool writeRange(const PagerImage& image, int first, int last) = 0;
    virtual void close() = 0;

    // One pager: the transfer workflow writes state.image (text areas in the pager's characters,
    // firmware byte, synthesizer, marker, checksum) and verifies it. No capcode is increased.
    // True when written and verified; the failure was reported to the board's operator.
    virtual bool writePager(ProgramState& state) = 0;
    // Compares the pager with state.image as a write of it left the pager.
    virtual bool verifyPager(ProgramState& state) = 0;
};

}  // namespace ql480
