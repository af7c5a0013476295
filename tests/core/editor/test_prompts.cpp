/*
 * Checks the prompt editor, which keeps each prompt box as a 20-byte record in the pager image.
 * Each record holds a first byte whose low nibble is the indent and whose high nibble is kept,
 * then a length byte, up to 18 Windows-1252 text bytes, and whatever filler was already there.
 * storePrompt turns typed UTF-8 into such a record, and promptText and promptTexts turn records
 * back into box text, so the tests compare exact record bytes and round trips. Further tests cover
 * refusals, alignment to a box width, which box the align buttons act on, and the source-prompt
 * selector with its per-box switches.
 */
#include <gtest/gtest.h>

#include "core/editor/prompts.h"
#include "core/image/address_map.h"
#include "core/image/default_images.h"
#include "core/messages.h"
#include "core/model/pager_model.h"

using namespace ql480;

namespace {

// A 20-byte record: attribute/indent byte, length, text, then filler.
std::vector<std::uint8_t> record(const PagerImage& image, int address) {
    // Copies the 20 bytes of one record from address onward; callers pass record starts, which
    // keep address + 20 within the image.
    return {image.bytes().begin() + address, image.bytes().begin() + address + 20};
}

// Builds an expected record from its parts: the length byte is the byte count of text, which is
// already in the pager's single-byte encoding, and filler pads the rest up to 20 bytes.
std::vector<std::uint8_t> bytesOf(std::uint8_t first, const std::string& text, std::uint8_t filler) {
    std::vector<std::uint8_t> r{first, static_cast<std::uint8_t>(text.size())};
    for (char c : text) r.push_back(static_cast<std::uint8_t>(c));
    r.resize(20, filler);
    return r;
}

// A uniform fill makes any byte that a store writes, or fails to keep, stand out against value.
PagerImage filled(std::uint8_t value) {
    PagerImage image(model::ql480Model().size);
    std::fill(image.bytes().begin(), image.bytes().end(), value);
    return image;
}

}  // namespace

// Boxes 1..30 follow each other 20 bytes apart from 0x114 (box 5 at 0x114 + 80 = 0x164, box 30 at
// 0x358), and their tags give the address in decimal. Boxes 33..64 are the four function-bit
// prompts of each capcode from 0x540, so box 40 is 0x540 + 7 × 20 = 0x5CC, Cap#2 D. Box 0 and
// boxes from 31 on use &H hex tags, and labels are kept verbatim, including box 13's trailing
// blank.
TEST(PromptBoxes, TableOfTagsAndLabels) {
    struct Case {
        int box;
        const char* tag;
        int address;
        const char* label;
    };
    const Case cases[] = {
        {0, "&H100,1", 0x100, "Power up prompt"},
        {1, "276,0", 0x114, "NO PAGES ------->"},
        {5, "356,0", 0x164, "DELETE --------->"},
        {13, "516,0", 0x204, "TONE ONLY ------> "},
        {30, "856,0", 0x358, "CHIRP OFF------->"},
        {31, "&H3B8,0", 0x3B8, "SET HISTORY----->"},
        {32, "&H3CC,0", 0x3CC, "HISTORY SET----->"},
        {33, "&H540,0", 0x540, "Cap#1 Fun.Bit A"},
        {40, "&H5CC,0", 0x5CC, "Cap#2 Fun.Bit D"},
        {64, "&H7AC,0", 0x7AC, "Cap#8 Fun.Bit D"},
        {65, "&HA0,0", 0x0A0, "FLASH ONLY------>"},
    };
    const auto& boxes = promptBoxes();
    for (const auto& c : cases) {
        const auto& b = boxes[static_cast<std::size_t>(c.box)];
        EXPECT_EQ(b.tag, c.tag) << c.box;
        EXPECT_EQ(b.address, c.address) << c.box;
        EXPECT_EQ(b.label, c.label) << c.box;
    }
    // Only the power-up box has no tool tip; every other box warns of the small-font limit.
    EXPECT_EQ(boxes[0].toolTip, "");
    for (int i = 1; i < kPromptBoxCount; ++i)
        EXPECT_EQ(boxes[static_cast<std::size_t>(i)].toolTip, " Small Font ( Less than 19 characters ) ");
}

