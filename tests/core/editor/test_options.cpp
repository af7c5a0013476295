/*
 * Checks the option editors that read and write single bytes or bit fields of a pager image. They
 * cover function-bit display, alert type and priority per capcode, alert lengths and memory,
 * battery thresholds, menu slots, tone, zoom, lockout, out-of-service, password and contrast. Each
 * test starts from buildDefaultImage or a fresh image of the model's size, pokes raw bytes at
 * fixed addresses, then calls a setter and its matching reader and compares the stored bytes with
 * the list item or text shown. A setter's result is tested as true on success and through ok,
 * message and icon on refusal. Several readers return an empty optional when a byte matches no
 * list item, while loadFunctionBits uses -1 instead.
 */
#include <gtest/gtest.h>

#include "core/editor/options.h"
#include "core/image/address_map.h"
#include "core/image/default_images.h"
#include "core/messages.h"
#include "core/model/pager_model.h"

using namespace ql480;

TEST(FunctionBits, Summaries) {
    PagerImage image = buildDefaultImage();
    // Capcode index c keeps its four display bytes at 0x390 + 4c and its four alert-type bytes at
    // 0x370 + 4c, one per function bit A..D; for c = 3 that is 0x39C and 0x37C. The summaries map
    // display 2 to A, 5 to '-' and 4 to T, and type 0x00 to P, 0x0F to F, 0xFF to G and 0x03 to 3.
    const std::uint8_t disp[4] = {2, 2, 5, 4}, type[4] = {0x00, 0x0F, 0xFF, 0x03};
    for (int f = 0; f < 4; ++f) {
        image[0x39C + f] = disp[f];
        image[0x37C + f] = type[f];
    }
    // Priority bits pack two capcodes into each byte: index 3 owns the high nibble of 0x33, with
    // bit 4 as function A, so 0x30 (bits 4 and 5) reads vv--.
    image[0x33] = 0x30;
    EXPECT_EQ(displaySummary(image, 3), "AA-T");
    EXPECT_EQ(typeSummary(image, 3), "PFG3");
    EXPECT_EQ(prioritySummary(image, 3), "vv--");
    EXPECT_EQ(prioritySummary(image, 2), "----");  // bits 0..3 of 0x33 belong to capcode index 2
    // 0x09 sets bits 0 and 3 of the low nibble, so capcode 2 shows functions A and D and capcode 3
    // shows none.
    image[0x33] = 0x09;
    EXPECT_EQ(prioritySummary(image, 2), "v--v");
    EXPECT_EQ(prioritySummary(image, 3), "----");
    // Display codes 0, 1 and 3 read N, P and I; 6, like 5 above, has no letter and shows '-'.
    image[0x390] = 0;
    image[0x391] = 1;
    image[0x392] = 3;
    image[0x393] = 6;
    EXPECT_EQ(displaySummary(image, 0), "NPI-");
    // The untouched default image must read types 1234 for capcode index 1 and display AAAA for
    // index 7.
    EXPECT_EQ(typeSummary(buildDefaultImage(), 1), "1234");
    EXPECT_EQ(displaySummary(buildDefaultImage(), 7), "AAAA");
}

