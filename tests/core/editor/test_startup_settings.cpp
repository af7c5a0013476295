/*
 * Checks how startupState builds a ProgramState from the pager model and the site settings, and
 * how the prompt and language option settings read and change that state. startupState reports
 * whether the site greeting was stored through an optional Outcome pointer. The tests then check
 * image bytes and editor fields directly, and also through promptText and passwordText. Each
 * Setting carries a name, a page and get/set functions, and byName indexes them so a test can
 * drive one by name against a started state. A set either changes the image, or refuses with a
 * message and leaves the image equal to its copy from before the call.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/editor/options.h"
#include "core/editor/prompts.h"
#include "core/editor/settings.h"
#include "core/editor/startup.h"
#include "core/image/address_map.h"
#include "core/image/default_images.h"
#include "core/messages.h"
#include "core/model/pager_model.h"

using namespace ql480;

namespace {

// Copies `count` bytes starting at `address` out of the image; nothing here checks the range, so
// callers keep `address + count` within the image.
Bytes slice(const PagerImage& image, int address, int count) {
    return {image.bytes().begin() + address, image.bytes().begin() + address + count};
}

// Indexes the prompt and language settings by name; emplace keeps the first of two equal names, so
// a duplicate would hide a setting, which NamesAreUniqueAndComplete guards against.
std::map<std::string, Setting> byName() {
    std::map<std::string, Setting> m;
    for (auto& s : promptLanguageOptionSettings()) m.emplace(s.name, s);
    return m;
}

}  // namespace

TEST(Startup, StateWithoutDefaultTable) {
    // Starts as refused so that the later EXPECT_TRUE proves startupState wrote the outcome
    // instead of leaving it untouched.
    Outcome greeting = Outcome::refused("not set");
    const ProgramState s = startupState(model::ql480Model(), SiteSettings{}, &greeting);
    EXPECT_TRUE(greeting.ok);
    // Capcode 1 = 1234567, enabled.
    EXPECT_EQ(slice(s.image, 0x40, 4), (Bytes{0x61, 0x1E, 0x5A, 0xD0}));
    // Frequency 153.0000 MHz, band "130-180MHz", 1200 bps.
    EXPECT_EQ(s.image.getBE(0x68, 4), 1530000u);
    EXPECT_EQ(s.editor.band, 2);
    // The stored value 1530000 for 153.0000 MHz counts in steps of 100 Hz, and the editor keeps
    // those same digits as its entry text.
    EXPECT_EQ(s.editor.freqEntry, "1530000");
    EXPECT_EQ(s.image.getField(0x61, 3, 2), 1);
    EXPECT_EQ(s.image[0x62], 0x41);
    // English, large logo, password, contrast.
    EXPECT_EQ(s.image[0x3E] & 0x0F, 2);
    EXPECT_EQ(s.editor.languageIndex, 0);
    EXPECT_EQ(s.editor.logoIndex, 0);
    EXPECT_EQ(s.editor.powerUpMaxLength, 16);
    EXPECT_EQ(passwordText(s.image), "5183");
    EXPECT_EQ(s.image[0x89], 4);
    // The greeting centred in the 16-character box and stored.
    EXPECT_EQ(promptText(s.image, 0).value(), "   KESTROVANE");
    // promptText shows three leading spaces for the ten letters, which is (16 - 10) / 2 for
    // centring in the 16-character box; the stored record holds the letters right after its two
    // leading bytes and fills the rest of its 20 bytes with spaces.
    Bytes greetingRecord = {0x03, 10, 'K', 'E', 'S', 'T', 'R', 'O', 'V', 'A', 'N', 'E'};
    greetingRecord.resize(20, 0x20);
    EXPECT_EQ(slice(s.image, 0x100, 20), greetingRecord);
    // The low two bits of 0x3B are expected as 2 once a non-empty greeting is stored; the next
    // test expects 0 when the site text is empty.
    EXPECT_EQ(s.image[0x3B] & 0x03, 2);
    // Selectors and flags.
    EXPECT_EQ(s.editor.channelStep, 0);
    EXPECT_EQ(s.editor.rohsStep, 0);
    EXPECT_EQ(s.image.getField(0x36, 0, 1), 0);
    EXPECT_TRUE(s.editor.startupDone);
    EXPECT_FALSE(s.editor.legacyFirmware);
    EXPECT_FALSE(s.editor.entryRejected);
    EXPECT_FALSE(s.editor.suppressEvents);
    EXPECT_EQ(s.editor.imageCheckCode, 0);
}

TEST(Startup, SiteSettingsShapeTheGreetingAndStep) {
    struct Case {
        std::string powerUpText;
        std::string step;
        bool greetingStored;
        std::string shown;
        int channelStep;
    };
    // Centring counts characters, not bytes: the six-character text with one two-byte UTF-8 letter
    // gets (16 - 6) / 2 = 5 leading spaces, and "HELLO WORLD" gets (16 - 11) / 2 = 2. When a
    // greeting is refused, the box shows the default greeting laid out with five spaces before it
    // and two after.
    const Case cases[] = {
        {"HELLO WORLD", "6.25KHz", true, "  HELLO WORLD", 1},
        {"M\xC3\xBCller", "5KHz", true, "     M\xC3\xBCller", 0},
        {"", "5KHz", true, std::string(8, ' ') + " ", 0},
        {"ABCDEFGHIJKLMNOPQRS", "5KHz", false, "     KESTROVANE  ", 0},   // 19 characters: refused
        {"\xE6\x97\xA5\xE6\x9C\xAC", "5KHz", false, "     KESTROVANE  ", 0},  // no code: refused
    };
    for (const auto& c : cases) {
        SiteSettings site;
        site.powerUpText = c.powerUpText;
        // The step text picks the editor's channel-step selector: "6.25KHz" is expected as 1 and
        // "5KHz" as 0.
        site.defaultChannelStep = c.step;
        Outcome greeting;
        const ProgramState s = startupState(model::ql480Model(), site, &greeting);
        EXPECT_EQ(greeting.ok, c.greetingStored) << c.powerUpText;
        EXPECT_EQ(promptText(s.image, 0).value(), c.shown) << c.powerUpText;
        EXPECT_EQ(s.editor.channelStep, c.channelStep) << c.powerUpText;
        // The flag bits follow the site text even when the greeting is refused, because only an
        // empty text gives 0.
        EXPECT_EQ(s.image[0x3B] & 0x03, c.powerUpText.empty() ? 0 : 2) << c.powerUpText;
    }
}

TEST(PromptOptionSettings, NamesAreUniqueAndComplete) {
    std::set<std::string> names;
    for (const auto& s : promptLanguageOptionSettings()) {
        EXPECT_TRUE(names.insert(s.name).second) << "duplicate " << s.name;
        EXPECT_TRUE(s.get && s.set) << s.name;
        EXPECT_FALSE(s.page.empty()) << s.name;
    }
    // Boxes 0 to 65 make 66 prompt settings, while source switches exist only for boxes 33 to 64,
    // which makes 32 switches.
    for (int i = 0; i < 66; ++i) EXPECT_TRUE(names.count("prompt." + std::to_string(i))) << i;
    for (int i = 33; i <= 64; ++i) EXPECT_TRUE(names.count("source." + std::to_string(i))) << i;
    for (const char* n : {"language", "logo", "password", "contrast", "source", "tone", "zoom", "slc", "orc",
                          "battery.low", "battery.med", "battery.high", "menu.zoom", "menu.alert", "alert.pg",
                          "alert.mf", "capcode1.disp", "capcode8.pri.D", "auto1", "auto2"})
        EXPECT_TRUE(names.count(n)) << n;
}

TEST(PromptOptionSettings, NoNameClashesWithTheOtherGroups) {
    std::set<std::string> names;
    // settingsCatalogue joins every settings group for the model, so a false result from insert
    // reveals a name shared between two groups, not only within one.
    for (const auto& s : settingsCatalogue(model::ql480Model())) EXPECT_TRUE(names.insert(s.name).second) << "duplicate " << s.name;
}

TEST(PromptOptionSettings, ShowAStartedEditor) {
    const ProgramState s = startupState(model::ql480Model(), SiteSettings{});
    const auto m = byName();
    const std::pair<const char*, const char*> shown[] = {
        {"language", "English"},        {"logo", "English(Large)"},   {"password", "5183"},
        {"contrast", "4"},              {"prompt.0", "   KESTROVANE"}, {"prompt.1", "      NO PAGES"},
        {"prompt.65", "   FLASH ONLY"}, {"source", "Disable"},        {"source.40", "off"},
        {"slc", "Disable"},             {"orc", "5 min"},             {"battery.low", "1.19V"},
        {"battery.high", "1.39V"},      {"menu.zoom", "off"},         {"tone", "Tone 1"},
        {"zoom", "Zoom Out"},           {"alert.pg", "8 sec"},        {"alert.m5", "Disable"},
        {"status.length.pg", "08"},     {"status.length.m5", "--"},   {"status.memory.pg", "30"},
        {"status.memory.mf", "02"},     {"capcode1.disp", "AAAA"},    {"capcode2.type", "1234"},
        {"capcode1.pri", "----"},       {"capcode2.type.C", "Mail Drop 3"}, {"auto1", "off"},
    };
    // m.at throws for a name that is not in the map, and gtest reports that as a failure of this
    // test.
    for (const auto& [name, text] : shown) EXPECT_EQ(m.at(name).get(s), text) << name;

    // Values no item stands for show as the value.
    ProgramState odd = s;
    odd.image[0x8D] = 100;
    odd.image[0x2E] = 7;
    odd.image[0x391] = 9;
    EXPECT_EQ(m.at("battery.low").get(odd), "(value 100)");
    EXPECT_EQ(m.at("tone").get(odd), "(value 7)");
    EXPECT_EQ(m.at("capcode1.disp.B").get(odd), "(value 9)");
    // The combined four-letter view marks the B position, whose byte is 0x391, with '-' when its
    // value is not an item.
    EXPECT_EQ(m.at("capcode1.disp").get(odd), "A-AA");
}

TEST(PromptOptionSettings, SetGoesThroughTheRules) {
    ProgramState s = startupState(model::ql480Model(), SiteSettings{});
    const auto m = byName();
    // Every call goes through the same map of settings against the one state `s`, so each step
    // sees the image left by the steps before it.
    auto set = [&](const char* name, const char* value) { return m.at(name).set(s, value); };

    ASSERT_TRUE(set("language", "German"));
    // German is expected in the low four bits of 0x3E as 8, and the language change also changes
    // the text that get reports for prompt boxes.
    EXPECT_EQ(s.image[0x3E] & 0x0F, 8);
    EXPECT_EQ(m.at("prompt.65").get(s), "   Nur Blinken");
    ASSERT_TRUE(set("language", "danish"));  // case does not matter
    EXPECT_EQ(m.at("language").get(s), "Danish");

    // The UTF-8 two-byte letter is expected as the single byte 0xF6 in the image, and get turns it
    // back into the same UTF-8 text.
    ASSERT_TRUE(set("prompt.5", "  L\xC3\xB6schen"));
    EXPECT_EQ(s.image[0x167], 0xF6);
    EXPECT_EQ(m.at("prompt.5").get(s), "  L\xC3\xB6schen");

    // prompt.align and prompt.default act on the box chosen by prompt.current, so the current box
    // is set first; right alignment pads box 14 to 21 characters (15 spaces plus "SLEEP ").
    ASSERT_TRUE(set("prompt.current", "14"));
    ASSERT_TRUE(set("prompt.align", "Right"));
    EXPECT_EQ(m.at("prompt.14").get(s), std::string(15, ' ') + "SLEEP ");
    ASSERT_TRUE(set("prompt.default", "1"));
    EXPECT_EQ(m.at("prompt.14").get(s), "   SLEEP");

    // A source-prompt box can be written only after source is enabled and then its own switch is
    // turned on; refusing either step is covered in RefusalsLeaveTheImageAlone.
    ASSERT_TRUE(set("source", "Backward"));
    ASSERT_TRUE(set("source.40", "on"));
    ASSERT_TRUE(set("prompt.40", "NEWS"));
    EXPECT_EQ(s.image[0x7C7], 1);
    EXPECT_EQ(m.at("prompt.40").get(s), "NEWS");

    // The tone can be chosen only while menu.alert is on; turning menu.alert off afterwards is
    // expected to put the byte at 0x2E back to 1.
    ASSERT_TRUE(set("menu.alert", "on"));
    ASSERT_TRUE(set("tone", "Vibration"));
    EXPECT_EQ(s.image[0x2E], 32);
    ASSERT_TRUE(set("menu.alert", "off"));
    EXPECT_EQ(s.image[0x2E], 1);

    ASSERT_TRUE(set("password", "42"));
    // The password is shown zero-padded to four digits.
    EXPECT_EQ(m.at("password").get(s), "0042");
    ASSERT_TRUE(set("contrast", "6"));
    EXPECT_EQ(s.image[0x89], 6);
    ASSERT_TRUE(set("capcode4.disp.C", "Disable"));
    EXPECT_EQ(m.at("capcode4.disp").get(s), "AA-A");
    // The small logo raises the greeting limit from 16 to 21, so an 18-character prompt.0 is
    // accepted here, where the large logo refuses 17 characters.
    ASSERT_TRUE(set("logo", "English(Small)"));
    EXPECT_EQ(s.editor.powerUpMaxLength, 21);
    ASSERT_TRUE(set("prompt.0", "ABCDEFGHIJKLMNOPQR"));

    // A low level above the high one (1.58V against 1.39V) is stored, but the Outcome carries a
    // warning message while ok stays true.
    const Outcome warn = set("battery.low", "1.58V");
    EXPECT_TRUE(warn.ok);
    EXPECT_EQ(warn.message, msg::kBatteryLevelOrder);
}

TEST(PromptOptionSettings, RefusalsLeaveTheImageAlone) {
    struct Case {
        const char* name;
        const char* value;
        const char* message;
    };
    // prompt.0 and prompt.1 get messages that name their own limits of 16 and 21, while the 19
    // characters given to box 2 get the general too-long message.
    const Case cases[] = {
        {"prompt.1", "ABCDEFGHIJKLMNOPQRSTUV", "Prompt box 1 takes at most 21 characters."},
        {"prompt.0", "  ABCDEFGHIJKLMNO", "Prompt box 0 takes at most 16 characters."},
        {"prompt.2", "ABCDEFGHIJKLMNOPQRS", msg::kPromptTooLong},
        {"prompt.40", "NEWS",
         "Prompt box 40 is disabled: its source prompt is not in use (set source and source.40=on first)."},
        {"source.40", "on",
         "The source prompt switches are disabled while Source Prompt is \"Disable\" (set source=Forward or "
         "source=Backward first)."},
        {"tone", "Tone 2",
         "The alert tone can be chosen only while \"Set Alert Disable\" is checked (menu.alert=on)."},
        {"zoom", "Zoom In", "The zoom can be chosen only while \"Zoom In/Out Disable\" is checked (menu.zoom=on)."},
        {"password", "12345", msg::kPasswordRange},
        {"password", "12x", msg::kNotDecimal},
        {"contrast", "9", "\"9\" is not a screen contrast; use a whole number from 1 to 8."},
        {"language", "Klingon",
         "\"Klingon\" is not an item of Language; the items are \"English\", \"Spainish\", \"French\", \"German\", "
         "\"Danish\", \"Swedish\"."},
        {"menu.zoom", "maybe", "\"maybe\" is not a value of Zoom In/Out Disable; use on or off."},
        {"capcode1.disp", "AAAA", "\"capcode1.disp\" is shown only and cannot be set; set capcode1.disp.A .. capcode1.disp.D."},
        {"prompt.current", "66", "\"66\" is not a prompt box; use 0 to 65."},
    };
    const auto m = byName();
    for (const auto& c : cases) {
        // Each case starts from a fresh state, so a set from one case cannot enable a later case's
        // setting.
        ProgramState s = startupState(model::ql480Model(), SiteSettings{});
        const PagerImage before = s.image;
        const Outcome o = m.at(c.name).set(s, c.value);
        EXPECT_FALSE(o.ok) << c.name;
        EXPECT_EQ(o.message, c.message) << c.name;
        // The whole image is compared with its copy, so a refusal that still wrote any byte fails
        // here.
        EXPECT_EQ(s.image, before) << c.name;
    }
}
