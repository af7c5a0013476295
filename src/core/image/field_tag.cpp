/*
 * Turns a control's binding text into a FieldTag, and writes addresses back in tag form. splitTag
 * cuts the text at commas. parseTagAddress reads element 0 as "&H" hexadecimal or as decimal,
 * parseDecimal reads the bit and the width, and fieldKindFromText maps element 3 to a kind.
 * upperHex and tagAddressText go the other way.
 */
#include "core/image/field_tag.h"
#include "core/text_trim.h"

#include <cctype>
#include <cstdint>

namespace ql480 {

// Empty elements are kept: "a,,b" gives three parts and an empty tag gives one empty part, so
// parseFieldTag's count check counts them.
std::vector<std::string> splitTag(std::string_view tag) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : tag) {
        if (c == ',') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);
    return parts;
}

namespace {
// Takes an optional sign and decimal digits after trimming. Anything over six characters, sign
// included, is refused before the loop, so v cannot overflow. The result must fit 16-bit signed:
// "-32768" passes and "40000" fails.
std::optional<int> parseDecimal(std::string_view s) {
    s = trimmedView(s);
    if (s.empty() || s.size() > 6) return std::nullopt;
    bool neg = false;
    if (s.front() == '-' || s.front() == '+') {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    long v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (neg) v = -v;
    if (v < -32768 || v > 32767) return std::nullopt;
    return static_cast<int>(v);
}
}  // namespace

std::optional<int> parseTagAddress(std::string_view element) {
    std::string_view s = trimmedView(element);
    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
        s.remove_prefix(2);
        if (s.empty() || s.size() > 4) return std::nullopt;
        unsigned v = 0;
        for (char c : s) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
        }
        // Up to four hex digits are read as 16-bit two's complement: "&HFFFF" gives -1 and "&H7C0"
        // gives 1984.
        return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
    }
    // Without the &H prefix the trimmed text is read as decimal, so "57" and "&H39" give the same
    // address.
    return parseDecimal(s);
}

FieldKind fieldKindFromText(std::string_view kind) {
    if (kind == "chk") return FieldKind::Chk;
    if (kind == "chkN") return FieldKind::ChkN;
    if (kind == "chkSource") return FieldKind::ChkSource;
    if (kind == "cbo") return FieldKind::Cbo;
    if (kind == "cboBaud") return FieldKind::CboBaud;
    if (kind == "Lng") return FieldKind::Lng;
    return FieldKind::Other;
}

std::string upperHex(unsigned value) {
    static const char* digits = "0123456789ABCDEF";
    std::string h;
    // The do-while makes zero give "0". Each pass prepends the low nibble: 0x3E1 builds "1", then
    // "E1", then "3E1".
    do {
        h.insert(h.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return h;
}

std::string tagAddressText(int address) { return "&H" + upperHex(static_cast<unsigned>(address)); }

std::optional<FieldTag> parseFieldTag(std::string_view tag) {
    const auto parts = splitTag(tag);
    if (parts.size() < 4) return std::nullopt;
    auto address = parseTagAddress(parts[0]);
    auto bit = parseDecimal(parts[1]);
    auto width = parseDecimal(parts[2]);
    if (!address || !bit || !width) return std::nullopt;
    // The field must lie within one byte: bit 0..7, width 1..8 and bit+width at most 8.
    // "&H39,6,3,cbo" fails because 6+3=9.
    if (*bit < 0 || *width < 1 || *width > 8 || *bit + *width > 8) return std::nullopt;
    FieldTag t;
    t.address = *address;
    t.firstBit = *bit;
    t.width = *width;
    // Element 3 is kept untrimmed and matched exactly, so " cbo" becomes FieldKind::Other.
    t.kindText = parts[3];
    t.kind = fieldKindFromText(parts[3]);
    return t;
}

}  // namespace ql480