// The first byte's high nibble survives and its low nibble becomes the count of leading blanks,
// capped at 15 with the surplus moved to the end of the text. Trailing blanks are dropped, an
// empty or all-blank entry stores one blank, and UTF-8 letters become single Windows-1252 bytes (ü
// → 0xFC, ß → 0xDF).
TEST(PromptStore, TableOfTexts) {
    struct Case {
        const char* name;
        int box;
        std::uint8_t firstBefore;
        std::string text;
        std::vector<std::uint8_t> expected;  // the 20 bytes of the record after storing
    };
    const std::string blanks17(17, ' ');
    const Case cases[] = {
        {"indent 2, upper nibble kept", 5, 0x4A, "  MESSAGE DELETE", bytesOf(0x42, "MESSAGE DELETE", 0xEE)},
        {"17 blanks: indent 15, two moved to the end", 1, 0x00, blanks17 + "AB", bytesOf(0x0F, "AB  ", 0xEE)},
        {"15 blanks: indent 15, none moved", 1, 0x20, std::string(15, ' ') + "AB", bytesOf(0x2F, "AB", 0xEE)},
        {"trailing blanks dropped", 2, 0x71, "AB   ", bytesOf(0x70, "AB", 0xEE)},
        {"exactly 18 characters", 3, 0x00, "  ABCDEFGHIJKLMNOPQR", bytesOf(0x02, "ABCDEFGHIJKLMNOPQR", 0xEE)},
        {"empty box stores one blank", 4, 0x33, "", bytesOf(0x30, " ", 0xEE)},
        {"blanks only: their count is the indent, one blank stored", 4, 0x33, "     ", bytesOf(0x35, " ", 0xEE)},
        {"national characters", 65, 0x40, "Gr\xC3\xBC\xC3\x9F" "e", bytesOf(0x40, "Gr\xFC\xDF" "e", 0xEE)},
        {"source prompt", 64, 0x05, " NEWS 32", bytesOf(0x01, "NEWS 32", 0xEE)},
        {"history prompt", 32, 0x24, "HISTORY SET", bytesOf(0x20, "HISTORY SET", 0xEE)},
    };
    for (const auto& c : cases) {
        PagerImage image = filled(0xEE);
        const int a = promptBoxes()[static_cast<std::size_t>(c.box)].address;
        image[a] = c.firstBefore;
        const PagerImage before = image;
        const Outcome o = storePrompt(image, c.box, c.text);
        ASSERT_TRUE(o.ok) << c.name << ": " << o.message;
        EXPECT_EQ(record(image, a), c.expected) << c.name;
        // Nothing outside the record changed.
        for (int i = 0; i < image.size(); ++i)
            if (i < a || i >= a + 20) {
                // A store must stay inside its own 20 bytes, since records such as boxes 1..30 sit
                // directly next to each other.
                ASSERT_EQ(image[i], before[i]) << c.name << " address " << i;
            }
    }
}

// Box 0 also drives bit 0x02 of kPromptModes: an empty greeting clears it (0xFE → 0xFC) and stores
// one blank with length 1 at 0x101 and 0x102, while any text sets it again.
TEST(PromptStore, PowerUpModeFollowsTheGreeting) {
    PagerImage image = buildDefaultImage();
    image[addr::kPromptModes] = 0xFE;
    ASSERT_TRUE(storePrompt(image, 0, ""));
    EXPECT_EQ(image[addr::kPromptModes], 0xFC);
    EXPECT_EQ(image[0x101], 1);
    EXPECT_EQ(image[0x102], ' ');
    ASSERT_TRUE(storePrompt(image, 0, "  HELLO"));
    EXPECT_EQ(image[addr::kPromptModes], 0xFE);
    // Other boxes leave the mode alone.
    image[addr::kPromptModes] = 0xFC;
    ASSERT_TRUE(storePrompt(image, 1, "X"));
    ASSERT_TRUE(storePrompt(image, 2, ""));
    EXPECT_EQ(image[addr::kPromptModes], 0xFC);
}

