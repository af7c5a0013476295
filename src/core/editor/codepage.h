#pragma once
// Text of the pager image is one byte per character in the Windows Western European
// code page (Windows-1252). The window and the command line hold UTF-8; these convert.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.h"

namespace ql480 {

// The character a byte stands for. The five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control character of the same number,
// so that any image text survives a round trip through the window.
char32_t cp1252ToUnicode(std::uint8_t byte);

// The byte of a character; nullopt when the code page has no code for it.
std::optional<std::uint8_t> unicodeToCp1252(char32_t ch);

// Image bytes -> UTF-8 text.
std::string cp1252ToUtf8(std::string_view bytes);

// UTF-8 text -> image bytes. A character without a code, or text that is not valid
// UTF-8, is refused with a message naming the character; `out` is then left as it was.
Outcome utf8ToCp1252(std::string_view utf8, std::string& out);

// The refusal of a character the pager cannot show ("The character ... has no code in the
// pager's character set (Windows-1252)."); a control character is named in caret form ("^J").
Outcome noPagerCode(char32_t ch);
// Texts the pager shows hold no control characters (below 0x20, and DEL): the first one is
// refused with noPagerCode.
Outcome refuseControlCharacters(std::string_view utf8);

// Number of characters of a UTF-8 text (code points; invalid bytes count one each).
std::size_t utf8Length(std::string_view utf8);

}  // namespace ql480
