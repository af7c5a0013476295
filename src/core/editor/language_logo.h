#pragma once
// The language selector languageChoice and the logo selector logoChoice: language codes, the
// built-in prompt sets a language brings, the logo code and the power-up box width.
#include <array>
#include <optional>
#include <string>

#include "core/outcome.h"
#include "core/program_state.h"

namespace ql480 {

// languageChoice items and the code each writes into 0x3A and 0x3E.
const std::array<std::string, 6>& languageItems();  // "English", "Spainish", "French", "German", "Danish", "Swedish"
// logoChoice items and their codes.
const std::array<std::string, 7>& logoItems();  // "English(Large)", "English(Small)", "Spainish", ...
int logoCode(int logoIndex);                    // 0, 2, 5, 6, 8, 11, 15

// The item a stored code selects; nullopt for a code no item has (the selector stays).
std::optional<int> languageIndexForCode(int code);  // 0, 1, 2 -> English
std::optional<int> logoIndexForCode(int code);      // 0, 1 -> English(Large)

// applyLanguageChoice: the language change. Records the selection; while s.suppressEvents is set it
// only clears s.suppressEvents. Otherwise 0x3B bits 1..0 = 2, the code into the low nibbles
// of 0x3A and 0x3E, the menu set to 0x100, the history set to 0x3B8, the flash-only set
// to 0x0A0 (Danish and Swedish use the English sets), then the box widths are set again
// (which re-applies the logo selection, as the window does).
Outcome applyLanguageChoice(Editing state, int listIndex);

// applyLogoChoice: the logo code into 0x3F bits 3..0 and the power-up box's maximum length
// (16 for "English(Large)", shown bold; 21 otherwise).
Outcome applyLogoChoice(Editing state, int listIndex);
// Whether the power-up box is bold (the large logo font).
bool powerUpBold(EditingView state);

// Read-back during the refresh: logoChoice from 0x3F (its click handler runs and rewrites the
// field with the item's code), then languageChoice from 0x3E with events suppressed (no prompt set
// is loaded). Codes without an item leave the selector where it was.
void readLanguageLogo(Editing state);

}  // namespace ql480