// More than 18 characters after the leading blanks are refused with no icon, and trailing blanks
// count, as 17 letters plus two blanks shows. Control characters and code points that Windows-1252
// lacks are refused with an Exclamation, and the message shows controls in caret form (^J, ^M, ^I,
// ^[, ^?) along with their U+ number. Any refusal leaves every byte of the image unchanged.
TEST(PromptStore, RefusalsLeaveTheImageAlone) {
    struct Case {
        const char* name;
        int box;
        std::string text;
        std::string message;
        Icon icon;
    };
    const std::string tooLong = msg::kPromptTooLong;
    const Case cases[] = {
        {"19 characters", 1, "ABCDEFGHIJKLMNOPQRS", tooLong, Icon::None},
        {"19 after blanks", 0, "  ABCDEFGHIJKLMNOPQRS", tooLong, Icon::None},
        {"19 with trailing blanks", 2, "ABCDEFGHIJKLMNOPQ  ", tooLong, Icon::None},
        {"19 national characters", 3, std::string("\xC3\xBC") + "ABCDEFGHIJKLMNOPQR", tooLong, Icon::None},
        {"no code", 4, "A\xE6\x97\xA5",
         "The character \"\xE6\x97\xA5\" (U+65E5) has no code in the pager's character set (Windows-1252).",
         Icon::Exclamation},
        {"line feed", 3, "A\nB",
         "The character \"^J\" (U+000A) has no code in the pager's character set (Windows-1252).", Icon::Exclamation},
        {"carriage return", 0, "A\rB",
         "The character \"^M\" (U+000D) has no code in the pager's character set (Windows-1252).", Icon::Exclamation},
        {"tab", 40, "\tB", "The character \"^I\" (U+0009) has no code in the pager's character set (Windows-1252).",
         Icon::Exclamation},
        {"escape", 65, "A\x1b", "The character \"^[\" (U+001B) has no code in the pager's character set (Windows-1252).",
         Icon::Exclamation},
        {"delete", 5, "A\x7f" "B",
         "The character \"^?\" (U+007F) has no code in the pager's character set (Windows-1252).", Icon::Exclamation},
    };
    for (const auto& c : cases) {
        PagerImage image = buildDefaultImage();
        const PagerImage before = image;
        const Outcome o = storePrompt(image, c.box, c.text);
        EXPECT_FALSE(o.ok) << c.name;
        EXPECT_EQ(o.message, c.message) << c.name;
        EXPECT_EQ(o.icon, c.icon) << c.name;
        EXPECT_EQ(image, before) << c.name;
    }
}

// promptText restores the indent as leading blanks (0x42 → two blanks) and decodes Windows-1252
// 0xF6 to UTF-8 ö; storing the shown text again rebuilds the same first and length bytes.
TEST(PromptShow, IndentAndTextAsTheBoxShowsThem) {
    PagerImage image = filled(0x20);
    image[0x164] = 0x42;
    image[0x165] = 14;
    image.setText(0x166, "MESSAGE DELETE");
    EXPECT_EQ(promptText(image, 5).value(), "  MESSAGE DELETE");
    image[0xA0] = 0x40;
    image[0xA1] = 3;
    image.setText(0xA2, "L\xF6s");
    EXPECT_EQ(promptText(image, 65).value(), "L\xC3\xB6s");
    // What is stored comes back unchanged through the box.
    ASSERT_TRUE(storePrompt(image, 5, *promptText(image, 5)));
    EXPECT_EQ(image[0x164], 0x42);
    EXPECT_EQ(image[0x165], 14);
}

TEST(PromptShow, ARecordPastTheEndStopsTheRefresh) {
    PagerImage image = buildDefaultImage();
    image[0x7AD] = 255;  // box 64's text would run past address 2047
    std::array<std::string, kPromptBoxCount> boxes;
    boxes.fill("old");
    // promptTexts fills the boxes in index order and stops at the first record whose length runs
    // past the image, returning a nonzero result (4 here). Box 64 and every later box keep their
    // old text, even box 65, whose own record at 0xA0 is intact. A result of 0 means every box was
    // refreshed.
    EXPECT_EQ(promptTexts(image, boxes), 4);
    EXPECT_EQ(boxes[1], "      NO PAGES");
    EXPECT_EQ(boxes[63], "     NEWS 31");
    EXPECT_EQ(boxes[64], "old");
    EXPECT_EQ(boxes[65], "old");
    image[0x7AD] = 7;
    EXPECT_EQ(promptTexts(image, boxes), 0);
    EXPECT_EQ(boxes[64], "     NEWS 32");
    EXPECT_EQ(boxes[65], "   FLASH ONLY");
}

// Left drops blanks. Centre puts half of the free width in front, rounded down (21 − 10 = 11 → 5
// blanks for KESTROVANE), and Right puts all of it there (21 − 5 = 16 for SLEEP). Widths count
// characters, so Lös is three wide, and text longer than the width comes back unchanged.
TEST(PromptAlign, LeftCentreRight) {
    struct Case {
        std::string text;
        PromptAlign align;
        int width;
        std::string expected;
    };
    const Case cases[] = {
        {"  SLEEP  ", PromptAlign::Left, 21, "SLEEP"},
        {"SLEEP", PromptAlign::Centre, 21, std::string(8, ' ') + "SLEEP"},
        {"SLEEP", PromptAlign::Right, 21, std::string(16, ' ') + "SLEEP"},
        {"KESTROVANE", PromptAlign::Centre, 16, "   KESTROVANE"},
        {"KESTROVANE", PromptAlign::Centre, 21, "     KESTROVANE"},
        {"KESTROVANE", PromptAlign::Right, 14, "    KESTROVANE"},
        {"L\xC3\xB6s", PromptAlign::Right, 21, std::string(18, ' ') + "L\xC3\xB6s"},
        {"ABCDEFGHIJKLMNOPQRSTUVW", PromptAlign::Centre, 21, "ABCDEFGHIJKLMNOPQRSTUVW"},
    };
    for (const auto& c : cases) EXPECT_EQ(alignPrompt(c.text, c.align, c.width), c.expected) << c.text;
}