// The setters take a capcode index, a function bit 0..3 (A..D) and a list item, and write at the
// same 0x390 or 0x370 + 4 × capcode + function offsets, here 0x390 + 20 + 2 for capcode 5,
// function C.
TEST(FunctionBits, DialogStoresAndShows) {
    PagerImage image = buildDefaultImage();
    ASSERT_TRUE(setFunctionBitDisplay(image, 5, 2, 4));
    EXPECT_EQ(image[0x390 + 20 + 2], 4);
    // Alert-type items are not all stored as their numbers: item 16 (Group) becomes 0xFF and item
    // 0 becomes 0x00, while item 10 is stored as 10.
    ASSERT_TRUE(setFunctionBitAlertType(image, 5, 1, 16));
    EXPECT_EQ(image[0x370 + 20 + 1], 0xFF);
    ASSERT_TRUE(setFunctionBitAlertType(image, 5, 0, 0));
    EXPECT_EQ(image[0x370 + 20], 0x00);
    ASSERT_TRUE(setFunctionBitAlertType(image, 5, 3, 10));
    EXPECT_EQ(image[0x370 + 23], 10);
    image[0x34] = 0x0F;
    ASSERT_TRUE(setFunctionBitPriority(image, 5, 1, true));  // capcode index 5: byte 0x34, bits 4..7
    // Function B of capcode 5 is bit 5, so 0x0F | 0x20 = 0x2F; the next call clears bit 0 for
    // capcode 4, function A, giving 0x2E without touching capcode 5's nibble.
    EXPECT_EQ(image[0x34], 0x2F);
    ASSERT_TRUE(setFunctionBitPriority(image, 4, 0, false));  // capcode index 4: byte 0x34, bits 0..3
    EXPECT_EQ(image[0x34], 0x2E);

    // The caption counts capcodes from one, so index 5 reads #6; pri comes from the high nibble
    // 0x2 of 0x2E, which is function B alone.
    const auto v = loadFunctionBits(image, 5);
    EXPECT_EQ(v.caption, "#6");
    EXPECT_EQ(v.disp, (std::array<int, 4>{2, 2, 4, 2}));
    EXPECT_EQ(v.type, (std::array<int, 4>{0, 16, 14, 10}));
    EXPECT_EQ(v.pri, (std::array<bool, 4>{false, true, false, false}));

    // A byte no list item stands for shows no selection.
    image[0x390] = 9;
    image[0x370] = 0x20;
    const auto w = loadFunctionBits(image, 0);
    EXPECT_EQ(w.disp[0], -1);
    EXPECT_EQ(w.type[0], -1);

    EXPECT_EQ(typeItems()[16], "Group");
    EXPECT_EQ(typeItems()[10], "Mail Drop A");
    // Display item 6 lies outside the display list and capcode index 8 lies past the eighth
    // capcode, so both setters refuse.
    EXPECT_FALSE(setFunctionBitDisplay(image, 0, 0, 6).ok);
    EXPECT_FALSE(setFunctionBitAlertType(image, 8, 0, 0).ok);
}

// Alert lengths are indexed 0 for the personal alert and 1..15 for mail drops 1..F; memory entries
// 0..14 hold text and entry 15 reads as empty.
TEST(Alerts, StatusTable) {
    PagerImage image = buildDefaultImage();
    auto s = alertStatus(image);
    EXPECT_EQ(s.length[0], "08");
    EXPECT_EQ(s.length[5], "--");
    EXPECT_EQ(s.memory[0], "30");
    EXPECT_EQ(s.memory[14], "15");
    EXPECT_FALSE(s.memory[15].has_value());

    ASSERT_TRUE(setMailDropAlert(image, 4, 3));  // mail drop 5 "16 sec"
    // Mail-drop index i (mail drop i + 1) is enabled by bit i of 0x37 for i below 8 and by bit i -
    // 8 of 0x38 above that, and its length byte sits at 0x91 + i; index 4 gives bit 4 (0x10) and
    // byte 0x95.
    EXPECT_EQ(image[0x37], 0x10);
    EXPECT_EQ(image[0x95], 16);
    EXPECT_EQ(alertStatus(image).length[5], "16");
    ASSERT_TRUE(setMailDropAlert(image, 4, 0));  // "Disable" keeps the length byte
    EXPECT_EQ(image[0x37], 0x00);
    EXPECT_EQ(image[0x95], 16);
    EXPECT_EQ(alertStatus(image).length[5], "--");

    ASSERT_TRUE(setMailDropAlert(image, 14, 1));  // mail drop F "Beep": byte 0x38 bit 6
    EXPECT_EQ(image[0x38], 0x40);
    EXPECT_EQ(image[0x9F], 0);
    // Beep is stored as a length byte of 0 and reads BP; 1 sec is stored as 1 and reads 01.
    EXPECT_EQ(alertStatus(image).length[15], "BP");
    ASSERT_TRUE(setMailDropAlert(image, 8, 2));  // mail drop 9 "1 sec": byte 0x38 bit 0
    EXPECT_EQ(image[0x38], 0x41);
    EXPECT_EQ(alertStatus(image).length[9], "01");
    image[0x99] = 5;  // a length with no text leaves the label as it was
    EXPECT_FALSE(alertStatus(image).length[9].has_value());
    // The dialog reads the same bytes: an unknown length gives no item, a length of 0 gives item 1
    // (Beep), and the first mail drop of the default image reads item 0, Disable.
    EXPECT_FALSE(loadAlertDialog(image).mail[8].has_value());
    EXPECT_EQ(loadAlertDialog(image).mail[14], 1);
    EXPECT_EQ(loadAlertDialog(image).mail[0], 0);

    // Personal-alert items 0..4 show 02, 08, 16, 32 and CT in status entry 0 and read back as the
    // same item in the dialog; a byte of 7 at 0x90 matches none of them.
    const std::pair<int, const char*> personal[] = {{0, "02"}, {1, "08"}, {2, "16"}, {3, "32"}, {4, "CT"}};
    for (const auto& [item, text] : personal) {
        ASSERT_TRUE(setPersonalAlertLength(image, item));
        EXPECT_EQ(alertStatus(image).length[0], text);
        EXPECT_EQ(loadAlertDialog(image).personal, item);
    }
    image[0x90] = 7;
    EXPECT_FALSE(alertStatus(image).length[0].has_value());
    EXPECT_FALSE(loadAlertDialog(image).personal.has_value());
}

