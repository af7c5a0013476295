/*
 * Converts between the eight capcode entries the window shows and the packed records of the image.
 * capcodeAddress checks the index and finds the record; capcodeValue and storeCapcode read and
 * write it through model::PackedCapcode; capcodeText pads it to seven digits. increaseCapcode
 * turns value + 1 back into text for storeCapcode, so an increase passes the same checks as a
 * typed entry.
 */
#include "core/editor/capcodes.h"
#include "core/messages.h"

#include <stdexcept>

#include "core/model/fields.h"
#include "core/editor/numeric.h"

namespace ql480 {

int capcodeAddress(int index) {
    if (index < 0 || index >= kCapcodeCount) throw std::out_of_range("capcode index " + std::to_string(index));
    return fields::capcode(index).address;
}

std::int32_t capcodeValue(const PagerImage& image, int index) {
    return model::PackedCapcode{capcodeAddress(index)}.get(image);
}

Outcome storeCapcode(PagerImage& image, int index, std::string_view text) {
    if (text.empty()) return Outcome::done();
    const auto value = numericValue(text);
    if (!value) return Outcome::refused(msg::kNotNumeric);
    if (*value < 0 || *value > kCapcodeMax)
        return Outcome::refused(msg::kCapcodeRange);
    // In range, so the nearest whole number fits; it may round up to the limit, not past it.
    const std::int32_t c = *nearestInt32(*value);
    model::PackedCapcode{capcodeAddress(index)}.set(image, c);
    return Outcome::done();
}

std::string capcodeText(const PagerImage& image, int index) {
    std::string digits = std::to_string(capcodeValue(image, index));
    // Pads on the left to seven digits: 8 becomes "0000008", while 2097151 already has seven and
    // stays as it is.
    if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
    return digits;
}

std::array<std::string, kCapcodeCount> capcodeTexts(const PagerImage& image) {
    std::array<std::string, kCapcodeCount> texts;
    for (int i = 0; i < kCapcodeCount; ++i) texts[static_cast<std::size_t>(i)] = capcodeText(image, i);
    return texts;
}

Outcome increaseCapcode(PagerImage& image, int index) {
    const std::int32_t value = capcodeValue(image, index);
    // Checked here so the user sees the message naming the entry; otherwise storeCapcode would
    // give only the general range refusal.
    if (value >= kCapcodeMax)
        return Outcome::refused(msg::capcodeAtLimit(index + 1));
    return storeCapcode(image, index, std::to_string(value + 1));
}

}  // namespace ql480