// Right alignment gives SLEEP 16 leading blanks. The indent holds only 15, so one blank moves to
// the end, and the record at 0x218 (box 14) gets length 6 with SLEEP followed by a blank.
TEST(PromptAlign, RightAlignedSleepStoresIndent15AndATrailingBlank) {
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    s.editor.currentPrompt = 14;  // "SLEEP"
    ASSERT_TRUE(alignAndStoreCurrentPrompt(s, PromptAlign::Right));
    EXPECT_EQ(s.image[0x218], 0x4F);
    EXPECT_EQ(s.image[0x219], 6);
    EXPECT_EQ(s.image.text(0x21A, 6), "SLEEP ");
    EXPECT_EQ(promptText(s.image, 14).value(), std::string(15, ' ') + "SLEEP ");
}

// Button set 0 acts on the current prompt, while set 1 acts on box 0 and makes it current. Box 0
// is as wide as editor.powerUpMaxLength, and other boxes are 21 wide. Before startup is done, only
// Left alignment moves focus to the box.
TEST(PromptAlign, ButtonsBesideThePowerUpBoxActOnBoxZero) {
    ProgramState s{model::ql480Model()};
    s.editor.currentPrompt = 12;
    EXPECT_EQ(alignButtonTarget(s, 0), 12);
    EXPECT_EQ(alignButtonTarget(s, 1), 0);
    EXPECT_EQ(s.editor.currentPrompt, 0);
    s.editor.powerUpMaxLength = 16;
    EXPECT_EQ(promptBoxWidth(s, 0), 16);
    EXPECT_EQ(promptBoxWidth(s, 7), 21);
    s.editor.startupDone = false;
    EXPECT_FALSE(alignFocusesBox(s, PromptAlign::Centre));
    EXPECT_TRUE(alignFocusesBox(s, PromptAlign::Left));
    s.editor.startupDone = true;
    EXPECT_TRUE(alignFocusesBox(s, PromptAlign::Centre));
}

// The source selector is bits 5 and 6 of kPromptModes: item 0 clears bit 6 and keeps bit 5 (0x6E →
// 0x2E), item 1 sets bit 6 and clears bit 5, and item 2 sets both; the other bits stay as they
// were.
TEST(SourcePrompts, SelectorBits) {
    struct Case {
        std::uint8_t before;
        int item;
        std::uint8_t after;
    };
    const Case cases[] = {
        {0x0E, 1, 0x4E}, {0x0E, 2, 0x6E}, {0x6E, 1, 0x4E}, {0x6E, 0, 0x2E}, {0x2E, 0, 0x2E}, {0x20, 2, 0x60},
    };
    for (const auto& c : cases) {
        PagerImage image(model::ql480Model().size);
        image[addr::kPromptModes] = c.before;
        ASSERT_TRUE(applySourceChoice(image, c.item));
        EXPECT_EQ(image[addr::kPromptModes], c.after) << int(c.before) << " item " << c.item;
    }
}

// Each function-bit box 33..64 has a switch byte at 0x7C0 + (box − 33), so box 40 uses 0x7C7, and
// boxes outside that range are refused. Only a byte of exactly 1 marks a box in use. checked and
// boxEnabled are indexed from box 33, and a box shows enabled only with source index 2 and its
// switch in use.
TEST(SourcePrompts, SwitchesAndBoxes) {
    PagerImage image = buildDefaultImage();
    ASSERT_TRUE(applySourceSwitch(image, 40, true));
    EXPECT_EQ(image[0x7C7], 1);
    image[0x7C8] = 2;  // only exactly 1 counts as in use
    auto v = sourcePromptView(image);
    EXPECT_EQ(v.sourceIndex, 0);
    EXPECT_FALSE(v.switchesEnabled);
    EXPECT_TRUE(v.checked[7]);
    EXPECT_FALSE(v.boxEnabled[7]);  // source prompts off: every box disabled

    ASSERT_TRUE(applySourceChoice(image, 2));
    v = sourcePromptView(image);
    EXPECT_EQ(v.sourceIndex, 2);
    EXPECT_TRUE(v.switchesEnabled);
    EXPECT_TRUE(v.boxEnabled[7]);
    EXPECT_FALSE(v.checked[8]);
    EXPECT_FALSE(v.boxEnabled[8]);
    EXPECT_FALSE(v.boxEnabled[0]);

    ASSERT_TRUE(applySourceSwitch(image, 40, false));
    EXPECT_EQ(image[0x7C7], 0);
    EXPECT_FALSE(applySourceSwitch(image, 32, true).ok);
    EXPECT_FALSE(applySourceSwitch(image, 65, true).ok);
}