// Status memory is the stored byte divided by four with a half rounded up, as the cases bear out:
// 10 → 2.5 → 03, 6 → 1.5 → 02, 9 → 2.25 → 02 and 255 → 63.75 → 64.
TEST(Alerts, MemoryRoundsHalfUp) {
    const std::pair<int, const char*> cases[] = {{10, "03"}, {120, "30"}, {0, "00"}, {9, "02"}, {255, "64"}, {6, "02"}};
    for (const auto& [byte, text] : cases) {
        PagerImage image(model::ql480Model().size);
        // Entry 0 of the memory column comes from 0x6C and entry 14 from 0x1E + 13; both are set
        // so the rounding is checked at each.
        image[0x6C] = static_cast<std::uint8_t>(byte);
        image[0x1E + 13] = static_cast<std::uint8_t>(byte);
        const auto s = alertStatus(image);
        EXPECT_EQ(s.memory[0], text) << byte;
        EXPECT_EQ(s.memory[14], text) << byte;
    }
}

// Battery levels 0, 1 and 2 (Low, Med, High) live at 0x8D, 0x8E and 0x8F; list item 0 stores 149
// and item 6 stores 121, and the default image reads items 8, 6 and 4.
TEST(Battery, LevelsAndTheOrderingWarning) {
    PagerImage image = buildDefaultImage();
    EXPECT_EQ(batteryLevelItem(image, 0), 8);  // "1.19V"
    EXPECT_EQ(batteryLevelItem(image, 1), 6);  // "1.29V"
    EXPECT_EQ(batteryLevelItem(image, 2), 4);  // "1.39V"
    Outcome o = applyBatteryLevel(image, 2, 0);
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(o.message.empty());
    EXPECT_EQ(image[0x8F], 149);
    o = applyBatteryLevel(image, 0, 6);  // Low = Med: stored, then the warning
    EXPECT_TRUE(o.ok);
    // Out-of-order levels are still written and the outcome stays ok; only the message and the
    // Critical icon signal the problem.
    EXPECT_EQ(o.message, msg::kBatteryLevelOrder);
    EXPECT_EQ(o.icon, Icon::Critical);
    EXPECT_EQ(image[0x8D], 121);
    o = applyBatteryLevel(image, 1, 0);  // Med above High
    EXPECT_EQ(o.message, msg::kBatteryLevelOrder);
    EXPECT_EQ(image[0x8E], 149);
    image[0x8D] = 100;
    // 100 matches no list item, so the reader gives no item rather than the nearest level.
    EXPECT_FALSE(batteryLevelItem(image, 0).has_value());
}

