/*
 * Tests the language and logo selectors: a language choice writes its code into the low nibble of
 * two bytes and copies that language's prompt tables into the image, a logo choice writes its code
 * and sets the power-up width, read-back maps stored codes back to selector indexes, and loading a
 * default prompt restores one 20-byte record. Each case builds a fresh default state and, where it
 * checks copies, first fills the prompt areas with 0xEE, so any byte still 0xEE was not written.
 */
#include <gtest/gtest.h>

#include "core/editor/language_logo.h"
#include "core/editor/prompts.h"
#include "core/image/address_map.h"
#include "core/image/default_images.h"
#include "core/model/pager_model.h"

using namespace ql480;

namespace {

// A new state per case keeps one case's edits and editor fields out of the next.
ProgramState defaultState() {
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    return s;
}

// Copies `count` bytes starting at `address`; for example slice(image, 0x100, 620) covers 0x100 to
// 0x36B, the whole system prompt area that dirtyPrompts marks.
Bytes slice(const PagerImage& image, int address, int count) {
    return {image.bytes().begin() + address, image.bytes().begin() + address + count};
}

// Fills every prompt area with a marker so a copy shows exactly where it landed.
void dirtyPrompts(PagerImage& image) {
    // Four areas of 20, 620, 40 and 640 bytes, matching the slices the tests compare; the gap from
    // 0x36C to 0x3B7 is left unmarked.
    for (int a = 0xA0; a < 0xB4; ++a) image[a] = 0xEE;
    for (int a = 0x100; a < 0x36C; ++a) image[a] = 0xEE;
    for (int a = 0x3B8; a < 0x3E0; ++a) image[a] = 0xEE;
    for (int a = 0x540; a < 0x7C0; ++a) image[a] = 0xEE;
}

}  // namespace

// Items 4 and 5 write their own codes (11 and 15) but copy the English tables, and item 1 copies
// Spanish menus with the English history pair.
TEST(Language, EachItemWritesItsCodeAndItsSets) {
    struct Case {
        int item;
        int code;
        PromptLanguage menu, history, flash;
    };
    using L = PromptLanguage;
    const Case cases[] = {
        {0, 2, L::English, L::English, L::English}, {1, 5, L::Spanish, L::English, L::Spanish},
        {2, 6, L::French, L::French, L::French},    {3, 8, L::German, L::German, L::German},
        {4, 11, L::English, L::English, L::English}, {5, 15, L::English, L::English, L::English},
    };
    for (const auto& c : cases) {
        ProgramState s = defaultState();
        // Seeding the high nibbles shows that only the low nibble takes the code; for German (item
        // 3, code 8), 0xA0 becomes 0xA8 and 0x50 becomes 0x58.
        s.image[addr::kTextLanguage] = 0xA0;
        s.image[addr::kPromptLanguage] = 0x50;
        // Every item turns 0xFC into 0xFE, setting one bit and leaving the others.
        s.image[addr::kPromptModes] = 0xFC;
        dirtyPrompts(s.image);
        const PagerImage before = s.image;
        ASSERT_TRUE(applyLanguageChoice(s, c.item));
        EXPECT_EQ(s.editor.languageIndex, c.item);
        EXPECT_EQ(s.image[addr::kTextLanguage], 0xA0 | c.code) << c.item;
        EXPECT_EQ(s.image[addr::kPromptLanguage], 0x50 | c.code) << c.item;
        EXPECT_EQ(s.image[addr::kPromptModes], 0xFE) << c.item;
        EXPECT_EQ(slice(s.image, 0x100, 620), systemPromptSet(c.menu)) << c.item;
        EXPECT_EQ(slice(s.image, 0x3B8, 40), historyPair(c.history)) << c.item;
        EXPECT_EQ(slice(s.image, 0xA0, 20), flashOnlyRecord(c.flash)) << c.item;
        // Source prompts are not part of a language.
        EXPECT_EQ(slice(s.image, 0x540, 640), slice(before, 0x540, 640)) << c.item;
    }
}

// German is code 8 in both nibbles; the flash-only record at 0xA0 holds 11 as the length of the
// 11-character "Nur Blinken", which promptText returns with leading spaces.
TEST(Language, GermanBytes) {
    ProgramState s = defaultState();
    ASSERT_TRUE(applyLanguageChoice(s, 3));
    EXPECT_EQ(s.image[0x3A] & 0x0F, 8);
    EXPECT_EQ(s.image[0x3E] & 0x0F, 8);
    EXPECT_EQ(s.image[0x3B] & 0x03, 2);
    EXPECT_EQ(s.image[0xA0], 0x43);
    EXPECT_EQ(s.image[0xA1], 11);
    EXPECT_EQ(s.image.text(0xA2, 11), "Nur Blinken");
    EXPECT_EQ(promptText(s.image, 65).value(), "   Nur Blinken");
    EXPECT_EQ(promptText(s.image, 5).value(), "  Nachricht l\xC3\xB6schen");
}

