/*
 * Gives default reads for boards that only implement readRange: identity, single byte and
 * comparison each fetch a range and work on the address-indexed vector it returns.
 */
#include "core/link/programmer_board.h"

namespace ql480 {

std::optional<std::string> ProgrammerBoard::readIdentity(const model::PagerModel& pager) {
    const auto bytes = readRange(pager.identity.address, pager.identity.address + pager.identity.length - 1);
    if (!bytes) return std::nullopt;
    return pager.identityText(*bytes);
}

std::optional<std::uint8_t> ProgrammerBoard::readByte(int address) {
    const auto bytes = readRange(address, address);
    // The vector is indexed by address, so it must be longer than address to hold the byte.
    if (!bytes || static_cast<int>(bytes->size()) <= address) return std::nullopt;
    return (*bytes)[static_cast<std::size_t>(address)];
}

ProgrammerBoard::Comparison ProgrammerBoard::compareRange(const PagerImage& image, int first, int last) {
    const auto bytes = readRange(first, last);
    if (!bytes) return Comparison::Failed;
    for (int a = first; a <= last; ++a) {
        // An address outside the image or outside the bytes read counts as a difference.
        const bool inImage = a < image.size() && a < static_cast<int>(bytes->size());
        if (!inImage || image[a] != (*bytes)[static_cast<std::size_t>(a)]) return Comparison::Differs;
    }
    return Comparison::Same;
}

}  // namespace ql480
