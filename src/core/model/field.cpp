/*
 * Joins a bit group's tag address, first bit, width and kind with commas.
 */
#include "core/model/field.h"

#include "core/image/field_tag.h"

namespace ql480::model {

std::string descriptorText(const Bits& bits, std::string_view kind) {
    // First bit and width are written in decimal by std::to_string.
    return tagAddressText(bits.address) + "," + std::to_string(bits.firstBit) + "," + std::to_string(bits.width) + "," +
           std::string(kind);
}

}  // namespace ql480::model
