/*
 * Tests the conversion between UTF-8 text and the pager's single-byte Windows-1252 character set.
 * utf8ToCp1252 returns an Outcome and writes its output string only on success.
 */
#include <gtest/gtest.h>

#include "core/editor/codepage.h"

using namespace ql480;

// All 256 byte values go to UTF-8 and back unchanged. This includes the bytes Windows-1252 leaves
// unassigned.
TEST(Codepage, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string back;
    ASSERT_TRUE(utf8ToCp1252(cp1252ToUtf8(all), back));
    EXPECT_EQ(back, all);
}

TEST(Codepage, KnownCharacters) {
    struct Case {
        const char* utf8;
        std::string bytes;
    };
    // Each pair must convert in both directions. An unassigned byte such as 0x81 maps to the
    // control character U+0081.
    const Case cases[] = {
        {"\xC3\xBC", "\xFC"},                 // ü
        {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xF6\xDF" "e"},  // Größe
        {"\xC3\x96", "\xD6"},                 // Ö
        {"\xE2\x82\xAC", "\x80"},             // €
        {"\xC5\x92", "\x8C"},                 // Œ
        {"\xE2\x84\xA2", "\x99"},             // ™
        {"\xC2\x81", "\x81"},                 // unassigned byte shown as its control character
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(utf8ToCp1252(c.utf8, out)) << c.utf8;
        EXPECT_EQ(out, c.bytes) << c.utf8;
        EXPECT_EQ(cp1252ToUtf8(c.bytes), c.utf8);
    }
}

TEST(Codepage, CharactersWithoutACodeAreRefused) {
    struct Case {
        const char* utf8;
        const char* message;
    };
    // U+0080 is refused because byte 0x80 already stands for the euro sign. Invalid UTF-8 is
    // reported with the offending byte and its 1-based position, which covers a stray 0xFF, a
    // truncated sequence and an overlong encoding.
    const Case cases[] = {
        {"A\xC4\x80", "The character \"\xC4\x80\" (U+0100) has no code in the pager's character set (Windows-1252)."},
        {"\xE6\x97\xA5", "The character \"\xE6\x97\xA5\" (U+65E5) has no code in the pager's character set (Windows-1252)."},
        {"\xC2\x80", "The character \"\xC2\x80\" (U+0080) has no code in the pager's character set (Windows-1252)."},
        {"ab\xFF", "The text is not valid UTF-8 (byte 0xFF at position 3)."},
        {"\xC3", "The text is not valid UTF-8 (byte 0xC3 at position 1)."},
        {"\xC0\xAF", "The text is not valid UTF-8 (byte 0xC0 at position 1)."},  // overlong "/"
    };
    for (const auto& c : cases) {
        // The preset text shows that a refused conversion leaves the output string untouched.
        std::string out = "unchanged";
        const Outcome o = utf8ToCp1252(c.utf8, out);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(out, "unchanged");
    }
}
