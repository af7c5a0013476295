#pragma once
// The national characters of the text areas: the pager shows some PC characters at other
// codes, chosen by the language code in the low four bits of address 58.
#include <cstdint>

#include "core/image/pager_image.h"
#include "core/model/pager_model.h"

namespace ql480 {

// PC character -> pager code (and back) of the model's text areas (the QL480's: 256..875,
// 952..991, 1344..1983) by the image's language code. Other codes leave the text as it is. Converting twice towards
// the pager changes nothing more: no pager code is a PC character of the same language.
void toPagerCharacters(const model::PagerModel& pager, PagerImage& image);
void fromPagerCharacters(const model::PagerModel& pager, PagerImage& image);
// The pager code a PC character becomes for language `code` (the character itself when none).
std::uint8_t toPagerChar(int code, std::uint8_t pc);
std::uint8_t fromPagerChar(int code, std::uint8_t pager);

}  // namespace ql480
