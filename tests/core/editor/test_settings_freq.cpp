/*
 * Checks the named settings for capcode and frequency options. Each Setting has a name, a get that
 * renders the current ProgramState as text, and a set that parses text, checks it and writes the
 * image or editor state. States come from startupState for a model and SiteSettings, and edits go
 * through the local apply and get helpers. The tests cover name coverage, defaults,
 * band-then-frequency order, legacy recomputation, refusals, site-dependent bindings, the refresh
 * after loading and per-model catalogues.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/editor/binding.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/settings.h"
#include "core/editor/startup.h"
#include "core/messages.h"
#include "core/model/pager_model.h"

using namespace ql480;

namespace {

// Linear search by name; an unknown name throws, so a misspelt name in a test fails loudly instead
// of reading the wrong setting.
const Setting& find(const std::vector<Setting>& all, const std::string& name) {
    for (const auto& s : all)
        if (s.name == name) return s;
    throw std::runtime_error("no setting " + name);
}

// Applies NAME=VALUE edits left to right, as `set` does; stops at the first refusal.
Outcome apply(ProgramState& st, const std::vector<std::pair<std::string, std::string>>& edits) {
    // The catalogue is rebuilt for the stock model on each call.
    const auto all = capcodeFrequencySettings(model::ql480Model());
    for (const auto& [n, v] : edits) {
        // A refusal is passed back unchanged so tests can check its message, and edits earlier in
        // the list stay written.
        Outcome o = find(all, n).set(st, v);
        if (!o) return o;
    }
    return Outcome::done();
}

std::string get(const ProgramState& st, const std::string& name) {
    return find(capcodeFrequencySettings(model::ql480Model()), name).get(st);
}

}  // namespace

// Every entry must have a name and both callbacks, and no name may appear twice; the list below
// checks only that these names are present, not that nothing else is.
TEST(FreqSettings, NamesAreUniqueAndCoverTheBoundControls) {
    const auto all = capcodeFrequencySettings(model::ql480Model());
    std::map<std::string, int> seen;
    for (const auto& s : all) {
        EXPECT_FALSE(s.name.empty());
        EXPECT_EQ(++seen[s.name], 1) << s.name;
        EXPECT_TRUE(s.get && s.set) << s.name;
    }
    for (const char* n : {"band", "step", "legacy", "freq", "baud", "capcode1", "capcode8", "capcode1.on", "capcode8.on",
                          "pll.bfreq", "pll.r", "pll.n", "pll.incd", "pll.channel", "read_timeout", "polarity",
                          "bandwidth", "date_display", "paging_display", "reminder_duration", "one_message_only",
                          "rd_key_switch_alert", "rd_key_pager_off", "freq_modification", "push_key_lamp_on",
                          "remove_first_two_char", "duplicate_msg_detect"})
        EXPECT_EQ(seen.count(n), 1u) << n;
}

// A fresh configuration must read exactly as shown, including text forms such as 130-180MHz, 1200
// bps and on/off.
TEST(FreqSettings, NewConfigurationReadsAsTheWindowShowsIt) {
    const ProgramState st = startupState(model::ql480Model(), SiteSettings{});
    const std::map<std::string, std::string> expected{
        {"band", "130-180MHz"}, {"step", "5KHz"},         {"freq", "1530000"},      {"legacy", "0"},
        {"baud", "1200 bps"},   {"capcode1", "1234567"},  {"capcode1.on", "on"},    {"capcode2", "1234560"},
        {"capcode2.on", "off"}, {"pll.bfreq", "1300000"}, {"pll.r", "2801"},        {"pll.n", "A9B0"},
        {"pll.incd", "2"},      {"pll.channel", "5KHz"},  {"polarity", "Normal"},   {"bandwidth", "NB"},
        {"read_timeout", "12 sec"}, {"date_display", "mm-dd-yy"}, {"paging_display", "Page Count"},
        {"reminder_duration", "2 minutes"}, {"one_message_only", "off"}, {"rd_key_switch_alert", "off"},
        {"rd_key_pager_off", "off"}, {"freq_modification", "on"}, {"password_required", "on"},
        {"duplicate_msg_detect", "on"}, {"counter_out", "on"}, {"lowcell_alert", "on"},
        {"manual_write", "on"}, {"remove_first_two_char", "off"},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(get(st, name), value) << name;
}

// The band is chosen by list index or by its text, and choosing band 0 also changes baud to 2400
// bps and empties the step. The frequency is checked against the band in force when it is applied,
// so the band comes first in the list. A refused frequency reports the band's range and writes
// nothing.
TEST(FreqSettings, BandThenFrequency) {
    ProgramState st = startupState(model::ql480Model(), SiteSettings{});
    ASSERT_TRUE(apply(st, {{"band", "0"}, {"freq", "9310125"}}).ok);
    // The entered frequency is stored as a three-byte big-endian value from 0x05.
    EXPECT_EQ(st.image.getBE(0x05, 3), 0x0236A2u);
    EXPECT_EQ(get(st, "band"), "929-932MHz");
    EXPECT_EQ(get(st, "baud"), "2400 bps");
    EXPECT_EQ(get(st, "step"), "");
    EXPECT_EQ(get(st, "pll.r"), "2801");

    const PagerImage before = st.image;
    const Outcome o = apply(st, {{"freq", "9320001"}});
    EXPECT_EQ(o.message, "Frequency setting error(9290000 < = Frequency < =9320000 )");
    EXPECT_EQ(st.image, before);
    EXPECT_EQ(apply(st, {{"freq", "93x"}}).message, msg::kNotDecimal);
    EXPECT_EQ(apply(st, {{"step", "Auto"}}).ok, false);

    ASSERT_TRUE(apply(st, {{"band", "130-180MHz-GP(RoHS)"}, {"step", "6.25KHz"}}).ok);
    EXPECT_EQ(get(st, "freq"), "1530125");
    EXPECT_EQ(get(st, "pll.n"), "21F100");
    EXPECT_EQ(get(st, "pll.channel"), "6.25KHz");
    EXPECT_EQ(get(st, "step"), "6.25KHz");
    EXPECT_FALSE(apply(st, {{"band", "4"}}).ok);
}

// Switching legacy on rewrites the PLL fields from the stored frequency: with 6.25KHz and 1530125,
// pll.incd goes from 2 to 8 and pll.bfreq from 1300000 to 1299875.
TEST(FreqSettings, LegacyRecomputesTheStoredFrequency) {
    ProgramState st = startupState(model::ql480Model(), SiteSettings{});
    ASSERT_TRUE(apply(st, {{"step", "6.25KHz"}, {"freq", "1530125"}}).ok);
    EXPECT_EQ(get(st, "pll.incd"), "2");
    ASSERT_TRUE(apply(st, {{"legacy", "1"}}).ok);
    EXPECT_EQ(get(st, "pll.incd"), "8");
    EXPECT_EQ(get(st, "pll.bfreq"), "1299875");
    EXPECT_EQ(get(st, "legacy"), "1");
}

// Capcode text keeps only its whole part and reads back padded to seven digits (12.5 → 0000012),
// and 2097152, which is 2^21, is out of range. Short or lower-case forms such as 512 and invert
// are accepted and read back in the catalogue's own spelling.
TEST(FreqSettings, CapcodesBaudAndBoundControls) {
    ProgramState st = startupState(model::ql480Model(), SiteSettings{});
    ASSERT_TRUE(apply(st, {{"capcode3", "12.5"}, {"capcode3.on", "on"}, {"baud", "512"}, {"polarity", "invert"},
                           {"one_message_only", "on"}, {"read_timeout", "30 sec"}})
                    .ok);
    EXPECT_EQ(get(st, "capcode3"), "0000012");
    EXPECT_EQ(get(st, "capcode3.on"), "on");
    EXPECT_EQ(st.image[0x62], 0x01);
    EXPECT_EQ(get(st, "baud"), "512 bps");
    EXPECT_EQ(get(st, "polarity"), "Invert");
    EXPECT_EQ(st.image.getField(0x31, 4, 1), 0);
    EXPECT_EQ(st.image.getField(0x39, 0, 2), 3);

    EXPECT_EQ(apply(st, {{"capcode1", "2097152"}}).message, msg::kCapcodeRange);
    EXPECT_EQ(apply(st, {{"capcode1", "x"}}).message, msg::kNotNumeric);
    EXPECT_FALSE(apply(st, {{"baud", "9600"}}).ok);
    EXPECT_FALSE(apply(st, {{"capcode1.on", "maybe"}}).ok);
    EXPECT_FALSE(apply(st, {{"pll.n", "1234"}}).ok);
    EXPECT_FALSE(apply(st, {{"rd_key_pager_off", "on"}}).ok) << "not the binding of this site";

    // Only the key binding selected by SiteSettings.rdKeySwitchAlert can be set; with it false,
    // rd_key_pager_off writes bit 6 of 0x3D.
    SiteSettings pagerOff;
    pagerOff.rdKeySwitchAlert = false;
    ProgramState other = startupState(model::ql480Model(), pagerOff);
    ASSERT_TRUE(apply(other, {{"rd_key_pager_off", "on"}}).ok);
    EXPECT_EQ(other.image.getField(0x3D, 6, 1), 1);
    // The other binding's bit is kept and shown all the same (it is a byte of the image), but
    // only this site's can be set.
    EXPECT_EQ(get(other, "rd_key_switch_alert"), "off");
    EXPECT_FALSE(apply(other, {{"rd_key_switch_alert", "on"}}).ok);
}

// refreshAfterLoad derives the shown step from the loaded image for editor.band, sets rohsInFront
// for band 3, fills freqEntry and leaves refreshingFromImage cleared when it ends.
TEST(FreqSettings, RefreshAfterLoadShowsTheStoredStep) {
    ProgramState st = startupState(model::ql480Model(), SiteSettings{});
    ASSERT_TRUE(apply(st, {{"band", "3"}, {"step", "6.25KHz"}}).ok);
    // A fresh program opening that image: band from the image, then the refresh.
    ProgramState loaded = startupState(model::ql480Model(), SiteSettings{});
    loaded.image = st.image;
    loaded.editor.band = 3;
    refreshAfterLoad(loaded);
    EXPECT_EQ(get(loaded, "step"), "6.25KHz");
    EXPECT_TRUE(loaded.editor.rohsInFront);
    EXPECT_FALSE(loaded.editor.refreshingFromImage);
    EXPECT_EQ(loaded.editor.freqEntry, "1530125");
}

// The band choices follow each model's own bands while the number of settings stays the same, so a
// band that only the full model has is refused by the shorter one.
TEST(FreqSettings, EachPagerModelHasItsOwnCatalogue) {
    // A second model with one band fewer: its band setting offers its own bands only.
    static const model::PagerModel fewerBands = [] {
        model::PagerModel m = model::ql480Model();
        m.bands.pop_back();
        return m;
    }();
    const model::PagerModel& ql480 = model::ql480Model();
    ASSERT_LT(fewerBands.startBand, fewerBands.bandCount());
    const std::string lastBand = ql480.bands.back().text;

    EXPECT_EQ(findSetting(fewerBands, "band")->choices, bandItems(fewerBands));
    EXPECT_EQ(findSetting(ql480, "band")->choices, bandItems(ql480));
    EXPECT_EQ(settingsTable(fewerBands).size(), settingsTable(ql480).size());

    ProgramState other = startupState(fewerBands, SiteSettings{});
    EXPECT_FALSE(findSetting(fewerBands, "band")->set(other, lastBand).ok);
    ProgramState st = startupState(ql480, SiteSettings{});
    EXPECT_TRUE(findSetting(ql480, "band")->set(st, lastBand).ok);
    EXPECT_EQ(get(st, "band"), lastBand);
}
