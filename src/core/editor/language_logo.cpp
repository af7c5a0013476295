#include "core/editor/language_logo.h"

#include "core/image/address_map.h"
#include "core/image/default_images.h"
#include "core/editor/prompts.h"

namespace ql480 {

namespace {

constexpr int kLanguageCodes[6] = {2, 5, 6, 8, 11, 15};
constexpr int kLogoCodes[7] = {0, 2, 5, 6, 8, 11, 15};
constexpr int kLargeLogoWidth = 16;

void copyTable(PagerImage& image, int address, const Bytes& table) {
    for (std::size_t i = 0; i < table.size(); ++i) image[address + static_cast<int>(i)] = table[i];
}

}  // namespace

const std::array<std::string, 6>& languageItems() {
    static const std::array<std::string, 6> items = {"English", "Spainish", "French", "German", "Danish", "Swedish"};
    return items;
}

int languageCode(int languageIndex) {
    return languageIndex >= 0 && languageIndex < 6 ? kLanguageCodes[languageIndex] : 2;
}

const std::array<std::string, 7>& logoItems() {
    static const std::array<std::string, 7> items = {"English(Large)", "English(Small)", "Spainish", "French",
                                                     "German",         "Danish",         "Swedish"};
    return items;
}

int logoCode(int logoIndex) { return logoIndex >= 0 && logoIndex < 7 ? kLogoCodes[logoIndex] : 0; }

std::optional<int> languageIndexForCode(int code) {
    if (code == 0 || code == 1 || code == 2) return 0;
    for (int i = 1; i < 6; ++i)
        if (kLanguageCodes[i] == code) return i;
    return std::nullopt;
}

std::optional<int> logoIndexForCode(int code) {
    if (code == 0 || code == 1) return 0;
    for (int i = 1; i < 7; ++i)
        if (kLogoCodes[i] == code) return i;
    return std::nullopt;
}

Outcome cboLng_Click(ProgramState& state, int listIndex) {
    if (listIndex < 0 || listIndex >= 6) return Outcome::refused("There is no such language item.");
    state.languageIndex = listIndex;
    if (state.suppressEvents) {
        state.suppressEvents = false;
        return Outcome::done();
    }
    PagerImage& image = state.image;
    const auto language = static_cast<PromptLanguage>(listIndex);
    const int code = kLanguageCodes[listIndex];
    image.setField(addr::kOptions3B, 0, 2, 2);
    image.setField(addr::kTextLanguage, 0, code, 4);
    image.setField(addr::kPromptLanguage, 0, code, 4);
    copyTable(image, addr::kSystemPrompts, systemPromptSet(language));
    copyTable(image, addr::kHistoryPrompt1, historyPair(language));
    copyTable(image, addr::kFlashOnlyPrompt, flashOnlyRecord(language));
    // Setting the box widths ends with the logo handler.
    return cboLogo_Click(state, state.logoIndex);
}

Outcome cboLogo_Click(ProgramState& state, int listIndex) {
    if (listIndex < 0 || listIndex >= 7) return Outcome::refused("There is no such logo item.");
    state.logoIndex = listIndex;
    state.image.setField(addr::kLogoFont, 0, kLogoCodes[listIndex], 4);
    state.powerUpMaxLength = listIndex == 0 ? kLargeLogoWidth : kPromptBoxWidth;
    return Outcome::done();
}

bool powerUpBold(const ProgramState& state) { return state.powerUpMaxLength == kLargeLogoWidth; }

void readLanguageLogo(ProgramState& state) {
    if (auto i = logoIndexForCode(state.image.getField(addr::kLogoFont, 0, 4))) state.logoIndex = *i;
    cboLogo_Click(state, state.logoIndex);
    // Set under SuppressEvents, so no prompt set is loaded; the flag is clear afterwards.
    if (auto i = languageIndexForCode(state.image.getField(addr::kPromptLanguage, 0, 4))) state.languageIndex = *i;
    state.suppressEvents = false;
}

}  // namespace ql480
