/*
 * Swaps national characters in the model's text areas between PC codes and the pager's codes,
 * using one table row per language code; column i pairs kPagerCodes[i] with that row's PC
 * character. Both directions go through convertTextAreas, which reads the language from the image
 * and leaves the image alone when the code has no row.
 */
#include "core/link/pager_charset.h"

#include <array>

#include "core/image/address_map.h"

namespace ql480 {

namespace {

// Pager-side positions the national variants replace, and the PC character each language
// puts there (0 = no pair).
constexpr std::array<std::uint8_t, 11> kPagerCodes = {35, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126};
struct CharsetRow {
    int language;
    std::array<std::uint8_t, 11> pc;
};
constexpr std::array<CharsetRow, 5> kCharsets = {{
    {5, {161, 0, 199, 209, 186, 170, 191, 231, 241, 220, 252}},
    {6, {163, 224, 176, 231, 167, 0, 0, 233, 249, 232, 175}},
    {8, {0, 167, 196, 214, 220, 0, 0, 228, 246, 252, 223}},
    {11, {0, 167, 198, 216, 197, 0, 0, 230, 248, 229, 175}},
    {15, {163, 200, 196, 214, 197, 220, 233, 228, 246, 229, 252}},
}};

const CharsetRow* charsetFor(int code) {
    for (const auto& row : kCharsets)
        if (row.language == code) return &row;
    return nullptr;
}

template <typename F>
void convertTextAreas(const model::PagerModel& pager, PagerImage& image, F convert) {
    // An image too short to hold the language byte is left as it is.
    if (image.size() <= addr::kTextLanguage) return;
    const int code = image.getField(addr::kTextLanguage, 0, 4);
    if (!charsetFor(code)) return;
    // Each area is walked up to and including its last address, clipped to the image size.
    for (const model::Area& a : pager.textAreas)
        for (int i = a.first; i <= a.last && i < image.size(); ++i) image[i] = convert(code, image[i]);
}

}  // namespace

std::uint8_t toPagerChar(int code, std::uint8_t pc) {
    // Zero entries mark missing pairs and are skipped, so PC 0 is never converted; e.g. language 8
    // turns PC 196 into pager code 91.
    if (const CharsetRow* row = charsetFor(code))
        for (std::size_t i = 0; i < kPagerCodes.size(); ++i)
            if (row->pc[i] != 0 && row->pc[i] == pc) return kPagerCodes[i];
    return pc;
}

std::uint8_t fromPagerChar(int code, std::uint8_t pager) {
    // Language 8 turns pager 91 back into 196 but leaves 94 as 94, since its column there is 0.
    if (const CharsetRow* row = charsetFor(code))
        for (std::size_t i = 0; i < kPagerCodes.size(); ++i)
            if (kPagerCodes[i] == pager && row->pc[i] != 0) return row->pc[i];
    return pager;
}

void toPagerCharacters(const model::PagerModel& pager, PagerImage& image) { convertTextAreas(pager, image, toPagerChar); }
void fromPagerCharacters(const model::PagerModel& pager, PagerImage& image) {
    convertTextAreas(pager, image, fromPagerChar);
}

}  // namespace ql480