// Applying German first shows that item 4 overwrites German texts with the English ones; 0x4B and
// 0x5B keep the default high nibbles with code 11 (0xB) below them.
TEST(Language, DanishWritesCode11WithEnglishTexts) {
    ProgramState s = defaultState();
    ASSERT_TRUE(applyLanguageChoice(s, 3));
    ASSERT_TRUE(applyLanguageChoice(s, 4));
    EXPECT_EQ(s.image[0x3A], 0x4B);
    EXPECT_EQ(s.image[0x3E], 0x5B);
    EXPECT_EQ(promptText(s.image, 65).value(), "   FLASH ONLY");
    EXPECT_EQ(promptText(s.image, 31).value(), "      SET HISTORY");
    EXPECT_EQ(slice(s.image, 0x100, 620), defaultSystemPrompts());
}

// Box 0 is the record at 0x100, so the language copy replaces a typed greeting with the table
// text.
TEST(Language, ReplacesATypedGreeting) {
    ProgramState s = defaultState();
    ASSERT_TRUE(storePrompt(s.image, 0, "  HELLO"));
    ASSERT_TRUE(applyLanguageChoice(s, 0));
    EXPECT_EQ(slice(s.image, 0x100, 20), slice(buildDefaultImage(), 0x100, 20));
}

// A suppressed call consumes the flag and records the index but writes nothing to the image.
TEST(Language, WhileSuppressedOnlyTheFlagIsCleared) {
    ProgramState s = defaultState();
    const PagerImage before = s.image;
    s.editor.suppressEvents = true;
    ASSERT_TRUE(applyLanguageChoice(s, 3));
    EXPECT_FALSE(s.editor.suppressEvents);
    EXPECT_EQ(s.editor.languageIndex, 3);
    EXPECT_EQ(s.image, before);
}

// Logo item 4 has code 8, so with the byte forced to 0x30 the language choice rewrites it to 0x38,
// keeping the high nibble; the width stays 21 because the logo is not item 0.
TEST(Language, ReappliesTheLogoSelection) {
    ProgramState s = defaultState();
    ASSERT_TRUE(applyLogoChoice(s, 4));
    s.image[0x3F] = 0x30;  // the selector, not the byte, decides
    ASSERT_TRUE(applyLanguageChoice(s, 1));
    EXPECT_EQ(s.image[0x3F], 0x38);
    EXPECT_EQ(s.editor.powerUpMaxLength, 21);
}

// Item 0 writes code 0 and gives a 16-character bold power-up line; every other item gives 21.
// 0xA7 checks that the high nibble survives.
TEST(Logo, CodeAndPowerUpWidth) {
    const int codes[7] = {0, 2, 5, 6, 8, 11, 15};
    for (int item = 0; item < 7; ++item) {
        ProgramState s = defaultState();
        s.image[0x3F] = 0xA7;
        EXPECT_EQ(s.editor.powerUpMaxLength, 14);  // before any logo choice
        ASSERT_TRUE(applyLogoChoice(s, item));
        EXPECT_EQ(s.image[0x3F], 0xA0 | codes[item]) << item;
        EXPECT_EQ(s.editor.powerUpMaxLength, item == 0 ? 16 : 21) << item;
        EXPECT_EQ(powerUpBold(s), item == 0) << item;
        EXPECT_EQ(s.editor.logoIndex, item);
    }
    // Indexes outside 0..6 for the logo, and negative language indexes, return a result whose ok
    // is false.
    ProgramState s = defaultState();
    EXPECT_FALSE(applyLogoChoice(s, 7).ok);
    EXPECT_FALSE(applyLanguageChoice(s, -1).ok);
}

// Read-back takes the low nibble of each byte: known codes select their item, an unknown code (3)
// keeps the earlier selector, and the width follows the resulting logo index.
TEST(LanguageLogo, ReadBack) {
    struct Case {
        std::uint8_t logoByte, languageByte;
        int logoBefore, languageBefore;
        int logoAfter, languageAfter;
        std::uint8_t logoByteAfter;
    };
    const Case cases[] = {
        {0x00, 0x52, 3, 3, 0, 0, 0x00},
        {0x01, 0x50, 3, 3, 0, 0, 0x00},  // code 1 shows "English(Large)"; its click stores 0
        {0x02, 0x51, 0, 3, 1, 0, 0x02},
        {0x08, 0x56, 0, 0, 4, 2, 0x08},
        {0xFB, 0x5F, 0, 0, 5, 5, 0xFB},
        {0x03, 0x53, 4, 2, 4, 2, 0x08},  // unknown codes keep the selectors; the logo click rewrites its code
    };
    for (const auto& c : cases) {
        ProgramState s = defaultState();
        s.image[0x3F] = c.logoByte;
        s.image[0x3E] = c.languageByte;
        s.editor.logoIndex = c.logoBefore;
        s.editor.languageIndex = c.languageBefore;
        const PagerImage before = s.image;
        readLanguageLogo(s);
        EXPECT_EQ(s.editor.logoIndex, c.logoAfter) << int(c.logoByte);
        EXPECT_EQ(s.editor.languageIndex, c.languageAfter) << int(c.languageByte);
        EXPECT_EQ(s.image[0x3F], c.logoByteAfter) << int(c.logoByte);
        EXPECT_EQ(s.editor.powerUpMaxLength, c.logoAfter == 0 ? 16 : 21);
        EXPECT_FALSE(s.editor.suppressEvents);
        // No prompt set was loaded.
        EXPECT_EQ(slice(s.image, 0x100, 620), slice(before, 0x100, 620));
    }
}