// Each case disables some of the seven menu items and checks the slot bytes 0x78..0x7E, bit 5 of
// 0x3D, which of tone and zoom stays visible, and that disabledMenuItems reads the same flags
// back.
TEST(Menu, SlotsAndBit5) {
    struct Case {
        std::array<bool, 7> disabled;
        std::array<std::uint8_t, 7> slots;
        int bit5;
        bool tone, zoom;
    };
    // Enabled items are packed at the end of the slots in item order, each as 7 + item number, and
    // the front is filled with 0x20 for each disabled item: with items 1 and 5 enabled the last
    // two slots are 0x08 and 0x0C. Bit 5 of 0x3D is set whenever any item is disabled, and in
    // these cases tone stays visible exactly when item 6 is disabled.
    const Case cases[] = {
        {{true, false, true, true, true, false, true}, {0x20, 0x20, 0x20, 0x20, 0x20, 0x08, 0x0C}, 1, true, true},
        {{false, false, false, false, false, false, false}, {7, 8, 9, 10, 11, 12, 13}, 0, false, false},
        {{true, true, true, true, true, true, true}, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}, 1, true, true},
        {{true, true, true, true, true, true, false}, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x0D}, 1, false, true},
        {{false, true, false, true, false, true, false}, {0x20, 0x20, 0x20, 7, 9, 11, 13}, 1, false, false},
    };
    for (const auto& c : cases) {
        PagerImage image = buildDefaultImage();
        // 0x0C in 0x3D and tone 32 in 0x2E are markers: the first checks that only bit 5 is
        // rewritten, the second shows whether the tone byte gets reset.
        image[0x3D] = 0x0C;
        image[0x2E] = 32;
        const MenuResult r = applyMenuCheck(image, c.disabled);
        for (int s = 0; s < 7; ++s) EXPECT_EQ(image[0x78 + s], c.slots[static_cast<std::size_t>(s)]) << s;
        EXPECT_EQ((image[0x3D] >> 5) & 1, c.bit5);
        EXPECT_EQ(image[0x3D] & 0xDF, 0x0C);
        EXPECT_EQ(r.toneVisible, c.tone);
        EXPECT_EQ(r.zoomVisible, c.zoom);
        EXPECT_EQ(image[0x2E], c.tone ? 32 : 1);  // a hidden tone selector goes back to "Tone 1"
        EXPECT_EQ(disabledMenuItems(image), c.disabled);
    }
    PagerImage image(model::ql480Model().size);
    // 0x0E would stand for item 7, which does not exist, so the slots cannot be read back into
    // flags.
    const std::array<std::uint8_t, 7> bad = {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x0E};
    for (int s = 0; s < 7; ++s) image[0x78 + s] = bad[static_cast<std::size_t>(s)];
    EXPECT_FALSE(disabledMenuItems(image).has_value());
}

// The ProgramState overload returns no result and changes no byte while editor.suppressEvents is
// set; once it is cleared, disabling all seven items writes 0x20 to the last slot.
TEST(Menu, NothingWhileEventsAreSuppressed) {
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    const PagerImage before = s.image;
    std::array<bool, 7> all;
    all.fill(true);
    s.editor.suppressEvents = true;
    EXPECT_FALSE(applyMenuCheck(s, all).has_value());
    EXPECT_EQ(s.image, before);
    s.editor.suppressEvents = false;
    ASSERT_TRUE(applyMenuCheck(s, all).has_value());
    EXPECT_EQ(s.image[0x7E], 0x20);
}

// Tone item 4 is stored as 32 at 0x2E and the default image reads item 0; a byte of 5 matches no
// item. Zoom is bit 4 of 0x3C, so item 1 turns 0x40 into 0x50 and item 0 turns it back.
TEST(ToneZoom, StoreAndShow) {
    PagerImage image = buildDefaultImage();
    EXPECT_EQ(toneItem(image), 0);
    ASSERT_TRUE(applyToneChoice(image, 4));
    EXPECT_EQ(image[0x2E], 32);
    EXPECT_EQ(toneItem(image), 4);
    image[0x2E] = 5;
    EXPECT_FALSE(toneItem(image).has_value());
    image[0x3C] = 0x40;
    ASSERT_TRUE(applyZoomChoice(image, 1));
    EXPECT_EQ(image[0x3C], 0x50);
    EXPECT_EQ(zoomItem(image), 1);
    ASSERT_TRUE(applyZoomChoice(image, 0));
    EXPECT_EQ(image[0x3C], 0x40);
}

// Lockout lives in the low nibble of 0x3C: bit 2 means 240 seconds (item 5), bit 3 enables the
// others, and bits 0..1 carry items 1..4 as 0..3. Item 0 clears bits 2 and 3 but keeps bits 0..1,
// so 0x49 becomes 0x41 while 0x4C becomes 0x40. The reader tests bit 2 before bit 3, which is why
// 0x07 reads item 5 and 0x03 reads item 0.
TEST(Lockouts, SequentialLockoutSequence) {
    PagerImage image(model::ql480Model().size);
    image[0x3C] = 0x40;
    struct Step {
        int item;
        std::uint8_t after;
        int shown;
    };
    const Step steps[] = {
        {5, 0x4C, 5}, {2, 0x49, 2}, {0, 0x41, 0}, {4, 0x4B, 4}, {1, 0x48, 1}, {5, 0x4C, 5}, {0, 0x40, 0},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(applyLockoutChoice(image, s.item));
        EXPECT_EQ(image[0x3C], s.after) << s.item;
        EXPECT_EQ(lockoutItem(image), s.shown) << s.item;
    }
    image[0x3C] = 0x07;  // 240 s bit without the enable bit still reads "240 seconds"
    EXPECT_EQ(lockoutItem(image), 5);
    image[0x3C] = 0x03;
    EXPECT_EQ(lockoutItem(image), 0);
}

