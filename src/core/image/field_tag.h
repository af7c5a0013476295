#pragma once
// The binding text a control carries: "&H39,0,2,cbo" = address, first bit, width, kind.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql480 {

enum class FieldKind { Chk, ChkN, ChkSource, Cbo, CboBaud, Lng, Other };

struct FieldTag {
    int address = 0;
    int firstBit = 0;
    int width = 0;
    std::string kindText;  // element 3 as written
    FieldKind kind = FieldKind::Other;
};

// Splits a tag at every comma.
std::vector<std::string> splitTag(std::string_view tag);
// "&H" + hexadecimal or plain decimal, as a 16-bit signed number; nullopt when not a number.
std::optional<int> parseTagAddress(std::string_view element);
// A binding needs at least four elements; elements after the fourth are ignored.
// nullopt for fewer than four elements or unreadable numbers.
std::optional<FieldTag> parseFieldTag(std::string_view tag);
FieldKind fieldKindFromText(std::string_view kind);  // compared exactly, case matters
// Upper-case hexadecimal without leading zeros ("3E1").
std::string upperHex(unsigned value);
// An address as a tag writes it: "&H" + upper-case hexadecimal ("&H7C0").
std::string tagAddressText(int address);

}  // namespace ql480