// The current box picks a 20-byte record: boxes 0 to 30 start at 0x100 plus 20 per box (box 5 at
// 0x164), 31 and 32 are the history pair at 0x3B8 and 0x3CC, 40 lies in the source block at 0x5CC,
// and 65 is the flash-only record at 0xA0.
TEST(LoadDefault, RestoresOneRecordFromTheLanguageTables) {
    using L = PromptLanguage;
    struct Case {
        const char* name;
        int language;
        int box;
        int address;
        Bytes expected;
        bool history;  // the language's history pair is restored as well
    };
    // Returns the 20-byte record at `offset` within a table.
    auto rec = [](const Bytes& table, int offset) {
        return Bytes(table.begin() + offset, table.begin() + offset + 20);
    };
    const Case cases[] = {
        {"English menu", 0, 1, 0x114, rec(systemPromptSet(L::English), 0x14), false},
        {"German flash-only", 3, 65, 0xA0, rec(flashOnlyRecord(L::German), 0), true},
        {"German menu", 3, 5, 0x164, rec(systemPromptSet(L::German), 0x64), true},
        {"French greeting", 2, 0, 0x100, rec(systemPromptSet(L::French), 0), true},
        {"Spanish SET HISTORY is English", 1, 31, 0x3B8, rec(defaultSecondBlock(), 0x3B8 - 0x36C), false},
        {"German HISTORY SET from the second block, then the German pair", 3, 32, 0x3CC,
         rec(historyPair(L::German), 20), true},
        {"source prompt", 0, 40, 0x5CC, rec(defaultSourcePromptBlock(), 0x5CC - 0x540), false},
        {"Spanish flash-only", 1, 65, 0xA0, rec(flashOnlyRecord(L::Spanish), 0), false},
        {"Danish uses English", 4, 5, 0x164, rec(systemPromptSet(L::English), 0x64), false},
        {"Swedish flash-only uses English", 5, 65, 0xA0, rec(flashOnlyRecord(L::English), 0), false},
    };
    // Besides the target record, only the history pair may change, and only where `history` is
    // set; every other marked byte must still be 0xEE.
    for (const auto& c : cases) {
        ProgramState s = defaultState();
        dirtyPrompts(s.image);
        s.editor.languageIndex = c.language;
        s.editor.currentPrompt = c.box;
        ASSERT_TRUE(loadDefaultPrompt(s, 0)) << c.name;
        EXPECT_EQ(slice(s.image, c.address, 20), c.expected) << c.name;
        for (int a = 0; a < s.image.size(); ++a) {
            if (a >= c.address && a < c.address + 20) continue;
            const bool inHistory = a >= 0x3B8 && a < 0x3E0;
            if (c.history && inHistory) continue;
            const bool wasDirty = (a >= 0xA0 && a < 0xB4) || (a >= 0x100 && a < 0x36C) || inHistory ||
                                  (a >= 0x540 && a < 0x7C0);
            if (wasDirty) {
                ASSERT_EQ(s.image[a], 0xEE) << c.name << " address " << a;
            }
        }
        if (c.history) {
            EXPECT_EQ(slice(s.image, 0x3B8, 40), historyPair(static_cast<L>(c.language))) << c.name;
        }
    }
}

// Boxes 65 and 31 were both overwritten, yet restoring box 65 alone brings back the German
// flash-only text and both German history texts.
TEST(LoadDefault, GermanRestoresNurBlinkenAndBothHistoryTexts) {
    ProgramState s = defaultState();
    ASSERT_TRUE(applyLanguageChoice(s, 3));
    ASSERT_TRUE(storePrompt(s.image, 65, "XX"));
    ASSERT_TRUE(storePrompt(s.image, 31, "YY"));
    s.editor.currentPrompt = 65;
    ASSERT_TRUE(loadDefaultPrompt(s, 1));
    EXPECT_EQ(promptText(s.image, 65).value(), "   Nur Blinken");
    EXPECT_EQ(promptText(s.image, 31).value(), "   Verlauf einst.");
    EXPECT_EQ(promptText(s.image, 32).value(), "     Verlauf einst.");
}
