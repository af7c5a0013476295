/*
 * Handles the language and logo selectors against the pager image and the editor state. A language
 * change writes the prompt mode and language codes, copies that language's built-in prompt tables
 * into the image, then re-applies the logo. The logo handler stores the logo code and the power-up
 * box width, which powerUpBold reads back. readLanguageLogo fills both selections from the image
 * during a refresh and leaves suppressEvents cleared.
 */
#include "core/editor/language_logo.h"

#include "core/image/address_map.h"
#include "core/model/fields.h"
#include "core/image/default_images.h"
#include "core/editor/prompts.h"
#include "core/messages.h"

namespace ql480 {

namespace {

constexpr int kLargeLogoWidth = 16;

void copyTable(PagerImage& image, int address, const Bytes& table) {
    // Overwrites as many bytes from address as the table holds; nothing else in the image changes.
    for (std::size_t i = 0; i < table.size(); ++i) image[address + static_cast<int>(i)] = table[i];
}

}  // namespace

const std::array<std::string, 6>& languageItems() {
    static const std::array<std::string, 6> items = {"English", "Spainish", "French", "German", "Danish", "Swedish"};
    return items;
}

const std::array<std::string, 7>& logoItems() {
    static const std::array<std::string, 7> items = {"English(Large)", "English(Small)", "Spainish", "French",
                                                     "German",         "Danish",         "Swedish"};
    return items;
}

int logoCode(int logoIndex) {
    // An index outside the items falls back to the code of item 0.
    return logoIndex >= 0 && logoIndex < fields::logo.size() ? fields::logo.code(logoIndex) : fields::logo.code(0);
}

std::optional<int> languageIndexForCode(int code) { return fields::promptLanguage.itemOf(code); }

std::optional<int> logoIndexForCode(int code) { return fields::logo.itemOf(code); }

Outcome applyLanguageChoice(Editing state, int listIndex) {
    if (listIndex < 0 || listIndex >= 6) return Outcome::refused(msg::kNoLanguageItem);
    state.editor.languageIndex = listIndex;
    // A suppressed event records the selection without writing the image and clears the flag, so
    // the next change writes again.
    if (state.editor.suppressEvents) {
        state.editor.suppressEvents = false;
        return Outcome::done();
    }
    PagerImage& image = state.image;
    const auto language = static_cast<PromptLanguage>(listIndex);
    fields::powerUpPromptMode.set(image, fields::kPowerUpGreetingShown);
    fields::textLanguage.set(image, fields::promptLanguage.code(listIndex));
    fields::promptLanguage.setItem(image, listIndex);
    copyTable(image, addr::kSystemPrompts, systemPromptSet(language));
    copyTable(image, addr::kHistoryPrompt1, historyPair(language));
    copyTable(image, addr::kFlashOnlyPrompt, flashOnlyRecord(language));
    // Setting the box widths ends with the logo handler.
    return applyLogoChoice(state, state.editor.logoIndex);
}

Outcome applyLogoChoice(Editing state, int listIndex) {
    if (listIndex < 0 || listIndex >= 7) return Outcome::refused(msg::kNoLogoItem);
    state.editor.logoIndex = listIndex;
    fields::logo.setItem(state.image, listIndex);
    // Item 0 is the large logo, with width 16, which powerUpBold reads as bold.
    state.editor.powerUpMaxLength = listIndex == 0 ? kLargeLogoWidth : kPromptBoxWidth;
    return Outcome::done();
}

bool powerUpBold(EditingView state) { return state.editor.powerUpMaxLength == kLargeLogoWidth; }

void readLanguageLogo(Editing state) {
    // A code with no item keeps the current logoIndex, and the call below then rewrites the field
    // with that item's code.
    if (auto i = fields::logo.item(state.image)) state.editor.logoIndex = *i;
    applyLogoChoice(state, state.editor.logoIndex);
    // Set under s.suppressEvents, so no prompt set is loaded; the flag is clear afterwards.
    if (auto i = fields::promptLanguage.item(state.image)) state.editor.languageIndex = *i;
    state.editor.suppressEvents = false;
}

}  // namespace ql480
