#pragma once
// The built-in default configuration and the prompt sets of each language.
#include <array>
#include <cstdint>
#include <vector>

#include "core/image/pager_image.h"

namespace ql480 {

enum class PromptLanguage { English = 0, Spanish = 1, French = 2, German = 3, Danish = 4, Swedish = 5 };

using Bytes = std::vector<std::uint8_t>;

// The five area tables, copied to 0x000, 0x100, 0x36C, 0x400, 0x540 (256+620+148+320+704 bytes).
const Bytes& defaultConfigBlock();        // 0x000..0x0FF
const Bytes& defaultSystemPrompts();      // 0x100..0x36B (English set)
const Bytes& defaultSecondBlock();        // 0x36C..0x3FF
const Bytes& defaultThirdBlock();         // 0x400..0x53F
const Bytes& defaultSourcePromptBlock();  // 0x540..0x7FF

// Language tables. Danish and Swedish have none of their own: these return the English ones.
const Bytes& systemPromptSet(PromptLanguage language);  // 620 bytes for 0x100
const Bytes& flashOnlyRecord(PromptLanguage language);  // 20 bytes for 0x0A0
const Bytes& historyPair(PromptLanguage language);      // 40 bytes for 0x3B8 (Spanish: English)

// The identity text of the built-in configuration (the QL480 model's default identity).
inline constexpr const char* kBuiltInIdentity = "QL480V1.0V5.30";

// Zero bytes, as many as the built-in configuration has (2048).
PagerImage blankImage();
// The five area tables assembled in order, before any band is applied.
PagerImage buildDefaultImage();

}  // namespace ql480
