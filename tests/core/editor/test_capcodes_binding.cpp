/*
 * Tests for the pager image editor: decimal text parsing and rounding, storing and reading the
 * eight capcode records, the bit fields of each control kind, and the settings rows with their
 * click handlers and refresh. Capcode record i is the four bytes at 0x40 + 4 × i. The store calls
 * either change the image or leave it byte for byte as it was and return an Outcome with a message
 * and icon. refreshFromImage re-reads a whole image into the editor state and reports failures
 * through editor.imageCheckCode.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/editor/binding.h"
#include "core/editor/settings.h"
#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/numeric.h"
#include "core/image/default_images.h"
#include "core/messages.h"
#include "core/model/pager_model.h"

using namespace ql480;

// One text is one decimal number. An optional sign and surrounding spaces or tabs are allowed, and
// a bare leading or trailing point is allowed, but there must be at least one digit. Exponents,
// commas, inner spaces, hex and "&H" forms are refused.
TEST(Numeric, OneDecimalNumber) {
    struct Case {
        const char* text;
        bool numeric;
        double value;
    } cases[] = {
        {"1234567", true, 1234567}, {"12.5", true, 12.5}, {" -3 ", true, -3}, {"+7", true, 7},
        {".5", true, 0.5},          {"7.", true, 7},      {"\t42\t", true, 42}, {"0", true, 0},
        {"", false, 0},             {" ", false, 0},      {"+", false, 0},      {".", false, 0},
        {"-.", false, 0},           {"1e5", false, 0},    {"1,5", false, 0},    {"1 2", false, 0},
        {"0x10", false, 0},         {"1.2.3", false, 0},  {"--1", false, 0},    {"1-", false, 0},
        {"&H10", false, 0},         {"12a", false, 0},
    };
    // isNumeric and numericValue must agree, so numericValue returns a value exactly for the texts
    // isNumeric accepts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isNumeric(c.text), c.numeric);
        auto v = numericValue(c.text);
        EXPECT_EQ(v.has_value(), c.numeric);
        if (v) {
            EXPECT_DOUBLE_EQ(*v, c.value);
        }
    }
}

// nearestInt32 rounds half to even, so 12.5 gives 12 and 13.5 gives 14. It returns empty when the
// rounded value leaves the int32 range: 2147483647.5 rounds to 2147483648, and -2147483649 is
// below -2147483648.
TEST(Numeric, NearestIsHalfToEvenAndChecked) {
    EXPECT_EQ(*nearestInt32(12.5), 12);
    EXPECT_EQ(*nearestInt32(13.5), 14);
    EXPECT_EQ(*nearestInt32(-2.5), -2);
    EXPECT_EQ(*nearestInt32(2147483647.0), 2147483647);
    EXPECT_FALSE(nearestInt32(2147483647.5));
    EXPECT_FALSE(nearestInt32(-2147483649.0));
    EXPECT_EQ(*numericNearestInt32("1530062.5"), 1530062);
    EXPECT_FALSE(numericNearestInt32("abc"));
}

TEST(Numeric, HundredsOfDigitsAreStillOneNumber) {
    // A 1 followed by 400 zeros is beyond the double range, so it parses to infinity. The text
    // with 400 zeros after the point underflows to 0.0. Both still count as numbers.
    const std::string huge = "1" + std::string(400, '0');
    const std::string tiny = "0." + std::string(400, '0') + "1";
    ASSERT_TRUE(isNumeric(huge));
    ASSERT_TRUE(numericValue(huge));
    EXPECT_TRUE(std::isinf(*numericValue(huge)));
    EXPECT_LT(*numericValue("-" + huge), 0);
    ASSERT_TRUE(numericValue(tiny));
    EXPECT_EQ(*numericValue(tiny), 0.0);
    EXPECT_FALSE(numericNearestInt32(huge));

    // The rules refuse such a text with their range message, not as "not a number".
    PagerImage im = buildDefaultImage();
    // Infinity is out of the capcode range, so storing it fails with the range message and not
    // with kNotNumeric. The underflowed text stores as capcode 0.
    EXPECT_EQ(storeCapcode(im, 0, huge).message, msg::kCapcodeRange);
    EXPECT_EQ(storeCapcode(im, 0, "-" + huge).message, msg::kCapcodeRange);
    ASSERT_TRUE(storeCapcode(im, 0, tiny).ok);
    EXPECT_EQ(capcodeValue(im, 0), 0);
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    s.editor.band = 2;
    s.editor.freqEntry = huge;
    // The frequency entry treats infinity the same way: band 2 gives its range message and marks
    // the entry rejected.
    EXPECT_EQ(applyFrequencyEntry(s).message, "Frequency setting error(1300000 < = Frequency < =1800000 )");
    EXPECT_TRUE(s.editor.entryRejected);
}

namespace {
// Formats capcode record index as four hex bytes, for example "A7 E0 00 00". The 16-byte buffer
// holds the 11 characters and the terminator.
std::string record(const PagerImage& im, int index) {
    char buf[16];
    const int a = 0x40 + 4 * index;
    std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X", im[a], im[a + 1], im[a + 2], im[a + 3]);
    return buf;
}
}  // namespace

// The cases trace the packing of a 21-bit capcode into bytes 1..3 of the record. Bits 5..7 of byte
// 1 are kept. The low 3 bits of the value go to bits 2..4. The rest of the value, shifted right 3,
// goes to bits 0..1 of byte 1 and to bytes 2..3. For example, 77 = 9 × 8 + 5 gives 0xE0 | 5 << 2 =
// F4, then 00 09.
TEST(Capcodes, StoreTable) {
    struct Case {
        const char* text;
        const char* message;  // nullptr: stored
        const char* record;   // record 2 after the entry, starting from A7 E0 00 00
        const char* shown;
    } cases[] = {
        {"1234567", nullptr, "A7 FE 5A D0", "1234567"},
        {"2097151", nullptr, "A7 FF FF FF", "2097151"},
        {"0", nullptr, "A7 E0 00 00", "0000000"},
        {"8", nullptr, "A7 E0 00 01", "0000008"},
        {"12.5", nullptr, "A7 F0 00 01", "0000012"},   // ties to even
        {"13.5", nullptr, "A7 F8 00 01", "0000014"},
        {"2097150.5", nullptr, "A7 FB FF FF", "2097150"},
        {" 77 ", nullptr, "A7 F4 00 09", "0000077"},
        {"", nullptr, "A7 E0 00 00", "0000000"},        // empty: nothing happens
        {"2097152", msg::kCapcodeRange, "A7 E0 00 00", "0000000"},
        {"2097151.1", msg::kCapcodeRange, "A7 E0 00 00", "0000000"},
        {"-1", msg::kCapcodeRange, "A7 E0 00 00", "0000000"},
        {"-0.1", msg::kCapcodeRange, "A7 E0 00 00", "0000000"},
        {"12a", msg::kNotNumeric, "A7 E0 00 00", "0000000"},
        {"1e3", msg::kNotNumeric, "A7 E0 00 00", "0000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PagerImage im = buildDefaultImage();
        // Record 2 is set to A7 E0 00 00 so the kept bits and byte 0 are known before each entry.
        for (int a = 0x48; a < 0x4C; ++a) im[a] = 0;
        im[0x48] = 0xA7;
        im[0x49] = 0xE0;
        const PagerImage before = im;
        // Non-integral texts are rounded half to even first, and the result must lie in
        // 0..2097151. Refusals leave the image unchanged.
        const Outcome o = storeCapcode(im, 2, c.text);
        if (c.message) {
            EXPECT_FALSE(o.ok);
            EXPECT_EQ(o.message, c.message);
            EXPECT_EQ(o.icon, Icon::Exclamation);
            EXPECT_EQ(im, before);
        } else {
            EXPECT_TRUE(o.ok);
        }
        EXPECT_EQ(record(im, 2), c.record);
        EXPECT_EQ(capcodeText(im, 2), c.shown);
        // Each case, refused or stored, may change only bytes 0x49..0x4B. Byte 0 of the record
        // (0x48) and every other address must stay as they were.
        for (int a = 0; a < im.size(); ++a)
            if (a < 0x49 || a > 0x4B) {
                ASSERT_EQ(im[a], before[a]) << "address " << a;
            }
    }
}

TEST(Capcodes, DefaultRecordsReadBack) {
    const PagerImage im = buildDefaultImage();
    // The default first record 61 1E 5A D0 unpacks to frame bits 7 and address 0x25AD0, which is
    // 0x25AD0 × 8 + 7 = 1234567.
    EXPECT_EQ(record(im, 0), "61 1E 5A D0");
    const auto texts = capcodeTexts(im);
    const char* expected[] = {"1234567", "1234560", "1234561", "1234562", "1234563", "1234564", "1234565", "1234566"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(texts[i], expected[i]);
}

// Each keystroke's text is stored at once, so "1", "12" and "123" each land in the record in turn.
TEST(Capcodes, TypingStoresEachIntermediateNumber) {
    PagerImage im = buildDefaultImage();
    for (const char* t : {"1", "12", "123"}) ASSERT_TRUE(storeCapcode(im, 0, t).ok);
    EXPECT_EQ(capcodeValue(im, 0), 123);
    // An empty text succeeds without writing, so the last typed number stays in the record.
    ASSERT_TRUE(storeCapcode(im, 0, "").ok);  // erased: the last number stays
    EXPECT_EQ(capcodeText(im, 0), "0000123");
    EXPECT_EQ(im[0x40], 0x61) << "byte 0 (enable bit and more) is never touched";
}

// increaseCapcode adds 1 to the stored value. At 2097151 it refuses with the limit message for
// record 1, shown to the user as number 2, and leaves the image unchanged.
TEST(Capcodes, AutoIncrease) {
    PagerImage im = buildDefaultImage();
    ASSERT_TRUE(increaseCapcode(im, 0).ok);
    EXPECT_EQ(capcodeText(im, 0), "1234568");
    ASSERT_TRUE(storeCapcode(im, 1, "2097150").ok);
    ASSERT_TRUE(increaseCapcode(im, 1).ok);
    EXPECT_EQ(capcodeValue(im, 1), 2097151);
    const PagerImage before = im;
    const Outcome o = increaseCapcode(im, 1);
    EXPECT_EQ(o.message, msg::capcodeAtLimit(2));
    EXPECT_EQ(o.icon, Icon::Exclamation);
    EXPECT_EQ(im, before);
    // Carry across the frame bits into the address bytes: 7 -> 8.
    ASSERT_TRUE(storeCapcode(im, 3, "7").ok);
    ASSERT_TRUE(increaseCapcode(im, 3).ok);
    EXPECT_EQ(capcodeText(im, 3), "0000008");
}

namespace {
// Parses a tag text that the test knows to be valid. The optional is dereferenced without a check.
FieldTag tag(const char* text) { return *parseFieldTag(text); }
}  // namespace

// Each case sets one byte, checks what the control shows, then stores an item and checks the byte.
// chkN shows the inverted bit. chkSource is checked only when the whole byte equals 1, and it
// stores 1 or 0 into the whole byte. The Lng cases map items and codes both ways: codes 1, 2, 8,
// 11 and 15 correspond to items 0, 1, 4, 5 and 6, and code 3 shows -1.
TEST(Binding, ShownAndStoredPerKind) {
    struct Case {
        const char* name;
        const char* tag;
        int address;
        std::uint8_t before;
        int shown;
        int store;
        std::uint8_t after;
    } cases[] = {
        {"chk set", "&H36,7,1,chk", 0x36, 0x06, 0, 1, 0x86},
        {"chk clear", "&H36,1,1,chk", 0x36, 0x06, 1, 0, 0x04},
        {"chkN shows inverted", "&H31,4,1,chkN", 0x31, 0xFF, 0, 1, 0xEF},
        {"chkN unchecked stores 1", "&H39,3,1,chkN", 0x39, 0x41, 1, 0, 0x49},
        {"chkSource exactly 1", "&H7C7,0,8,chkSource", 0x7C7, 0x01, 1, 0, 0x00},
        {"chkSource 2 shows unchecked", "&H7C7,0,8,chkSource", 0x7C7, 0x02, 0, 1, 0x01},
        {"cbo two bits", "&H3C,6,2,cbo", 0x3C, 0x40, 1, 3, 0xC0},
        {"cbo one bit", "&H457,6,1,cbo", 0x457, 0xFF, 1, 0, 0xBF},
        {"Lng code 1 is large", "&H3F,0,4,Lng", 0x3F, 0x01, 0, 4, 0x08},
        {"Lng code 11", "&H3F,0,4,Lng", 0x3F, 0xAB, 5, 6, 0xAF},
        {"Lng code 3 has no item", "&H3F,0,4,Lng", 0x3F, 0x03, -1, 1, 0x02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PagerImage im = buildDefaultImage();
        im[c.address] = c.before;
        EXPECT_EQ(shownValue(im, tag(c.tag)), c.shown);
        storeValue(im, tag(c.tag), c.store);
        EXPECT_EQ(im[c.address], c.after);
    }
}

TEST(Binding, BaudRateWritesItsDependentFields) {
    struct Case {
        int item;
        std::uint8_t b61, b62, b63;
    } cases[] = {
        {0, 0x21, 0x01, 0x29},  // bits 3..4 = 0, bits 0..1 = 1; 0x63 bits 6..7 = 0
        {1, 0x2A, 0x41, 0xA9},
        {2, 0x33, 0xF3, 0x69},  // 0x2A becomes 0x33: bits 3..4 = 2, bits 0..1 = 3, bit 2 kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        PagerImage im = buildDefaultImage();
        im[0x61] = 0x2A;
        im[0x63] = 0xA9;
        storeValue(im, tag("&H61,3,2,cboBaud"), c.item);
        EXPECT_EQ(im[0x61], c.b61);
        EXPECT_EQ(im[0x62], c.b62);
        EXPECT_EQ(im[0x63], c.b63);
    }
    PagerImage im = buildDefaultImage();
    const PagerImage before = im;
    // Item 3 has no rate. The store throws ImageError before any byte is written.
    EXPECT_THROW(storeValue(im, tag("&H61,3,2,cboBaud"), 3), ImageError);
    EXPECT_EQ(im, before) << "a rate with no item writes nothing";
}

// Both RD key rows sit in one place on the window. ProgramState's settings.rdKeySwitchAlert, true
// unless cleared, decides which of the two rows offeredIn reports.
TEST(Binding, ControlTableAndRdKeyVariant) {
    const Setting& rdAlert = *findSetting(model::ql480Model(), "rd_key_switch_alert");
    const Setting& rdOff = *findSetting(model::ql480Model(), "rd_key_pager_off");
    EXPECT_EQ(rdAlert.caption, "RD Key Switch Alert");
    EXPECT_EQ(rdAlert.field.address, 0x31);
    EXPECT_EQ(rdAlert.field.kind, FieldKind::ChkN);
    EXPECT_EQ(rdOff.caption, "RD Key Pager Off");
    EXPECT_EQ(rdOff.field.address, 0x3D);
    EXPECT_EQ(rdOff.field.firstBit, 6);
    EXPECT_EQ(rdOff.field.kind, FieldKind::Chk);
    // One place, the site's setting choosing the binding in effect.
    EXPECT_EQ(rdAlert.place.area, rdOff.place.area);
    EXPECT_EQ(rdAlert.place.row, rdOff.place.row);
    ProgramState on{model::ql480Model()}, off{model::ql480Model()};
    off.settings.rdKeySwitchAlert = false;
    EXPECT_TRUE(offeredIn(rdAlert, on));
    EXPECT_FALSE(offeredIn(rdOff, on));
    EXPECT_FALSE(offeredIn(rdAlert, off));
    EXPECT_TRUE(offeredIn(rdOff, off));

    const Setting& src = *findSetting(model::ql480Model(), "source.64");
    EXPECT_EQ(src.control, ControlKind::Switch);
    EXPECT_EQ(src.field.address, 0x7DF);
    EXPECT_EQ(src.field.kind, FieldKind::ChkSource);
    // The 32 source switches are rows 0..31, so source.64 is the last row at 0x7DF.
    EXPECT_EQ(src.place.row, 31);
    EXPECT_EQ(findSetting(model::ql480Model(), "capcode8.on")->field.address, 0x5C);
    EXPECT_EQ(findSetting(model::ql480Model(), "capcode8.on")->caption, "ON");
    const Setting& baud = *findSetting(model::ql480Model(), "baud");
    EXPECT_EQ(baud.control, ControlKind::Selector);
    EXPECT_EQ(baud.choices, (std::vector<std::string>{"512 bps", "1200 bps", "2400 bps"}));
    EXPECT_EQ(findSetting(model::ql480Model(), "password_modification")->caption, "Password Modification Enable ");
    // The band row has no control of its own. That is why the descriptor test skips
    // ControlKind::None rows.
    EXPECT_EQ(findSetting(model::ql480Model(), "band")->control, ControlKind::None);
}

TEST(Binding, ClickHandlersAndVisibility) {
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    const std::uint8_t prompt30 = s.image[0x35A];
    const Setting& lamp = *findSetting(model::ql480Model(), "push_key_lamp_on");
    const Setting& del = *findSetting(model::ql480Model(), "rd_key_delete");
    const Setting& rd = *findSetting(model::ql480Model(), "rd_key_switch_alert");
    const Setting& direct = *findSetting(model::ql480Model(), "direct_show_lamp_on");
    const Setting& paging = *findSetting(model::ql480Model(), "paging_display");
    // A row without a visible predicate is always visible.
    auto visible = [&](const Setting& row) { return !row.visible || row.visible(s); };

    // Each row's store handler writes the image through the row's field and may have side effects.
    // The push key lamp bit (0x36 bit 7) decides whether the RD key rows are visible.
    ASSERT_TRUE(lamp.store(s, 1).ok);
    EXPECT_EQ(s.image.getField(0x36, 7, 1), 1);
    EXPECT_TRUE(visible(del));
    EXPECT_TRUE(visible(rd));
    ASSERT_TRUE(del.store(s, 1).ok);
    ASSERT_TRUE(lamp.store(s, 0).ok);
    EXPECT_FALSE(visible(del));
    EXPECT_FALSE(visible(rd));
    EXPECT_FALSE(visible(*findSetting(model::ql480Model(), "rd_key_pager_off")));
    // Hiding a row does not clear its bit, so 0x3D bit 7 stays set after the lamp is switched off.
    EXPECT_EQ(s.image.getField(0x3D, 7, 1), 1) << "a hidden box keeps its bit";
    EXPECT_EQ(s.image[0x35A], prompt30) << "the prompt text byte 0x35A is left alone";
    EXPECT_TRUE(visible(lamp));

    // paging_display item 0 hides direct_show_lamp_on, and item 1 shows it again.
    ASSERT_TRUE(paging.store(s, 0).ok);  // "Page Count"
    EXPECT_FALSE(visible(direct));
    ASSERT_TRUE(paging.store(s, 1).ok);  // "Direct"
    EXPECT_TRUE(visible(direct));

    // The baud row's handler also keeps editor.baudIndex in step with the image. It writes 0x62 =
    // 0xF3 for 2400 bps.
    ASSERT_TRUE(findSetting(model::ql480Model(), "baud")->store(s, 2).ok);
    EXPECT_EQ(s.editor.baudIndex, 2);
    EXPECT_EQ(s.image[0x62], 0xF3);

    const PagerImage before = s.image;
    // A value beyond a row's items (4 for read_timeout, 2 for a checkbox) is refused before
    // anything is written.
    EXPECT_FALSE(findSetting(model::ql480Model(), "read_timeout")->store(s, 4).ok);
    EXPECT_FALSE(findSetting(model::ql480Model(), "one_message_only")->store(s, 2).ok);
    EXPECT_EQ(s.image, before) << "a refused value writes nothing";

    // One Message Only on an image with 0x31 = 0xFF.
    s.image[0x31] = 0xFF;
    // On an image with 0x31 = 0xFF, One Message Only shows unchecked because it is inverted.
    // Checking it clears bit 4, which gives 0xEF.
    const Setting& one = *findSetting(model::ql480Model(), "one_message_only");
    EXPECT_EQ(shownValue(s.image, one.field), 0);
    ASSERT_TRUE(one.store(s, 1).ok);
    EXPECT_EQ(s.image[0x31], 0xEF);
}

TEST(Binding, RefreshRewritesBaudFieldsOnlyWhenTheShownRateChanges) {
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    s.editor.band = 2;
    s.editor.baudIndex = 1;
    s.image[0x62] = 0x99;  // inconsistent with 1200 bps, but the selector already shows 1200
    // The shown rate is already 1200 (baudIndex 1), so refresh leaves the inconsistent 0x62 as it
    // is and still reports check code 0.
    refreshFromImage(s);
    EXPECT_EQ(s.image[0x62], 0x99);
    EXPECT_EQ(s.editor.imageCheckCode, 0);

    // Only when the stored rate differs from the selector does refresh set baudIndex and rewrite
    // the dependent bytes, here 0x62 = 0xF3.
    s.image.setField(0x61, 3, 2, 2);  // a loaded 2400 bps image
    refreshFromImage(s);
    EXPECT_EQ(s.editor.baudIndex, 2);
    EXPECT_EQ(s.image[0x62], 0xF3);
}

TEST(Binding, RefreshStopsOnAValueWithNoItem) {
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    // Baud field value 3 has no selector item, so refresh stops with check code 1 before the
    // frequency text is read back.
    s.image.setField(0x61, 3, 3, 2);
    s.editor.freqEntry = "x";
    refreshFromImage(s);
    EXPECT_EQ(s.editor.imageCheckCode, 1);
    EXPECT_EQ(s.editor.freqEntry, "x") << "the read-back routines are not reached";

    ProgramState m{model::ql480Model()};
    m.image = buildDefaultImage();
    // The same check code 1 comes from a menu slot byte outside 7..13.
    m.image[0x7B] = 0x0E;  // a menu slot outside 7..13
    m.editor.freqEntry = "x";
    refreshFromImage(m);
    EXPECT_EQ(m.editor.imageCheckCode, 1);

    ProgramState ok{model::ql480Model()};
    ok.image = buildDefaultImage();
    // Spaces in 0x78..0x7E still refresh cleanly. The frequency entry then becomes the decimal of
    // the big-endian 32-bit value at 0x68.
    for (int a = 0x78; a < 0x7F; ++a) ok.image[a] = 0x20;
    refreshFromImage(ok);
    EXPECT_EQ(ok.editor.imageCheckCode, 0);
    EXPECT_EQ(ok.editor.freqEntry, std::to_string(ok.image.getBE(0x68, 4)));
}
