#pragma once
// The eight capcodes: storing an entry text into its record, showing them, auto increase.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/outcome.h"
#include "core/image/pager_image.h"

namespace ql480 {

inline constexpr int kCapcodeCount = 8;
inline constexpr std::int32_t kCapcodeMax = 2097151;
inline constexpr int kCapcodeEntryMaxLength = 7;

// Record address of capcode `index` (0..7): 0x40 + 4 x index.
int capcodeAddress(int index);
// The capcode held in record `index`, 0..2097151.
std::int32_t capcodeValue(const PagerImage& image, int index);
// Stores the capcode typed into entry `index`; a refusal leaves the image as it was.
// Empty text: nothing happens. Not numeric: "Please insert a numeric!". Below 0 or above
// 2097151: "Please insert a number between 0000007 to 2097151". Otherwise the nearest whole
// number (ties to even) goes into bytes 1..3; bits 7..5 of byte 1 and byte 0 are kept.
Outcome storeCapcode(PagerImage& image, int index, std::string_view text);
inline Outcome capcodeEntryTyped(PagerImage& image, int index, std::string_view text) {
    return storeCapcode(image, index, text);
}
// Capcode `index` in 7-digit form ("0000008").
std::string capcodeText(const PagerImage& image, int index);
// All eight entries as the window shows them.
std::array<std::string, kCapcodeCount> capcodeTexts(const PagerImage& image);
// Auto increase after a write: capcode `index` + 1, or refused with
// "Capcode <index+1> > 2097151 so can not be increase!" when it is already 2097151.
Outcome increaseCapcode(PagerImage& image, int index);

}  // namespace ql480
