/*
 * Converts between the one-byte Windows-1252 text of the image and UTF-8. Decoding maps each byte
 * through cp1252ToUnicode, which looks only 0x80..0x9F up in kHigh and passes every other byte
 * through, then appendUtf8 encodes the code point. Encoding walks the text with nextCodePoint and
 * maps each code point back with unicodeToCp1252, stopping at the first malformed sequence or
 * unmapped character. noPagerCode builds the refusal both paths share, and utf8Length counts with
 * the same decoder.
 */
#include "core/editor/codepage.h"
#include "core/messages.h"

#include <array>
#include <cstdio>

namespace ql480 {

namespace {

// 0x80..0x9F; 0 marks the unassigned bytes (they map to themselves).
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Picks 1 to 4 bytes by the code point's range; for example U+00E9 is below 0x800, so it becomes
// 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29).
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one code point at `pos`; nullopt (and pos moved by one) on a malformed sequence.
std::optional<char32_t> nextCodePoint(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    // The lead byte gives the number of continuation bytes and the payload bits it carries; a lone
    // continuation byte or 0xF8..0xFF falls to the malformed branch.
    int extra = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        ++pos;
        return std::nullopt;
    }
    // A sequence cut off by the end of the text is malformed; its last byte would be at pos +
    // extra, which must be below the size.
    if (pos + static_cast<std::size_t>(extra) >= s.size()) {
        ++pos;
        return std::nullopt;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return std::nullopt;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0, below kMin[1] = 0x80, so it is refused as an overlong form.
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    // pos moves past the whole sequence only on success; every failure moves it by one byte, so
    // callers always make progress.
    pos += static_cast<std::size_t>(extra) + 1;
    return c;
}

}  // namespace

char32_t cp1252ToUnicode(std::uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        const char32_t c = kHigh[byte - 0x80];
        // Zero entries of kHigh are the unassigned bytes, which map to the code point of the same
        // number.
        return c != 0 ? c : byte;
    }
    return byte;
}

std::optional<std::uint8_t> unicodeToCp1252(char32_t ch) {
    // Below 0x80 and 0xA0..0xFF the code page and Unicode agree; the rest is a search of kHigh,
    // where a zero entry is compared as 0x80 + i so the unassigned bytes round-trip.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<std::uint8_t>(ch);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        const char32_t mapped = kHigh[i] != 0 ? kHigh[i] : static_cast<char32_t>(0x80 + i);
        if (mapped == ch) return static_cast<std::uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) appendUtf8(out, cp1252ToUnicode(static_cast<std::uint8_t>(b)));
    return out;
}

Outcome noPagerCode(char32_t ch) {
    std::string shown;
    if (ch < 0x20 || ch == 0x7F) {
        // A control character in caret form, so that the message stays on one line.
        shown = {'^', static_cast<char>(ch ^ 0x40)};
    } else {
        appendUtf8(shown, ch);
    }
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
    return Outcome::refused(msg::noCharacterCode(shown, code));
}

Outcome refuseControlCharacters(std::string_view utf8) {
    for (char b : utf8) {
        const auto c = static_cast<unsigned char>(b);
        // A byte-wise scan is enough: bytes of multi-byte UTF-8 sequences are all 0x80 or above,
        // so they never match this range.
        if (c < 0x20 || c == 0x7F) return noPagerCode(c);
    }
    return Outcome::done();
}

Outcome utf8ToCp1252(std::string_view utf8, std::string& out) {
    std::string result;
    result.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t at = pos;
        const auto c = nextCodePoint(utf8, pos);
        if (!c) {
            // at + 1 names the bad byte by its one-based position in the text.
            return Outcome::refused(msg::notUtf8(static_cast<unsigned char>(utf8[at]), at + 1));
        }
        const auto b = unicodeToCp1252(*c);
        if (!b) return noPagerCode(*c);
        result.push_back(static_cast<char>(*b));
    }
    // `out` is assigned only after every character converted, so any refusal leaves it unchanged.
    out = std::move(result);
    return Outcome::done();
}

std::size_t utf8Length(std::string_view utf8) {
    std::size_t n = 0, pos = 0;
    while (pos < utf8.size()) {
        // An invalid byte still advances pos by one and counts as one character, so the loop
        // always ends.
        nextCodePoint(utf8, pos);
        ++n;
    }
    return n;
}

}  // namespace ql480
