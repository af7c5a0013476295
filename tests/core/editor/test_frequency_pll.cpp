/*
 * Tests for the frequency entry and synthesizer logic. An entry in units of 100 Hz is checked
 * against the band's range, then against the channel grid of the chosen step and firmware
 * generation, and then stored with the PLL bytes derived from it. It also covers reading PLL
 * labels and the step back from an image, and the band and step selector handlers. Handlers read
 * and write ProgramState: the image plus editor fields such as band, channelStep, rohsStep,
 * legacyFirmware and the flags suppressEvents and refreshingFromImage.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "core/editor/binding.h"
#include "core/editor/frequency_pll.h"
#include "core/image/default_images.h"
#include "core/messages.h"
#include "core/model/pager_model.h"

using namespace ql480;

namespace {

// Formats count image bytes from address as space-separated two-digit hex, for example "00 13 D6
// 20".
std::string hex(const PagerImage& im, int address, int count) {
    std::string s;
    char buf[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", im[address + i]);
        if (i) s += ' ';
        s += buf;
    }
    return s;
}

// Only the selector of the chosen band gets the step: channelStep for band 2, rohsStep for band 3.
// Every other selector gets 0.
ProgramState stateFor(int band, int step, bool legacy) {
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    s.editor.band = band;
    s.editor.channelStep = band == 2 ? step : 0;
    s.editor.rohsStep = band == 3 ? step : 0;
    s.editor.legacyFirmware = legacy;
    return s;
}

// Short names for the step items used in the tables.
constexpr int A5K = kStep5KHz, A625 = kStep6_25KHz, AUTO = kStepAuto;
const char* kSpacing = msg::kChannelSpacing;

// One entry per row. The optional fields are compared only when message is null.
struct GridCase {
    const char* name;
    int band, step;
    bool legacy;
    const char* entry;
    const char* message;            // nullptr: accepted
    // expected after an accepted entry
    const char* bfreq = nullptr;    // 0x64..0x67
    const char* pllN = nullptr;     // 0x05..0x07
    const char* pllR = nullptr;     // 0x09..0x0B
    const char* incd = nullptr;     // 0x0C..0x0D
    int khz = 0, hundredths = 0;    // 0x0E, 0x45A
    const char* freq = nullptr;     // 0x68..0x6B
};

// Every grid of every band, step item and firmware generation, with one entry that meets it
// and, per case, an entry that meets none.
const GridCase kGrid[] = {
    {"b0", 0, 0, false, "9310125", nullptr, "00 8D 9A 7D", "02 36 A2", "00 28 01", "00 04", 25, 0, "00 8E 0F AD"},
    {"b0_off_grid", 0, 0, false, "9310000", kSpacing},
    {"b0_upper_limit_passes_range_then_grid", 0, 0, false, "9320000", kSpacing},
    {"b0_lowest_channel", 0, 0, true, "9290125", nullptr, "00 8D 9A 7D", "02 36 A2", "00 28 01", "00 04", 25, 0, "00 8D C1 8D"},
    {"b1_row1", 1, 0, false, "4540000", nullptr, "00 39 FB C0", "00 E0 20", "00 18 01", "00 04", 25, 0, "00 45 46 60"},
    {"b1_row2", 1, 0, true, "4540125", nullptr, "00 39 FC 3D", "00 E0 22", "00 18 01", "00 04", 25, 0, "00 45 46 DD"},
    {"b1_off_grid", 1, 0, false, "4540060", kSpacing},
    {"b2_5k", 2, A5K, false, "1530000", nullptr, "00 13 D6 20", "00 A9 B0", "00 28 01", "00 02", 5, 0, "00 17 58 90"},
    {"b2_5k_off", 2, A5K, false, "1530025", kSpacing},
    {"b2_625", 2, A625, false, "1530125", nullptr, "00 13 D6 20", "00 87 C0", "00 20 01", "00 02", 6, 25, "00 17 59 0D"},
    {"b2_625_off", 2, A625, false, "1530050", kSpacing},
    {"b2_auto_5k", 2, AUTO, false, "1530050", nullptr, "00 13 D6 20", "00 A9 B0", "00 28 01", "00 02", 5, 0, "00 17 58 C2"},
    {"b2_auto_625", 2, AUTO, false, "1530125", nullptr, "00 13 D6 20", "00 87 C0", "00 20 01", "00 02", 6, 25, "00 17 59 0D"},
    {"b2_auto_25", 2, AUTO, false, "1530025", nullptr, "00 13 D6 6B", "01 53 66", "00 50 01", "00 02", 2, 50, "00 17 58 A9"},
    {"b2_auto_off", 2, AUTO, false, "1530010", kSpacing},
    {"b2_legacy_5k", 2, A5K, true, "1530000", nullptr, "00 13 D6 20", "00 A9 B0", "00 28 01", "00 02", 5, 0, "00 17 58 90"},
    {"b2_legacy_625_row1", 2, A625, true, "1530000", nullptr, "00 13 D6 20", "00 87 C0", "00 20 01", "00 08", 25, 0, "00 17 58 90"},
    {"b2_legacy_625_row2", 2, A625, true, "1530125", nullptr, "00 13 D5 A3", "00 87 BC", "00 20 01", "00 08", 25, 0, "00 17 59 0D"},
    {"b2_legacy_625_off", 2, A625, true, "1530050", kSpacing},
    {"b2_legacy_auto_5k", 2, AUTO, true, "1530000", nullptr, "00 13 D6 20", "00 A9 B0", "00 28 01", "00 02", 5, 0, "00 17 58 90"},
    {"b2_legacy_auto_25k", 2, AUTO, true, "1530125", nullptr, "00 13 D5 A3", "00 87 BC", "00 20 01", "00 08", 25, 0, "00 17 59 0D"},
    {"b2_legacy_auto_75", 2, AUTO, true, "1530075", nullptr, "00 13 D6 6B", "01 53 66", "00 50 01", "00 04", 5, 0, "00 17 58 DB"},
    {"b2_legacy_auto_off", 2, AUTO, true, "1530010", kSpacing},
    {"b3_5k", 3, A5K, false, "1530000", nullptr, "00 13 D6 20", "54 D8 00", "08 2F 11", "00 80", 2, 50, "00 17 58 90"},
    {"b3_5k_off", 3, A5K, false, "1530025", kSpacing},
    {"b3_625", 3, A625, false, "1530125", nullptr, "00 13 D6 9D", "21 F1 00", "03 46 11", "00 80", 6, 25, "00 17 59 0D"},
    {"b3_625_off", 3, A625, false, "1530030", kSpacing},
    {"b3_auto_125", 3, AUTO, false, "1530000", nullptr, "00 13 D6 20", "10 F8 00", "01 A3 11", "00 80", 12, 50, "00 17 58 90"},
    // grid tested with the fractional entry, frequency stored rounded (ties to even)
    {"b3_auto_625_fraction", 3, AUTO, false, "1530062.5", nullptr, "00 13 D6 9D", "21 F1 00", "03 46 11", "00 80", 6, 25, "00 17 58 CE"},
    {"b3_auto_25", 3, AUTO, false, "1530025", nullptr, "00 13 D6 20", "54 D8 00", "08 2F 11", "00 80", 2, 50, "00 17 58 A9"},
    {"b3_auto_off", 3, AUTO, false, "1530010", kSpacing},
    {"b3_legacy_5k", 3, A5K, true, "1530000", nullptr, "00 13 D6 20", "54 D8 00", "08 2F 11", "01 00", 5, 0, "00 17 58 90"},
    {"b3_legacy_625", 3, A625, true, "1530125", nullptr, "00 13 D6 9D", "21 F1 00", "03 46 11", "02 00", 25, 0, "00 17 59 0D"},
    {"b3_legacy_625_off", 3, A625, true, "1530000", kSpacing},
};

}  // namespace

// Accepted entries write the base frequency, PLL N and R, the spacing bytes 0x0C..0x0D, the step
// in kHz (0x0E) and hundredths (0x45A), and the frequency itself big-endian at 0x68. For example,
// 9310125 is stored as 0x008E0FAD.
TEST(FrequencyGrid, EveryBandStepAndFirmware) {
    for (const auto& c : kGrid) {
        SCOPED_TRACE(c.name);
        ProgramState s = stateFor(c.band, c.step, c.legacy);
        const PagerImage before = s.image;
        s.editor.freqEntry = c.entry;
        const Outcome o = applyFrequencyEntry(s);
        if (c.message) {
            EXPECT_FALSE(o.ok);
            EXPECT_EQ(o.message, c.message);
            EXPECT_EQ(o.icon, Icon::Exclamation);
            EXPECT_TRUE(s.editor.entryRejected);
            EXPECT_EQ(s.editor.freqEntry, c.entry) << "a refused entry keeps its text";
            PagerImage expected = before;
            // On a legacy band 3 image the lock bit 0x36 bit 0 is written before the grid test: 1
            // for Auto, 0 for a fixed step. So even a refusal changes it.
            if (c.band == 3 && c.legacy) expected.setField(0x36, 0, c.step == AUTO ? 1 : 0, 1);
            EXPECT_EQ(s.image, expected) << "a refusal writes nothing but the lock bit";
            continue;
        }
        ASSERT_TRUE(o.ok) << o.message;
        EXPECT_FALSE(s.editor.entryRejected);
        EXPECT_EQ(hex(s.image, 0x64, 4), c.bfreq);
        EXPECT_EQ(hex(s.image, 0x05, 3), c.pllN);
        EXPECT_EQ(hex(s.image, 0x09, 3), c.pllR);
        EXPECT_EQ(hex(s.image, 0x0C, 2), c.incd);
        EXPECT_EQ(s.image[0x0E], c.khz);
        EXPECT_EQ(s.image[0x45A], c.hundredths);
        EXPECT_EQ(hex(s.image, 0x68, 4), c.freq);
        // The bytes 0x04 and 0x08, next to the N and R fields, must not be touched.
        EXPECT_EQ(s.image[0x04], before[0x04]);
        EXPECT_EQ(s.image[0x08], before[0x08]);
    }
}

// Legacy RoHS Auto computes N and R from the entry's own grid (12.5, 6.25 or 2.5 kHz). It leaves
// the base frequency, 0x0C, 0x0E and 0x45A alone, zeroes 0x0D and sets the lock bit.
TEST(FrequencyGrid, DirectComputationForLegacyRoHSAuto) {
    struct Case {
        const char* entry;
        const char* pllN;
        const char* pllR;
    } cases[] = {
        {"1530000", "14 90 00", "01 A3 11"},    // 12.5 kHz grid
        {"1530062.5", "29 20 80", "03 46 11"},  // 6.25 kHz grid
        {"1530025", "66 D0 80", "08 2F 11"},    // 2.5 kHz grid
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ProgramState s = stateFor(3, AUTO, true);
        // Non-default bytes show which spacing byte is cleared and which is kept.
        s.image[0x0C] = 0x07;  // left as it was, as are the base frequency and spacing bytes
        s.image[0x0D] = 0x33;
        const PagerImage before = s.image;
        s.editor.freqEntry = c.entry;
        ASSERT_TRUE(applyFrequencyEntry(s).ok);
        EXPECT_EQ(hex(s.image, 0x05, 3), c.pllN);
        EXPECT_EQ(hex(s.image, 0x09, 3), c.pllR);
        EXPECT_EQ(s.image[0x0D], 0);
        EXPECT_EQ(s.image[0x0C], 0x07);
        EXPECT_EQ(hex(s.image, 0x64, 4), hex(before, 0x64, 4));
        EXPECT_EQ(s.image[0x0E], before[0x0E]);
        EXPECT_EQ(s.image[0x45A], before[0x45A]);
        EXPECT_EQ(s.image.getField(0x36, 0, 1), 1) << "Auto locks the frequency";
        EXPECT_FALSE(s.editor.freqLockVisible);
    }
    // An entry on none of the three grids is still refused with the spacing message.
    ProgramState s = stateFor(3, AUTO, true);
    s.editor.freqEntry = "1530010";
    const Outcome o = applyFrequencyEntry(s);
    EXPECT_EQ(o.message, kSpacing);
}

// With a fixed legacy RoHS step the lock bit is cleared and the lock control shown before the grid
// test, so both stay so after the refusal.
TEST(FrequencyGrid, LegacyRoHSStepClearsLockBitBeforeTheGridTest) {
    ProgramState s = stateFor(3, A625, true);
    s.image.setField(0x36, 0, 1, 1);
    s.editor.freqLockVisible = false;
    s.editor.freqEntry = "1530000";  // not on the 25 kHz grid of this case
    EXPECT_EQ(applyFrequencyEntry(s).message, kSpacing);
    EXPECT_EQ(s.image.getField(0x36, 0, 1), 0);
    EXPECT_TRUE(s.editor.freqLockVisible);
}

// The limits come from the band's text in units of 100 Hz. "929.0125" is read as 929.0125, far
// below 9290000, so it fails the range check and not the number check. Entries with an inner space
// or letters are refused as not decimal.
TEST(FrequencyRange, LimitsFromTheBandText) {
    struct Case {
        int band;
        const char* entry;
        const char* message;
    } cases[] = {
        {0, "9320001", "Frequency setting error(9290000 < = Frequency < =9320000 )"},
        {0, "9289999", "Frequency setting error(9290000 < = Frequency < =9320000 )"},
        {0, "929.0125", "Frequency setting error(9290000 < = Frequency < =9320000 )"},
        {1, "3999999", "Frequency setting error(4000000 < = Frequency < =4990000 )"},
        {1, "4990001", "Frequency setting error(4000000 < = Frequency < =4990000 )"},
        {2, "1800001", "Frequency setting error(1300000 < = Frequency < =1800000 )"},
        {3, "-1530000", "Frequency setting error(1300000 < = Frequency < =1800000 )"},
        {2, "99999999999999", "Frequency setting error(1300000 < = Frequency < =1800000 )"},
        {2, "abc", msg::kNotDecimal},
        {2, "15300 00", msg::kNotDecimal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ProgramState s = stateFor(c.band, A5K, false);
        const PagerImage before = s.image;
        s.editor.freqEntry = c.entry;
        const Outcome o = applyFrequencyEntry(s);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.icon, Icon::Exclamation);
        EXPECT_TRUE(s.editor.entryRejected);
        EXPECT_EQ(s.image, before);
    }
    // The limits themselves are inside; 1800000 is on the 5 kHz grid.
    ProgramState s = stateFor(2, A5K, false);
    s.editor.freqEntry = "1800000";
    EXPECT_TRUE(applyFrequencyEntry(s).ok);
    // Surrounding spaces are accepted. After storing, the entry text is rewritten without them.
    s.editor.freqEntry = " 1300000 ";
    EXPECT_TRUE(applyFrequencyEntry(s).ok);
    EXPECT_EQ(hex(s.image, 0x68, 4), "00 13 D6 20");
    EXPECT_EQ(s.editor.freqEntry, "1300000");
}

// An empty entry writes nothing, shows the stored frequency as decimal text and clears the
// rejected flag.
TEST(FrequencyEntry, EmptyEntryShowsTheStoredFrequency) {
    ProgramState s = stateFor(2, A5K, false);
    s.editor.entryRejected = true;
    const PagerImage before = s.image;
    s.editor.freqEntry = "";
    EXPECT_TRUE(applyFrequencyEntry(s).ok);
    EXPECT_FALSE(s.editor.entryRejected);
    EXPECT_EQ(s.editor.freqEntry, std::to_string(before.getBE(0x68, 4)));
    EXPECT_EQ(s.image, before);
}

// frequencyEntryTyped checks the text on each key release. A non-number is refused and replaced by
// the stored frequency. An unfinished number such as "15." and an empty text pass.
TEST(FrequencyEntry, KeyUpRefusesNonNumericAndRestores) {
    ProgramState s = stateFor(2, A5K, false);
    s.editor.freqEntry = "15a";
    const Outcome o = frequencyEntryTyped(s);
    EXPECT_EQ(o.message, msg::kNotDecimal);
    EXPECT_EQ(s.editor.freqEntry, std::to_string(s.image.getBE(0x68, 4)));
    s.editor.freqEntry = "15.";
    EXPECT_TRUE(frequencyEntryTyped(s).ok);
    s.editor.freqEntry = "";
    EXPECT_TRUE(frequencyEntryTyped(s).ok);
}

// Step item -1 means no item is chosen. No grid is tested, so only the frequency at 0x68 changes.
TEST(FrequencyEntry, NoSelectorItemStoresOnlyTheFrequency) {
    ProgramState s = stateFor(2, -1, false);
    const PagerImage before = s.image;
    s.editor.freqEntry = "1530010";  // on no grid, but no grid is tested
    ASSERT_TRUE(applyFrequencyEntry(s).ok);
    PagerImage expected = before;
    expected.setBE(0x68, 4, 1530010);
    EXPECT_EQ(s.image, expected);
}

// Each call must check for overflow or a zero divisor before writing. The image stays equal to its
// copy after all five refusals.
TEST(Synthesizer, OverflowWritesNothing) {
    PagerImage im = buildDefaultImage();
    const PagerImage before = im;
    EXPECT_FALSE(storeStandardSynthesizer(model::ql480Model(), im, 2, 1300000, 5, 0).ok);          // division by zero
    EXPECT_FALSE(storeStandardSynthesizer(model::ql480Model(), im, 2, 2000000000, 5, 2).ok);       // base x 100 overflows
    EXPECT_FALSE(storeStandardSynthesizer(model::ql480Model(), im, 2, 1300000, 0.0001, 2).ok);     // step rounds to 0
    EXPECT_FALSE(storeRohsSynthesizer(model::ql480Model(), im, 1300000, 0, 1).ok);         // zero step
    EXPECT_FALSE(storeRohsSynthesizer(model::ql480Model(), im, 1300000, 300, 1).ok);       // 300 kHz does not fit byte 0x0E
    EXPECT_EQ(im, before);
}

TEST(Synthesizer, StandardRoutineStandalone) {
    // Band 2, 5 kHz example: N = 21720, R = 5120.
    PagerImage im = buildDefaultImage();
    // Arguments are model, image, band, base frequency 1300000 (0x13D620), step in kHz and a final
    // value. R is 2 × 12800000 / 5000 = 5120, stored shifted left one with the low bit set: 10241
    // = 0x2801. N = 21720 is stored shifted as 43440 = 0xA9B0.
    ASSERT_TRUE(storeStandardSynthesizer(model::ql480Model(), im, 2, 1300000, 5, 2).ok);
    EXPECT_EQ(hex(im, 0x64, 4), "00 13 D6 20");
    EXPECT_EQ(hex(im, 0x05, 3), "00 A9 B0");
    // Five bytes from 0x09: R, then the spacing bytes 0x0C..0x0D = 00 02.
    EXPECT_EQ(hex(im, 0x09, 5), "00 28 01 00 02");
    EXPECT_EQ(im[0x0E], 5);
    // The multiplier follows the band: band 1 gives R = 3 x 12800000 / 5000 = 7680.
    ASSERT_TRUE(storeStandardSynthesizer(model::ql480Model(), im, 1, 1300000, 5, 2).ok);
    // (7680 << 1) | 1 = 15361 = 0x3C01.
    EXPECT_EQ(hex(im, 0x09, 3), "00 3C 01");
}

// One stored image state and the labels and step items expected from it.
struct PllShowCase {
    const char* name;
    const char* bytes05_0E;  // 0x05..0x0E
    int hundredths;          // 0x45A
    std::uint32_t bfreq;
    const char* r;
    const char* n;
    const char* incd;
    const char* channel;
    int step2, step3;  // item chosen for band 2 / band 3
};

// The labels show R, N and the spacing bytes as hex without leading zeros. The channel label joins
// 0x0E with the hundredths byte 0x45A, as "6.25KHz" or "2.5KHz". The case with hundredths 75 shows
// just "7KHz". The step item read for bands 2 and 3 can differ for the same bytes, and band 0
// gives -1.
TEST(PllDisplay, LabelsAndStepFromAStoredImage) {
    const PllShowCase cases[] = {
        {"b2_5k", "00 A9 B0 FF 00 28 01 00 02 05", 0, 1300000, "2801", "A9B0", "2", "5KHz", A5K, A5K},
        {"b2_625", "00 87 C4 FF 00 20 01 00 02 06", 25, 1300000, "2001", "87C4", "2", "6.25KHz", A625, A625},
        {"b2_legacy_25k_incd8", "00 87 C0 FF 00 20 01 00 08 19", 0, 1300000, "2001", "87C0", "8", "25KHz", A625, AUTO},
        {"b2_25", "01 53 66 FF 00 50 01 00 02 02", 50, 1300075, "5001", "15366", "2", "2.5KHz", AUTO, A5K},
        {"b3_625", "21 F1 00 FF 03 46 11 00 80 06", 25, 1300125, "34611", "21F100", "80", "6.25KHz", A625, A625},
        {"b3_legacy_25k_incd512", "21 F1 00 FF 03 46 11 02 00 19", 0, 1300125, "34611", "21F100", "200", "25KHz", AUTO, A625},
        {"b3_125", "10 F8 00 FF 01 A3 11 00 80 0C", 50, 1300000, "1A311", "10F800", "80", "12.5KHz", AUTO, AUTO},
        {"hundredths_75_ignored", "00 00 00 FF 00 00 00 00 00 07", 75, 0, "0", "0", "0", "7KHz", AUTO, AUTO},
        {"b3_5k_legacy", "54 D8 00 FF 08 2F 11 01 00 05", 0, 1300000, "82F11", "54D800", "100", "5KHz", A5K, A5K},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState s{model::ql480Model()};
        s.image = buildDefaultImage();
        unsigned v[10];
        std::sscanf(c.bytes05_0E, "%x %x %x %x %x %x %x %x %x %x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                    &v[7], &v[8], &v[9]);
        for (int i = 0; i < 10; ++i) s.image[0x05 + i] = static_cast<std::uint8_t>(v[i]);
        s.image[0x45A] = static_cast<std::uint8_t>(c.hundredths);
        s.image.setBE(0x64, 4, c.bfreq);
        // loadPll must run before pllDisplay, which shows the state it loaded.
        loadPll(s);
        const PllDisplay d = pllDisplay(s);
        EXPECT_EQ(d.bfreq, std::to_string(c.bfreq));
        EXPECT_EQ(d.pllR, c.r);
        EXPECT_EQ(d.pllN, c.n);
        EXPECT_EQ(d.incd, c.incd);
        EXPECT_EQ(d.channel, c.channel);
        EXPECT_EQ(stepItemFromImage(model::ql480Model(), s.image, 2), c.step2);
        EXPECT_EQ(stepItemFromImage(model::ql480Model(), s.image, 3), c.step3);
        EXPECT_EQ(stepItemFromImage(model::ql480Model(), s.image, 0), -1);
    }
}

// An ordinary redisplay after an entry keeps the user's selector. Only with refreshingFromImage
// set does loadFrequency reset the selector from the image, here to 5KHz. It then clears
// suppressEvents, leaves the RoHS selector behind and shows the channel step selector.
TEST(PllDisplay, SelectorsFollowTheImageOnlyOnARefreshFromAFile) {
    ProgramState s = stateFor(2, AUTO, false);
    s.editor.freqEntry = "1530050";  // met by the 5 kHz grid of "Auto"
    ASSERT_TRUE(applyFrequencyEntry(s).ok);
    EXPECT_EQ(s.editor.channelStep, AUTO) << "an ordinary redisplay keeps the selector";
    EXPECT_TRUE(s.editor.channelStepVisible);
    EXPECT_TRUE(s.editor.rohsVisible);
    s.editor.refreshingFromImage = true;
    loadFrequency(s);
    EXPECT_EQ(s.editor.channelStep, A5K) << "reloaded, the image reads as 5KHz";
    EXPECT_FALSE(s.editor.rohsInFront);
    EXPECT_FALSE(s.editor.suppressEvents);

    // Bands 0 and 1 have no step selectors, so loadPll hides both.
    s.editor.band = 0;
    loadPll(s);
    EXPECT_FALSE(s.editor.channelStepVisible);
    EXPECT_FALSE(s.editor.rohsVisible);
}

// The base frequency is kept in Hz, 100 times the stored value. 21474837 × 100 = 2147483700
// exceeds the int32 maximum 2147483647, so the old 130000000 stays, the display still shows
// 1300000, and a refresh reports check code 3.
TEST(PllDisplay, BaseFrequencyOverflowSetsCheckCode3) {
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    s.image.setBE(0x64, 4, 1300000);
    loadBaseFrequency(s);
    EXPECT_EQ(s.editor.baseFrequencyHz, 130000000);
    s.image.setBE(0x64, 4, 21474837);
    loadBaseFrequency(s);
    EXPECT_EQ(s.editor.baseFrequencyHz, 130000000) << "the previous base frequency stays";
    EXPECT_EQ(pllDisplay(s).bfreq, "1300000");
    refreshFromImage(s);
    EXPECT_EQ(s.editor.imageCheckCode, 3);
}

// Choosing a band writes its default frequency, baud rate and R bytes and sets the selector
// visibility. Only band 3 brings the RoHS selector to the front. Band 0 selects 2400 bps (0x62 =
// 0xF3), and the others select 1200 bps (0x41).
TEST(BandSelector, EachBandAppliesItsDefaults) {
    struct Case {
        int band;
        const char* freq;
        int baud;
        const char* r;  // 0x09..0x0B
        bool channelVisible, rohsVisible;
    } cases[] = {
        {0, "9310125", 2, "00 28 01", false, false},
        {1, "4540125", 1, "00 18 01", false, false},
        {2, "1530000", 1, "00 28 01", true, true},
        {3, "1530000", 1, "08 2F 11", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.band);
        ProgramState s{model::ql480Model()};
        s.image = buildDefaultImage();
        // The image and the selector both start at 512 bps, so any change comes from the band
        // handler.
        s.image.setField(0x61, 3, 0, 2);  // 512 bps shown before
        s.editor.baudIndex = 0;
        s.editor.band = c.band;
        ASSERT_TRUE(applyBandChoice(s).ok);
        EXPECT_EQ(s.editor.freqEntry, c.freq);
        EXPECT_EQ(std::to_string(s.image.getBE(0x68, 4)), c.freq);
        EXPECT_EQ(s.image.getField(0x61, 3, 2), c.baud);
        EXPECT_EQ(s.editor.baudIndex, c.baud);
        EXPECT_EQ(s.image[0x62], c.baud == 2 ? 0xF3 : 0x41);
        EXPECT_EQ(hex(s.image, 0x09, 3), c.r);
        EXPECT_EQ(s.editor.channelStepVisible, c.channelVisible);
        EXPECT_EQ(s.editor.rohsVisible, c.rohsVisible);
        EXPECT_EQ(s.editor.rohsInFront, c.band == 3);
    }
}

// While suppressEvents is set, the three handlers return success without writing anything and
// leave the flag set.
TEST(BandSelector, SuppressedClickDoesNothing) {
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    s.editor.band = 0;
    s.editor.suppressEvents = true;
    const PagerImage before = s.image;
    EXPECT_TRUE(applyBandChoice(s).ok);
    EXPECT_TRUE(applyChannelStep(s).ok);
    EXPECT_TRUE(applyRohsStep(s).ok);
    EXPECT_EQ(s.image, before);
    EXPECT_TRUE(s.editor.suppressEvents);
}

// Band 3 with a legacy 6.25 kHz step refuses the default 1530000, which is off its 25 kHz grid.
// Byte 0x0B is already written when the entry is tested.
TEST(BandSelector, RoHSLegacyStepRefusalIsReported) {
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    s.editor.band = 3;
    s.editor.rohsStep = A625;
    s.editor.legacyFirmware = true;
    const Outcome o = applyBandChoice(s);
    EXPECT_EQ(o.message, kSpacing);
    EXPECT_TRUE(s.editor.entryRejected);
    EXPECT_EQ(s.image[0x0B], 0x11) << "the band's byte 0x0B is set before the entry is tested";
}

// Each step handler sets the lock bit to 1 for Auto and to 0 otherwise, and shows the lock control
// only when it is 0. It reapplies the entry, so N follows the step. The channel step also resets
// the baud rate to 1200, and the RoHS step does not. For band 3 at 6.25 kHz the entry reads
// 1530125 afterwards.
TEST(StepSelectors, LockBitBaudAndEntry) {
    struct Case {
        int band, step;
        const char* freq;
        int lock;
        const char* pllN;
    } cases[] = {
        {2, A5K, "1530000", 0, "00 A9 B0"},
        {2, A625, "1530000", 0, "00 87 C0"},
        {2, AUTO, "1530000", 1, "00 A9 B0"},
        {3, A5K, "1530000", 0, "54 D8 00"},
        {3, A625, "1530125", 0, "21 F1 00"},
        {3, AUTO, "1530000", 1, "10 F8 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(bandItems(model::ql480Model())[c.band] + " " + stepItems(model::ql480Model())[c.step]);
        ProgramState s{model::ql480Model()};
        s.image = buildDefaultImage();
        // The lock bit starts opposite to the expected value, so the handler must write it.
        s.image.setField(0x36, 0, 1 - c.lock, 1);
        s.image.setField(0x61, 3, 2, 2);
        s.editor.baudIndex = 2;
        s.editor.band = c.band;
        Outcome o;
        if (c.band == 2) {
            s.editor.channelStep = c.step;
            o = applyChannelStep(s);
            EXPECT_EQ(s.image.getField(0x61, 3, 2), 1) << "the channel step resets the baud rate to 1200";
        } else {
            s.editor.rohsStep = c.step;
            o = applyRohsStep(s);
            EXPECT_EQ(s.image.getField(0x61, 3, 2), 2) << "the RoHS step leaves the baud rate";
        }
        ASSERT_TRUE(o.ok) << o.message;
        EXPECT_EQ(s.editor.freqEntry, c.freq);
        EXPECT_EQ(s.image.getField(0x36, 0, 1), c.lock);
        EXPECT_EQ(s.editor.freqLockVisible, c.lock == 0);
        EXPECT_EQ(hex(s.image, 0x05, 3), c.pllN);
    }
}

// bandLimits reads "lo-hiMHz" and scales each MHz figure by 10000 into 100 Hz units, so 929
// becomes 9290000. A text without "MHz" or with non-digit figures gives empty.
TEST(BandLimits, FromText) {
    auto b = bandLimits("929-932MHz");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->lower, 9290000);
    EXPECT_EQ(b->upper, 9320000);
    EXPECT_FALSE(bandLimits("130-18"));
    EXPECT_FALSE(bandLimits("abc-defMHz"));
}
