// Named settings of the prompt pages, the language and logo selectors and the options,
// for `ql480 show/set`. Each `get` shows what the window shows; each `set` goes through
// the same rules the window's handlers call.
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/editor/binding.h"
#include "core/editor/codepage.h"
#include "core/editor/language_logo.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"
#include "core/editor/settings.h"
#include "core/model/fields.h"
#include "core/messages.h"

namespace ql480 {

namespace {

using namespace settingtext;

template <std::size_t N>
std::vector<std::string> toVector(const std::array<std::string, N>& items) {
    // Copies a fixed item array into the vector the setting stores.
    return {items.begin(), items.end()};
}

// A selector setting whose items are fixed.
Setting selector(std::string name, std::string page, std::string label, std::vector<std::string> items,
                 std::function<std::optional<int>(const ProgramState&)> shown,
                 std::function<Outcome(ProgramState&, int)> choose, int rawAddress = -1) {
    // `shown` gives the item index or nothing, and `choose` stores an index that has already been
    // matched. `rawAddress` -1 means no raw byte fallback.
    Setting s;
    s.name = std::move(name);
    s.page = std::move(page);
    s.label = std::move(label);
    s.choices = std::move(items);
    s.kind = ValueKind::Choice;
    // The lambdas capture copies, so they never refer back to `s` once it is returned.
    auto choices = s.choices;
    auto lbl = s.label;
    // A stored value no item stands for is shown as the value itself.
    s.get = [choices, shown, rawAddress](const ProgramState& st) -> std::string {
        const auto i = shown(st);
        if (i && *i >= 0 && *i < static_cast<int>(choices.size())) return choices[static_cast<std::size_t>(*i)];
        // For example, byte value 7 with four items shows "(value 7)". An address past the image's
        // last byte, or -1, shows an empty string instead.
        if (rawAddress >= 0 && rawAddress <= st.image.last()) return "(value " + std::to_string(st.image[rawAddress]) + ")";
        return "";
    };
    // Only a value matching an item reaches `choose`. Whatever rule the setting has, such as a
    // menu check, lives inside `choose`.
    s.set = [choices, lbl, choose](ProgramState& st, std::string_view value) -> Outcome {
        const auto i = findItem(choices, value);
        if (!i) return notAnItem(lbl, choices, value);
        return choose(st, *i);
    };
    return s;
}

Setting checkBox(std::string name, std::string page, std::string label, std::function<bool(const ProgramState&)> shown,
                 std::function<Outcome(ProgramState&, bool)> store) {
    Setting s;
    s.name = std::move(name);
    s.page = std::move(page);
    s.label = std::move(label);
    s.kind = ValueKind::Switch;
    auto lbl = s.label;
    // The stored flag is printed as on or off through onOff.
    s.get = [shown](const ProgramState& st) { return onOff(shown(st)); };
    s.set = [lbl, store](ProgramState& st, std::string_view value) -> Outcome {
        const auto b = parseSwitch(value);
        if (!b) return notASwitch(lbl, value);
        return store(st, *b);
    };
    return s;
}

// Gives a setting the window's control bound to one field, which stores through `store`.
void bindToField(Setting& s, ControlKind control, const std::string& descriptor, ControlPlace place,
                 std::function<Outcome(Editing, int)> store, std::string caption = {}) {
    auto field = parseFieldTag(descriptor);
    // Field descriptors are built in, so a bad one is a programming error. It throws while the
    // settings are built.
    if (!field) throw std::logic_error("bad built-in field " + descriptor);
    s.control = control;
    s.field = *field;
    s.place = place;
    // `store` is the window's path through Editing. The setting's own `set` is left as it was.
    s.store = std::move(store);
    s.caption = std::move(caption);
}

// A text the window only shows (a summary or a status label).
Setting shownOnly(std::string name, std::string page, std::string label,
                  std::function<std::string(const ProgramState&)> shown, std::string hint) {
    Setting s;
    s.name = std::move(name);
    s.page = std::move(page);
    s.label = std::move(label);
    s.kind = ValueKind::Computed;
    s.computed = true;
    s.get = std::move(shown);
    const std::string n = s.name;
    // The refusal carries the hint, for example "set capcode1.disp.A .. capcode1.disp.D", which
    // names the settings that do change it.
    s.set = [n, hint](ProgramState&, std::string_view) {
        return Outcome::refused(msg::shownOnly(n, hint));
    };
    return s;
}

// Brings the selectors the rules read in line with the image, as the window's refresh does
// after a file is opened (without writing anything).
void syncSelectors(ProgramState& st) {
    // Each index is updated only when the image's code maps to one. An unknown code leaves the
    // editor's earlier choice in place.
    if (auto i = logoIndexForCode(fields::logo.bits.get(st.image))) st.editor.logoIndex = *i;
    if (auto i = languageIndexForCode(fields::promptLanguage.bits.get(st.image))) st.editor.languageIndex = *i;
    // Must follow the logo update: logo index 0 limits the power-up box to 16 characters, and any
    // other logo allows kPromptBoxWidth.
    st.editor.powerUpMaxLength = st.editor.logoIndex == 0 ? 16 : kPromptBoxWidth;
}

// The menu check boxes for a set: the refresh's reading, with slots it cannot show ignored
// (the click then writes clean slots).
std::array<bool, 7> menuChecks(const PagerImage& image) {
    // When disabledMenuItems cannot read the slots, every box starts true. Each code 7 to 13 found
    // in any of the seven slots then clears box code-7; for example, a slot holding 9 clears box
    // 2.
    if (auto m = disabledMenuItems(image)) return *m;
    std::array<bool, 7> d;
    d.fill(true);
    for (int s = 0; s < 7; ++s) {
        const int b = fields::menuSlots.at(s).get(image);
        if (b >= 7 && b <= 13) d[static_cast<std::size_t>(b - 7)] = false;
    }
    return d;
}

bool sourceBoxEnabled(const PagerImage& image, int box) {
    // `box` must be a source prompt box, since the index is counted from kFirstSourceBox.
    return sourcePromptView(image).boxEnabled[static_cast<std::size_t>(box - kFirstSourceBox)];
}

// The names end in the mail drop's hex digit, matching the "%X" label used for the alerts. For
// example, index 9 is "ma" for "Mail Drop A".
const char* const kMailNames[15] = {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8",
                                    "m9", "ma", "mb", "mc", "md", "me", "mf"};
const char* const kMailLabels[15] = {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8",
                                     "M9", "MA", "MB", "MC", "MD", "ME", "MF"};

std::string valueNote(int v) { return "(value " + std::to_string(v) + ")"; }

void addPromptSettings(std::vector<Setting>& out) {
    const auto& boxes = promptBoxes();
    for (int b = 0; b < kPromptBoxCount; ++b) {
        Setting s;
        s.name = "prompt." + std::to_string(b);
        // Boxes in the source range belong to the source page, and every other box belongs to the
        // prompts page.
        s.page = (b >= kFirstSourceBox && b <= kLastSourceBox) ? kPageSource : kPagePrompts;
        s.label = boxes[static_cast<std::size_t>(b)].label;
        s.get = [b](const ProgramState& st) -> std::string {
            // A record longer than a prompt holds is no text: it is kept as bytes.
            const int length = st.image[promptBoxes()[static_cast<std::size_t>(b)].address + 1];
            if (length > kPromptMaxChars) return "(value length " + std::to_string(length) + ")";
            return promptText(st.image, b).value_or("");
        };
        s.set = [b](ProgramState& st, std::string_view value) -> Outcome {
            // A source box whose source is not in use is refused before any width check.
            if (b >= kFirstSourceBox && b <= kLastSourceBox && !sourceBoxEnabled(st.image, b))
                return Outcome::refused(msg::promptBoxDisabledSetSourceFirst(b));
            // Syncs first, so the width follows the logo now stored in the image. The length is
            // counted in UTF-8 characters, not bytes.
            syncSelectors(st);
            const int width = promptBoxWidth(st, b);
            if (utf8Length(value) > static_cast<std::size_t>(width))
                return Outcome::refused(msg::promptBoxTakesAtMost(b, width));
            // Setting a box also makes it the current prompt, the one "prompt.align" and
            // "prompt.default" act on.
            st.editor.currentPrompt = b;
            return storePrompt(st.image, b, value);
        };
        // Put back byte for byte, whether or not the box can be edited now.
        s.applyValue = [b](ProgramState& st, std::string_view value) { return storePromptExactly(st.image, b, value); };
        // The language brings its prompt sets, the logo the power-up box's width; a source
        // prompt box is edited once its source is in use.
        s.after = {"language", "logo", "prompt.default"};
        // Source boxes replace the list rather than extend it, so they do not wait for
        // "prompt.default".
        if (b >= kFirstSourceBox && b <= kLastSourceBox) s.after = {"language", "logo", "source", "source.*"};
        out.push_back(std::move(s));
    }

    Setting current;
    current.name = "prompt.current";
    current.page = kPagePrompts;
    current.label = "Prompt box the alignment and \"Load Default\" buttons act on";
    current.kind = ValueKind::Action;
    current.get = [](const ProgramState& st) { return std::to_string(st.editor.currentPrompt); };
    current.set = [](ProgramState& st, std::string_view value) -> Outcome {
        const std::string v(value);
        // Takes one or two digits below kPromptBoxCount. The digit check runs before stoi, so stoi
        // cannot throw.
        if (v.empty() || v.size() > 2 || !std::all_of(v.begin(), v.end(), ::isdigit) || std::stoi(v) >= kPromptBoxCount)
            return Outcome::refused(msg::notAPromptBox(v));
        st.editor.currentPrompt = std::stoi(v);
        return Outcome::done();
    };
    out.push_back(std::move(current));

    // `shown` never gives an index and no raw address is passed, so `get` always prints an empty
    // string. The alignment acts only when set.
    out.push_back(selector("prompt.align", kPagePrompts, "Alignment of the current prompt",
                           {"Left", "Center", "Right"}, [](const ProgramState&) { return std::optional<int>{}; },
                           [](ProgramState& st, int i) {
                               syncSelectors(st);
                               const int b = st.editor.currentPrompt;
                               // The current prompt may be a source box whose source is no longer
                               // in use. Such a box is refused here as well as in the box's own
                               // `set`.
                               if (b >= kFirstSourceBox && b <= kLastSourceBox && !sourceBoxEnabled(st.image, b))
                                   return Outcome::refused(msg::promptBoxDisabled(b));
                               return alignAndStoreCurrentPrompt(st, static_cast<PromptAlign>(i));
                           }));
    // The kind is changed from Choice to Action after the selector is built.
    out.back().kind = ValueKind::Action;
    out.back().after = {"prompt.current", "language", "logo"};

    Setting def;
    def.name = "prompt.default";
    def.page = kPagePrompts;
    def.label = "Load Default";
    def.kind = ValueKind::Action;
    def.after = {"prompt.current", "language"};
    def.get = [](const ProgramState&) { return std::string(); };
    // Any value triggers the default load, because the value is never read.
    def.set = [](ProgramState& st, std::string_view) {
        syncSelectors(st);
        return loadDefaultPrompt(st, 0);
    };
    out.push_back(std::move(def));
}

}  // namespace

std::vector<Setting> promptLanguageOptionSettings() {
    std::vector<Setting> out;

    // ---- Freq. & Codes: auto increase and function bits ----
    out.push_back(checkBox("auto1", kPageFreqCodes, "1st Capcode Auto Increase",
                           [](const ProgramState& st) { return st.link.autoIncrease1; },
                           [](ProgramState& st, bool b) {
                               // Both auto increase flags live in the link state, not in the
                               // image, so setting them changes no image byte.
                               st.link.autoIncrease1 = b;
                               return Outcome::done();
                           }));
    out.push_back(checkBox("auto2", kPageFreqCodes, "2nd Capcode Auto Increase",
                           [](const ProgramState& st) { return st.link.autoIncrease2; },
                           [](ProgramState& st, bool b) {
                               st.link.autoIncrease2 = b;
                               return Outcome::done();
                           }));
    for (int i = 0; i < 8; ++i) {
        const std::string cap = "capcode" + std::to_string(i + 1);
        const std::string hash = "#" + std::to_string(i + 1);
        // Each capcode's three summary rows are shown only. Each refusal names the four per-bit
        // settings that change that summary.
        out.push_back(shownOnly(cap + ".disp", kPageFreqCodes, "Disable & Disp:",
                                [i](const ProgramState& st) { return displaySummary(st.image, i); },
                                "set " + cap + ".disp.A .. " + cap + ".disp.D"));
        out.push_back(shownOnly(cap + ".type", kPageFreqCodes, "Type:",
                                [i](const ProgramState& st) { return typeSummary(st.image, i); },
                                "set " + cap + ".type.A .. " + cap + ".type.D"));
        out.push_back(shownOnly(cap + ".pri", kPageFreqCodes, "Priority:",
                                [i](const ProgramState& st) { return prioritySummary(st.image, i); },
                                "set " + cap + ".pri.A .. " + cap + ".pri.D"));
        for (int f = 0; f < 4; ++f) {
            // Bits A to D are named by letter, as in "capcode1.disp.B" for f = 1.
            const std::string bit(1, static_cast<char>('A' + f));
            out.push_back(selector(cap + ".disp." + bit, kPageFreqCodes, hash + " Message Disable and Display " + bit,
                                   toVector(displayItems()),
                                   [i, f](const ProgramState& st) -> std::optional<int> {
                                       // A bit the loader cannot read gives no index. The selector
                                       // then shows the raw byte at that bit's display type
                                       // address.
                                       return loadFunctionBits(st.image, i).disp[static_cast<std::size_t>(f)];
                                   },
                                   [i, f](ProgramState& st, int k) { return setFunctionBitDisplay(st.image, i, f, k); },
                                   fields::displayType(i, f).address));
            out.push_back(selector(cap + ".type." + bit, kPageFreqCodes, hash + " Message Type " + bit,
                                   toVector(typeItems()),
                                   [i, f](const ProgramState& st) -> std::optional<int> {
                                       return loadFunctionBits(st.image, i).type[static_cast<std::size_t>(f)];
                                   },
                                   [i, f](ProgramState& st, int k) { return setFunctionBitAlertType(st.image, i, f, k); },
                                   fields::messageType(i, f).address));
            // Each priority check box is labelled with the priorityItems text for its bit.
            out.push_back(checkBox(cap + ".pri." + bit, kPageFreqCodes,
                                   hash + " Priority Alert Control " + priorityItems()[static_cast<std::size_t>(f)],
                                   [i, f](const ProgramState& st) {
                                       return loadFunctionBits(st.image, i).pri[static_cast<std::size_t>(f)];
                                   },
                                   [i, f](ProgramState& st, bool b) { return setFunctionBitPriority(st.image, i, f, b); }));
        }
    }

    // ---- Alert & Status ----
    out.push_back(selector("alert.pg", kPageAlertStatus, "Personal and Group Alert Length",
                           toVector(personalAlertItems()),
                           [](const ProgramState& st) { return loadAlertDialog(st.image).personal; },
                           [](ProgramState& st, int k) { return setPersonalAlertLength(st.image, k); },
                           fields::personalAlertLength.bits.address));
    for (int m = 0; m < 15; ++m) {
        char label[32];
        // The number is printed in hex, so mail drops 10 to 15 are labelled "Mail Drop A" to "Mail
        // Drop F".
        std::snprintf(label, sizeof label, "Mail Drop %X", m + 1);
        const std::string name = std::string("alert.") + kMailNames[m];
        // The length a disabled alert keeps for when it is enabled again.
        const std::vector<std::string> lengths(mailAlertItems().begin() + 1, mailAlertItems().end());
        out.push_back(selector(name + ".length", kPageAlertStatus, std::string("Alert length kept by ") + label, lengths,
                               [m](const ProgramState& st) { return fields::mailDropAlertLength(m).item(st.image); },
                               [m](ProgramState& st, int k) {
                                   fields::mailDropAlertLength(m).setItem(st.image, k);
                                   return Outcome::done();
                               },
                               fields::mailDropAlertLength(m).bits.address));
        out.push_back(selector(name, kPageAlertStatus,
                               std::string("Mail Drop Alert Length ") + label, toVector(mailAlertItems()),
                               [m](const ProgramState& st) { return loadAlertDialog(st.image).mail[static_cast<std::size_t>(m)]; },
                               [m](ProgramState& st, int k) { return setMailDropAlert(st.image, m, k); },
                               fields::mailDropAlertLength(m).bits.address));
        // Restores the kept length before the alert itself, which may read it when a disabled
        // alert is enabled again.
        out.back().after = {name + ".length"};
    }
    for (int k = 0; k < 16; ++k) {
        // Column 0 is the personal and group alert ("pg"), and columns 1 to 15 are mail drops m1
        // to mf.
        const std::string col = k == 0 ? "pg" : kMailNames[k - 1];
        const std::string head = k == 0 ? "PG" : kMailLabels[k - 1];
        out.push_back(shownOnly("status.length." + col, kPageAlertStatus, "Alert Length " + head,
                                [k](const ProgramState& st) -> std::string {
                                    // A length alertStatus cannot name falls back to the raw value
                                    // of that column's length bits, such as "(value 5)".
                                    if (auto t = alertStatus(st.image).length[static_cast<std::size_t>(k)]) return *t;
                                    const auto length = k == 0 ? fields::personalAlertLength.bits
                                                               : fields::mailDropAlertLength(k - 1).bits;
                                    return valueNote(length.get(st.image));
                                },
                                "set alert." + col));
        out.push_back(shownOnly("status.memory." + col, kPageAlertStatus, "Memory(KB) " + head,
                                [k](const ProgramState& st) -> std::string {
                                    // Mail drop F has no memory byte; its label keeps its design text.
                                    return alertStatus(st.image).memory[static_cast<std::size_t>(k)].value_or("02");
                                },
                                ""));
    }

    const char* const batteryNames[3] = {"battery.low", "battery.med", "battery.high"};
    const char* const batteryLabels[3] = {"Battery Gauge Level-Low", "Battery Gauge Level-Med",
                                          "Battery Gauge Level-High"};
    // Counts down, so the high, medium and low levels are listed in that order.
    for (int k = 2; k >= 0; --k) {
        out.push_back(selector(batteryNames[k], kPageAlertStatus, batteryLabels[k], toVector(batteryItems()),
                               [k](const ProgramState& st) { return batteryLevelItem(st.image, k); },
                               [k](ProgramState& st, int i) { return applyBatteryLevel(st.image, k, i); },
                               fields::batteryLevel(k).bits.address));
    }

    const char* const menuNames[7] = {"menu.zoom",      "menu.scroll",   "menu.time", "menu.alarm",
                                      "menu.autosleep", "menu.poweroff", "menu.alert"};
    for (int k = 0; k < 7; ++k) {
        out.push_back(checkBox(menuNames[k], kPageAlertStatus, menuItems()[static_cast<std::size_t>(k)],
                               [k](const ProgramState& st) { return menuChecks(st.image)[static_cast<std::size_t>(k)]; },
                               [k](ProgramState& st, bool b) {
                                   // Reads all seven boxes, changes one and writes all seven back.
                                   // Slots the refusal could not show are rewritten clean by this
                                   // click.
                                   auto d = menuChecks(st.image);
                                   d[static_cast<std::size_t>(k)] = b;
                                   applyMenuCheck(st.image, d);
                                   return Outcome::done();
                               }));
    }
    out.push_back(selector("tone", kPageAlertStatus, "Alert tone", toVector(toneItems()),
                           [](const ProgramState& st) { return toneItem(st.image); },
                           [](ProgramState& st, int i) {
                               // The tone is refused unless the seventh menu box (index 6) is
                               // checked.
                               if (!menuChecks(st.image)[6])
                                   return Outcome::refused(msg::kToneOnlyWithSetAlert);
                               return applyToneChoice(st.image, i);
                           },
                           fields::alertTone.bits.address));
    // Unchecking "Set Alert Disable" puts the tone back to "Tone 1".
    out.back().after = {"menu.*"};
    out.back().offered = [](const ProgramState& st) { return menuChecks(st.image)[6]; };
    // A throwaway selector lends its `set`, so `apply` matches the item but skips the menu check.
    // Its empty `shown` is never called, because only `set` is taken.
    out.back().applyValue =
        selector("", "", "Alert tone", toVector(toneItems()), {}, [](ProgramState& st, int i) {
            return applyToneChoice(st.image, i);
        }).set;
    out.push_back(selector("zoom", kPageAlertStatus, "Zoom", toVector(zoomItems()),
                           [](const ProgramState& st) { return std::optional<int>(zoomItem(st.image)); },
                           [](ProgramState& st, int i) {
                               // The zoom is refused unless the first menu box (index 0) is
                               // checked.
                               if (!menuChecks(st.image)[0])
                                   return Outcome::refused(msg::kZoomOnlyWithZoomInOut);
                               return applyZoomChoice(st.image, i);
                           }));
    out.back().after = {"menu.*"};
    out.back().offered = [](const ProgramState& st) { return menuChecks(st.image)[0]; };
    out.back().applyValue = selector("", "", "Zoom", toVector(zoomItems()), {}, [](ProgramState& st, int i) {
                                       return applyZoomChoice(st.image, i);
                                   }).set;
    // The time index each selector keeps while "Disable" (or "240 seconds") is chosen.
    const std::vector<std::string> slcTimes(slcItems().begin() + 1, slcItems().begin() + 5);
    out.push_back(selector("slc.time", kPageAlertStatus, "Sequential Lockout time kept", slcTimes,
                           [](const ProgramState& st) { return std::optional<int>(fields::lockoutTime.get(st.image)); },
                           [](ProgramState& st, int i) {
                               fields::lockoutTime.set(st.image, i);
                               return Outcome::done();
                           }));
    // The orc items without the first one, as with the lockout time.
    const std::vector<std::string> orcTimes(orcItems().begin() + 1, orcItems().end());
    out.push_back(selector("orc.time", kPageAlertStatus, "Out-of Service Control time kept", orcTimes,
                           [](const ProgramState& st) { return std::optional<int>(fields::outOfServiceTime.get(st.image)); },
                           [](ProgramState& st, int i) {
                               fields::outOfServiceTime.set(st.image, i);
                               return Outcome::done();
                           }));
    out.push_back(selector("slc", kPageAlertStatus, "Sequential Lockout", toVector(slcItems()),
                           [](const ProgramState& st) { return std::optional<int>(lockoutItem(st.image)); },
                           [](ProgramState& st, int i) { return applyLockoutChoice(st.image, i); }));
    // The kept time is restored before the choice that may use it.
    out.back().after = {"slc.time"};
    out.push_back(selector("orc", kPageAlertStatus, "Out-of Service Control", toVector(orcItems()),
                           [](const ProgramState& st) { return std::optional<int>(outOfServiceItem(st.image)); },
                           [](ProgramState& st, int i) { return applyOutOfServiceChoice(st.image, i); }));
    out.back().after = {"orc.time"};

    Setting pass;
    pass.name = "password";
    pass.page = kPageAlertStatus;
    pass.label = "Password(4 Dec)";
    pass.kind = ValueKind::Number;
    pass.get = [](const ProgramState& st) { return passwordText(st.image); };
    pass.set = [](ProgramState& st, std::string_view v) { return passwordEntryTyped(st.image, v); };
    out.push_back(std::move(pass));

    Setting contrast;
    contrast.name = "contrast";
    contrast.page = kPageAlertStatus;
    contrast.label = "Screen Contrast";
    contrast.kind = ValueKind::Number;
    contrast.get = [](const ProgramState& st) { return contrastText(fields::contrast.get(st.image)); };
    contrast.set = [](ProgramState& st, std::string_view v) -> Outcome {
        // Takes exactly one digit from kContrastMin to kContrastMax; for example, "10" is refused
        // by its length alone.
        if (v.size() != 1 || v[0] < '0' + kContrastMin || v[0] > '0' + kContrastMax)
            return Outcome::refused(msg::notAContrast(std::string(v), kContrastMin, kContrastMax));
        // The digit's character value minus '0' gives the contrast level.
        setContrast(st.image, v[0] - '0');
        return Outcome::done();
    };
    out.push_back(std::move(contrast));

    // ---- Prompts Edit: language, logo, prompt boxes ----
    out.push_back(selector("language", kPagePrompts, "Language", toVector(languageItems()),
                           [](const ProgramState& st) -> std::optional<int> {
                               // An image code that maps to no language falls back to the editor's
                               // current index.
                               return languageIndexForCode(fields::promptLanguage.bits.get(st.image))
                                   .value_or(st.editor.languageIndex);
                           },
                           [](ProgramState& st, int i) {
                               // Syncs the selectors and clears suppressEvents before
                               // applyLanguageChoice runs.
                               syncSelectors(st);
                               st.editor.suppressEvents = false;
                               return applyLanguageChoice(st, i);
                           }));
    out.push_back(selector("logo", kPagePrompts, "Logo", toVector(logoItems()),
                           [](const ProgramState& st) -> std::optional<int> {
                               return logoIndexForCode(fields::logo.bits.get(st.image)).value_or(st.editor.logoIndex);
                           },
                           [](ProgramState& st, int i) { return applyLogoChoice(st, i); }));
    out.back().after = {"language"};  // the language re-applies the logo
    // The window's logo control stores through applyLogoChoice on the Editing, the same rule as
    // the command-line `set`.
    bindToField(out.back(), ControlKind::Selector, model::descriptorText(fields::logo.bits, "Lng"), {ControlArea::PowerUp, 0},
                [](Editing e, int item) { return applyLogoChoice(e, item); }, "Logo");
    addPromptSettings(out);
    // Whether the power-up prompt shows the greeting: the prompt and language rules set it.
    out.push_back(selector("greeting", kPagePrompts, "Power-up greeting shown", {"off", "on"},
                           [](const ProgramState& st) -> std::optional<int> {
                               // Mode 0 shows "off" and kPowerUpGreetingShown shows "on". Any
                               // other mode gives no index, so the raw byte at the mode address is
                               // shown.
                               const int mode = fields::powerUpPromptMode.get(st.image);
                               if (mode == 0) return 0;
                               if (mode == fields::kPowerUpGreetingShown) return 1;
                               return std::nullopt;
                           },
                           [](ProgramState& st, int i) {
                               // Writes only the two known modes.
                               fields::powerUpPromptMode.set(st.image, i == 0 ? 0 : fields::kPowerUpGreetingShown);
                               return Outcome::done();
                           },
                           fields::powerUpPromptMode.address));
    out.back().after = {"language", "prompt.*"};

    // ---- Source Prompts ----
    // The direction "Disable" keeps for when the source prompts are used again.
    out.push_back(selector("source.direction", kPageSource, "Source Prompt direction kept", {"Forward", "Backward"},
                           [](const ProgramState& st) {
                               // Any nonzero backward flag shows as "Backward".
                               return std::optional<int>(fields::sourcePromptsBackward.get(st.image) ? 1 : 0);
                           },
                           [](ProgramState& st, int i) {
                               fields::sourcePromptsBackward.set(st.image, i == 1);
                               return Outcome::done();
                           }));
    out.push_back(selector("source", kPageSource, "Source Prompt", toVector(sourceItems()),
                           [](const ProgramState& st) { return std::optional<int>(sourcePromptView(st.image).sourceIndex); },
                           [](ProgramState& st, int i) { return applySourceChoice(st.image, i); }));
    // The kept direction is restored before the source choice that may use it.
    out.back().after = {"source.direction"};
    for (int b = kFirstSourceBox; b <= kLastSourceBox; ++b) {
        out.push_back(checkBox("source." + std::to_string(b), kPageSource,
                               promptBoxes()[static_cast<std::size_t>(b)].label + " in use",
                               [b](const ProgramState& st) {
                                   return sourcePromptView(st.image).checked[static_cast<std::size_t>(b - kFirstSourceBox)];
                               },
                               [b](ProgramState& st, bool on) {
                                   // Refused while the source prompt view reports the switches
                                   // disabled.
                                   if (!sourcePromptView(st.image).switchesEnabled)
                                       return Outcome::refused(msg::kSourceSwitchesDisabled);
                                   return applySourceSwitch(st.image, b, on);
                               }));
        // The window's check box stores through the same applySourceSwitch. It passes the click
        // value as on only when it equals 1.
        bindToField(out.back(), ControlKind::Switch,
                    model::descriptorText(fields::sourceUsed.at(b - kFirstSourceBox), "chkSource"),
                    {ControlArea::SourceRow, b - kFirstSourceBox},
                    [b](Editing e, int on) { return applySourceSwitch(e.image, b, on == 1); });
        // Kept while the switches are disabled, and put back so.
        out.back().applyValue = checkBox("", "", out.back().label, {}, [b](ProgramState& st, bool on) {
                                    return applySourceSwitch(st.image, b, on);
                                }).set;
    }
    return out;
}

}  // namespace ql480