// Out-of-service uses bits 1..3 of 0x3D with codes 2, 4, 5, 6 and 7 for items 0..4; 0xF1 with item
// 1 becomes 0xF9, and bits 0 and 4..7 keep their values.
TEST(Lockouts, OutOfServiceControl) {
    PagerImage image(model::ql480Model().size);
    image[0x3D] = 0xF1;
    const std::pair<int, std::uint8_t> steps[] = {{1, 0xF9}, {4, 0xFF}, {3, 0xFD}, {0, 0xF5}, {2, 0xFB}};
    for (const auto& [item, after] : steps) {
        ASSERT_TRUE(applyOutOfServiceChoice(image, item));
        EXPECT_EQ(image[0x3D], after) << item;
        EXPECT_EQ(outOfServiceItem(image), item) << item;
    }
    EXPECT_EQ(outOfServiceItem(buildDefaultImage()), 3);  // "5 min"
}

// Accepted entries are padded with leading zeros to four digits. An empty entry is accepted but
// stores nothing, so the default 5183 remains. Every refusal carries the Exclamation icon and
// leaves the stored digits alone.
TEST(Password, Entries) {
    struct Case {
        const char* text;
        bool ok;
        const char* message;
        const char* shown;  // passwordText afterwards
    };
    const char* notNumber = msg::kNotDecimal;
    const char* range = msg::kPasswordRange;
    const Case cases[] = {
        {"1234", true, "", "1234"},
        {"7", true, "", "0007"},
        {"42", true, "", "0042"},
        {" 12", true, "", "0012"},
        {"0000", true, "", "0000"},
        {"9999", true, "", "9999"},
        {"", true, "", "5183"},
        {"12345", false, range, "5183"},
        {"  123", false, range, "5183"},
        {"-1", false, range, "5183"},
        {"abc", false, notNumber, "5183"},
        {"12a", false, notNumber, "5183"},
        {"1.5", false, notNumber, "5183"},  // a point would be dropped by the digit reading
        {"-0", false, notNumber, "5183"},
    };
    for (const auto& c : cases) {
        PagerImage image = buildDefaultImage();
        const Outcome o = passwordEntryTyped(image, c.text);
        EXPECT_EQ(o.ok, c.ok) << c.text;
        EXPECT_EQ(o.message, c.message) << c.text;
        if (!c.ok) {
            EXPECT_EQ(o.icon, Icon::Exclamation) << c.text;
        }
        EXPECT_EQ(passwordText(image), c.shown) << c.text;
    }
    PagerImage image = buildDefaultImage();
    // The four digits take one byte each, with the first at 0x3B3 and the last at 0x3B0, so 907 is
    // stored as 0, 9, 0, 7 from 0x3B3 down.
    EXPECT_EQ(image[0x3B3], 5);
    EXPECT_EQ(image[0x3B0], 3);
    ASSERT_TRUE(passwordEntryTyped(image, "907"));
    EXPECT_EQ(image[0x3B3], 0);
    EXPECT_EQ(image[0x3B2], 9);
    EXPECT_EQ(image[0x3B1], 0);
    EXPECT_EQ(image[0x3B0], 7);
}

// setContrast stores the slider value itself at 0x89 but returns 10 for 7. The grey helpers give
// 70 for 1 and 0 for 8, and 20 for 4, with 200 held at 255.
TEST(Contrast, SliderAndGrey) {
    PagerImage image = buildDefaultImage();
    EXPECT_EQ(image[0x89], 4);
    EXPECT_EQ(setContrast(image, 7), 10);
    EXPECT_EQ(image[0x89], 7);
    EXPECT_EQ(contrastGreyChanged(1), 70);
    EXPECT_EQ(contrastGreyChanged(8), 0);
    EXPECT_EQ(contrastGreyRefresh(4), 20);
    EXPECT_EQ(contrastGreyRefresh(200), 255);
    EXPECT_EQ(contrastText(7), "7");
}
