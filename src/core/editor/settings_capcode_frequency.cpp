// Named settings of the frequency and capcode area and of the switches and selectors bound to
// one image field, for the window and the command line. Each set goes through the same rule
// the window runs; a bound row says where the window puts its control.
#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

#include "core/editor/binding.h"
#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/settings.h"
#include "core/image/address_map.h"
#include "core/model/fields.h"
#include "core/messages.h"

namespace ql480 {

namespace {

using namespace settingtext;

// Fills only the name, page, label and choices. Every other field keeps its default, and the
// callers below set the kind, the getters and the setters afterwards.
Setting make(std::string name, std::string page, std::string label, std::vector<std::string> choices = {}) {
    Setting s;
    s.name = std::move(name);
    s.page = std::move(page);
    s.label = std::move(label);
    s.choices = std::move(choices);
    return s;
}

// Whether the stored frequency meets a grid whose synthesizer values are set directly (from the
// frequency alone): the step's increment and spacing bytes then stay as they were.
bool synthesizerSetDirectly(const ProgramState& st) {
    // The stored frequency is in 100 Hz units, so it is multiplied by 100 to get Hz; for example,
    // a stored 4500000 becomes 450000000 Hz. The first grid row whose step divides the distance
    // from its offset decides the answer. A row with a zero step is skipped, so the modulo never
    // divides by zero.
    const std::int64_t hz = static_cast<std::int64_t>(fields::frequency.get(st.image)) * 100;
    for (const GridRow& row : st.model().gridRows(st.editor.band, selectedStepItem(st), st.editor.legacyFirmware))
        if (row.stepHz > 0 && (hz - row.offsetHz) % row.stepHz == 0) return row.synth == Synth::Direct;
    // A frequency that meets no row of the current band, step and firmware grid counts as not set
    // directly.
    return false;
}

// A value kept by a synthesizer set directly: `set` changes it only then (else the step gives
// it); `apply` stores what show printed, whatever the grid.
void keptOnlyWhileDirect(Setting& s) {
    // The plain setter is kept for `apply` before `set` is wrapped. It must already be assigned
    // when this runs, and so must `get`.
    s.applyValue = s.set;
    s.offered = synthesizerSetDirectly;
    // While the synthesizer is not set directly, the store is tried on a copy of the state. A
    // failed store passes its refusal through. A value that leaves `get` unchanged returns that
    // outcome, and the real state is never written. Any value that would change what `get` shows
    // is refused.
    s.set = [store = s.set, get = s.get, name = s.name](ProgramState& st, std::string_view value) -> Outcome {
        if (synthesizerSetDirectly(st)) return store(st, value);
        ProgramState changed = st;
        const Outcome o = store(changed, value);
        if (!o || get(changed) == get(st)) return o;
        return Outcome::refused(msg::keptOnlyWhileSetDirectly(name));
    };
}

// A PLL box label: shown only, computed from the image.
Setting pllLabel(std::string name, std::string label, std::string PllDisplay::*field) {
    // The label is shown only: its kind is computed, and `set` always refuses it.
    Setting s = make(std::move(name), kPageFreqCodes, std::move(label));
    s.kind = ValueKind::Computed;
    s.computed = true;
    s.get = [field](const ProgramState& st) {
        // Works on a copy, so loading the base frequency for the display never changes the state
        // being shown. The pointer to member then picks which one of the PllDisplay texts this
        // label prints.
        ProgramState copy = st;
        loadBaseFrequency(copy);
        return pllDisplay(copy).*field;
    };
    const std::string n = s.name;
    s.set = [n](ProgramState&, std::string_view) {
        return Outcome::refused(msg::computedFromFrequency(n));
    };
    return s;
}

FieldTag fieldOf(const std::string& descriptor) {
    auto tag = parseFieldTag(descriptor);
    // The descriptors are built into the tables below, so a parse failure is a programming error.
    // It throws while the settings are being built, not when a user sets a value.
    if (!tag) throw std::logic_error("bad built-in field " + descriptor);
    return *tag;
}

// A check box bound to one bit (a Bit, or an InvertedBit shown checked while the bit is 0).
// `label` names it on the command line where the caption does not (blank: the caption).
template <typename Switch>
Setting boundSwitch(std::string name, std::string page, const Switch& bit, std::string caption, ControlPlace place,
                    std::string label = {}) {
    // Some captions carry a trailing space, such as "Beep And Vibration ". The label uses the
    // trimmed caption, while `caption` keeps the text exactly as the window shows it.
    Setting s = make(std::move(name), std::move(page), label.empty() ? trimmed(caption) : std::move(label));
    s.kind = ValueKind::Switch;
    s.control = ControlKind::Switch;
    s.field = fieldOf(model::descriptorText(bit));
    s.caption = std::move(caption);
    s.place = place;
    const FieldTag field = s.field;
    // The window's click goes through `store` and the command line goes through `set`. Both end in
    // storeSwitch on the same field, so the two paths apply the same rule.
    s.store = [field](Editing e, int value) { return storeSwitch(e, field, value); };
    s.get = [field](const ProgramState& st) { return onOff(shownValue(st.image, field)); };
    s.set = [field, label = s.label](ProgramState& st, std::string_view value) -> Outcome {
        const auto v = parseSwitch(value);
        // A value parseSwitch cannot read is refused under this setting's label.
        if (!v) return notASwitch(label, value);
        return storeSwitch(st, field, *v);
    };
    return s;
}

// A selector bound to a list index field; `kind` "cboBaud" for the baud rate, whose items
// also take the rate alone ("1200" for "1200 bps").
Setting boundSelector(std::string name, std::string page, const model::IndexList& list, std::string label,
                      std::vector<std::string> items, ControlPlace place, std::string_view kind = "cbo") {
    // The item texts must match the list's item count exactly. A mismatch throws while the table
    // is built.
    if (static_cast<int>(items.size()) != list.items) throw std::logic_error("item count of " + name);
    Setting s = make(std::move(name), std::move(page), label, items);
    s.kind = ValueKind::Choice;
    s.control = ControlKind::Selector;
    // The kind text becomes part of the field descriptor. Only a field whose parsed kind is
    // CboBaud gets the extra " bps" lookup in `set`.
    s.field = fieldOf(model::descriptorText(list.bits, kind));
    s.caption = label;
    s.place = place;
    const FieldTag field = s.field;
    const int count = static_cast<int>(items.size());
    s.store = [field, count, label](Editing e, int item) { return storeChoice(e, field, count, label, item); };
    s.get = [field, items](const ProgramState& st) -> std::string {
        const int v = shownValue(st.image, field);
        // A stored index outside the items shows as an empty string.
        return v >= 0 && v < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(v)] : std::string();
    };
    s.set = [field, items, label](ProgramState& st, std::string_view value) -> Outcome {
        auto i = findItem(items, value);
        // For example, "1200" matches no item, so it is looked up again as "1200 bps". Surrounding
        // spaces are trimmed before the suffix is added.
        if (!i && field.kind == FieldKind::CboBaud) i = findItem(items, trimmed(value) + " bps");
        if (!i) return notAnItem(label, items, value);
        return storeChoice(st, field, static_cast<int>(items.size()), label, *i);
    };
    return s;
}

// The RD key box: one control bound to "RD Key Switch Alert" (0x31 bit 7, inverted) where the
// site's RdKeySwitchAlert setting is on, else to "RD Key Pager Off" (0x3D bit 6). `set` refuses
// the binding the site does not use; `apply` puts back both bits, which the image keeps either way.
void onlyWhereTheSiteUsesIt(Setting& s, bool switchAlert) {
    // The setting is offered only on a site whose RdKeySwitchAlert flag matches this binding. Both
    // bindings occupy the same window place.
    s.offered = [switchAlert](const ProgramState& st) { return st.settings.rdKeySwitchAlert == switchAlert; };
    // Writes the bit straight through storeValue, without the site check or storeSwitch. This lets
    // `apply` restore both bits on any site.
    s.applyValue = [field = s.field, label = s.label](ProgramState& st, std::string_view value) -> Outcome {
        const auto v = parseSwitch(value);
        if (!v) return notASwitch(label, value);
        storeValue(st.image, field, *v);
        return Outcome::done();
    };
    // Wraps the `set` that boundSwitch built, so it must run after boundSwitch. On the other
    // site's window it refuses before the value is even parsed.
    s.set = [set = s.set, switchAlert, name = s.name](ProgramState& st, std::string_view v) -> Outcome {
        if (st.settings.rdKeySwitchAlert != switchAlert) return Outcome::refused(msg::notOnThisSitesWindow(name));
        return set(st, v);
    };
}

}  // namespace

std::vector<Setting> capcodeFrequencySettings(const model::PagerModel& pager) {
    std::vector<Setting> out;

    Setting band = make("band", kPageFreqCodes, "Band", bandItems(pager));
    band.kind = ValueKind::Choice;
    band.after = {"legacy"};
    band.get = [](const ProgramState& st) -> std::string {
        // A band index outside the model's bands shows as an empty string.
        return st.editor.band >= 0 && st.editor.band < st.model().bandCount() ? st.model().bands[static_cast<std::size_t>(st.editor.band)].text : std::string();
    };
    band.set = [](ProgramState& st, std::string_view value) -> Outcome {
        const std::vector<std::string> items = bandItems(st.model());
        auto i = findItem(items, value);
        const std::string v = trimmed(value);
        // As well as an item text, a single digit counts as a band index. For example, "2" with
        // four bands picks index 2. A band index of 10 or more cannot be typed this way.
        if (!i && v.size() == 1 && v[0] >= '0' && v[0] < '0' + static_cast<int>(items.size())) i = v[0] - '0';
        if (!i) return notAnItem("Band", items, value);
        // The band index is stored first because applyBandChoice works from st.editor.band.
        st.editor.band = *i;
        return applyBandChoice(st);
    };
    out.push_back(band);

    Setting step = make("step", kPageFreqCodes, "Channel step", stepItems(pager));
    step.kind = ValueKind::Choice;
    step.after = {"band"};
    // The setting is offered only for a band whose step selector is not None.
    step.offered = [](const ProgramState& st) { return stepSelectorOf(st.model(), st.editor.band) != StepSelector::None; };
    step.get = [](const ProgramState& st) -> std::string {
        const int i = selectedStepItem(st);
        return i >= 0 && i < static_cast<int>(stepItems(st.model()).size()) ? stepItems(st.model())[static_cast<std::size_t>(i)]
                                                                   : std::string();
    };
    step.set = [](ProgramState& st, std::string_view value) -> Outcome {
        const auto i = findItem(stepItems(st.model()), value);
        if (!i) return notAnItem("Channel step", stepItems(st.model()), value);
        // The same item index lands in channelStep or in rohsStep, depending on which selector the
        // current band uses. A band with neither is refused even when `set` is called directly.
        const StepSelector selector = stepSelectorOf(st.model(), st.editor.band);
        if (selector == StepSelector::Channel) {
            st.editor.channelStep = *i;
            return applyChannelStep(st);
        }
        if (selector == StepSelector::RoHS) {
            st.editor.rohsStep = *i;
            return applyRohsStep(st);
        }
        return Outcome::refused(msg::kChannelStepBands);
    };
    out.push_back(step);

    Setting freq = make("freq", kPageFreqCodes, "Frequency (100 Hz units)");
    freq.get = [](const ProgramState& st) { return std::to_string(fields::frequency.get(st.image)); };
    freq.set = [](ProgramState& st, std::string_view value) -> Outcome {
        // The text is kept as typed. applyFrequencyEntry reads it from freqEntry and decides
        // whether it is accepted.
        st.editor.freqEntry = std::string(value);
        return applyFrequencyEntry(st);
    };
    freq.applyEvenIfShown = true;
    freq.kind = ValueKind::Number;
    // The frequency rule reads the grid chosen by the firmware flag, the band and the step (see
    // synthesizerSetDirectly), so all three come first.
    freq.after = {"legacy", "band", "step"};
    out.push_back(freq);

    Setting legacy = make("legacy", kPageFreqCodes, "Firmware below 5.0 (the grids the frequency rules use)");
    legacy.kind = ValueKind::Switch;
    legacy.get = [](const ProgramState& st) { return std::string(st.editor.legacyFirmware ? "1" : "0"); };
    legacy.set = [](ProgramState& st, std::string_view value) -> Outcome {
        const auto v = parseSwitch(value);
        if (!v) return Outcome::refused(msg::notALegacyValue(std::string(value)));
        // As a write does after reading the pager's firmware: the flag, then the stored
        // frequency computed again for that firmware generation.
        st.editor.legacyFirmware = *v == 1;
        // Re-enters the frequency already stored, so the rule computes it again under the new
        // firmware flag.
        st.editor.freqEntry = std::to_string(fields::frequency.get(st.image));
        return applyFrequencyEntry(st);
    };
    // Only the flag is restored here, so `apply` leaves the stored frequency exactly as it is.
    legacy.applyValue = [](ProgramState& st, std::string_view value) -> Outcome {
        const auto v = parseSwitch(value);
        if (!v) return Outcome::refused(msg::notALegacyValue(std::string(value)));
        st.editor.legacyFirmware = *v == 1;
        return Outcome::done();
    };
    out.push_back(legacy);

    // Five labels, each printing one text of the PLL display computed from the image.
    out.push_back(pllLabel("pll.bfreq", "BFreq:", &PllDisplay::bfreq));
    out.push_back(pllLabel("pll.r", "PLL-R:", &PllDisplay::pllR));
    out.push_back(pllLabel("pll.n", "PLL-N:", &PllDisplay::pllN));
    out.push_back(pllLabel("pll.incd", "Incd:", &PllDisplay::incd));
    out.push_back(pllLabel("pll.channel", "Channel:", &PllDisplay::channel));
    // What a synthesizer set directly leaves of the step's values (an earlier band or step wrote
    // them): the increment's high byte and the channel spacing bytes.
    Setting keptIncd = make("pll.kept.incd", kPageFreqCodes, "Incd high byte kept while the synthesizer is set directly");
    keptIncd.kind = ValueKind::Number;
    keptIncd.get = [](const ProgramState& st) { return std::to_string(st.image[addr::kSynthIncrement]); };
    keptIncd.set = [](ProgramState& st, std::string_view value) -> Outcome {
        const std::string v = trimmed(value);
        // Takes one to three digits up to 255; for example, "256", "" and "-1" are refused. The
        // checks run before stoi, so stoi only sees digits.
        if (v.empty() || v.size() > 3 || !std::all_of(v.begin(), v.end(), ::isdigit) || std::stoi(v) > 255)
            return Outcome::refused(msg::notAValueOf(v, "pll.kept.incd", "0 to 255"));
        st.image[addr::kSynthIncrement] = static_cast<std::uint8_t>(std::stoi(v));
        return Outcome::done();
    };
    keptIncd.after = {"freq"};
    keptOnlyWhileDirect(keptIncd);
    out.push_back(keptIncd);
    Setting keptSpacing = make("pll.kept.spacing", kPageFreqCodes,
                               "Channel spacing (kHz) kept while the synthesizer is set directly");
    keptSpacing.kind = ValueKind::Number;
    keptSpacing.get = [](const ProgramState& st) {
        // The spacing is held in two bytes: whole kHz and hundredths.
        const int k = st.image[addr::kChannelSpacingKHz], h = st.image[addr::kChannelSpacingHundredths];
        // Hundredths past 99 have no decimal form: such bytes go as byte lines.
        if (h > 99) return "(value " + std::to_string(k) + "/" + std::to_string(h) + ")";
        // A hundredths byte below 10 gets a leading zero. For example, bytes 6 and 25 print
        // "6.25", and 12 and 5 print "12.05".
        return std::to_string(k) + (h < 10 ? ".0" : ".") + std::to_string(h);
    };
    keptSpacing.set = [](ProgramState& st, std::string_view value) -> Outcome {
        const std::string v = trimmed(value);
        const std::size_t dot = v.find('.');
        // Needs one to three digits, a dot and exactly two digits. For example, "6.25" passes,
        // while "6.5", ".25" and "1234.00" fail.
        const bool digits = dot != std::string::npos && dot >= 1 && dot <= 3 && v.size() == dot + 3 &&
                            std::all_of(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(dot), ::isdigit) &&
                            std::isdigit(static_cast<unsigned char>(v[dot + 1])) &&
                            std::isdigit(static_cast<unsigned char>(v[dot + 2]));
        // The whole kHz must fit one byte. The two-digit tail is always 0 to 99, so the hundredths
        // byte needs no range check.
        if (!digits || std::stoi(v.substr(0, dot)) > 255)
            return Outcome::refused(msg::notAValueOf(v, "pll.kept.spacing", "kHz with two decimals, such as 6.25"));
        const int k = std::stoi(v.substr(0, dot)), h = std::stoi(v.substr(dot + 1));
        st.image[addr::kChannelSpacingKHz] = static_cast<std::uint8_t>(k);
        st.image[addr::kChannelSpacingHundredths] = static_cast<std::uint8_t>(h);
        return Outcome::done();
    };
    keptSpacing.after = {"freq"};
    keptOnlyWhileDirect(keptSpacing);
    out.push_back(keptSpacing);
    Setting keptBase = make("pll.kept.bfreq", kPageFreqCodes,
                            "Base frequency (100 Hz units) kept while the synthesizer is set directly");
    keptBase.kind = ValueKind::Number;
    keptBase.get = [](const ProgramState& st) { return std::to_string(fields::baseFrequency.get(st.image)); };
    keptBase.set = [](ProgramState& st, std::string_view value) -> Outcome {
        const std::string v = trimmed(value);
        // Takes up to ten digits, no more than 0xFFFFFFFF, so the value fits the 32-bit base
        // frequency field.
        if (v.empty() || v.size() > 10 || !std::all_of(v.begin(), v.end(), ::isdigit) || std::stoull(v) > 0xFFFFFFFFull)
            return Outcome::refused(msg::notAValueOf(v, "pll.kept.bfreq", "a whole number of 100 Hz"));
        const auto base = static_cast<std::uint32_t>(std::stoull(v));
        fields::baseFrequency.set(st.image, base);
        // Loads the new base frequency into the state after the field is written, as the PLL
        // labels do on their copy before reading the display.
        loadBaseFrequency(st);
        return Outcome::done();
    };
    keptBase.after = {"freq"};
    // Must follow the assignment of `set` and `get`, since it wraps both.
    keptOnlyWhileDirect(keptBase);
    out.push_back(keptBase);

    // Each capcode gets a number setting named from 1, such as "capcode1", followed by its ON
    // switch in the same row slot.
    for (int i = 0; i < kCapcodeCount; ++i) {
        Setting c = make("capcode" + std::to_string(i + 1), kPageFreqCodes,
                         "Capcode " + std::to_string(i + 1) + " ( Decimal Address )");
        c.kind = ValueKind::Number;
        c.get = [i](const ProgramState& st) { return capcodeText(st.image, i); };
        c.set = [i](ProgramState& st, std::string_view value) { return storeCapcode(st.image, i, value); };
        out.push_back(c);
        // The caption is just "ON", so the label names the capcode for the command line.
        out.push_back(boundSwitch("capcode" + std::to_string(i + 1) + ".on", kPageFreqCodes, fields::capcodeOn(i), "ON",
                                  {ControlArea::CapcodeRow, i}, "Capcode " + std::to_string(i + 1) + " ON"));
    }

    // Switches and selectors bound to one field: the frequency page's first, then the status
    // page's, each in the order `show` lists them. Their place says where the window puts them.
    namespace f = fields;
    using A = ControlArea;
    const char* freqPage = kPageFreqCodes;
    const char* status = kPageAlertStatus;
    // The band and step rules store the baud rate and the frequency lock.
    const std::vector<std::string> afterTheBand{"band", "step", "freq"};
    // "RD Key Delete Enable" and the RD key box follow "Push Key Lamp On Enable".
    const auto followsLamp = [](const ProgramState& st) { return fields::pushKeyLamp.get(st.image); };
    out.push_back(boundSelector("polarity", freqPage, f::polarity, "Polarity", {"Normal", "Invert"}, {A::Signal, 2}));
    out.push_back(boundSelector("baud", freqPage, f::baudRate, "POCSAG Signal Baud Rate", baudItems(), {A::Signal, 0},
                                "cboBaud"));
    // `back()` is the baud selector just pushed, since its value comes from the band and step
    // rules.
    out.back().after = afterTheBand;
    out.push_back(boundSelector("bandwidth", freqPage, f::bandwidth, "Bandwidth", {"WB", "NB"}, {A::Signal, 1}));
    out.push_back(boundSwitch("one_message_only", status, f::oneMessageOnly, "One Message Only", {A::PagerOptions, 0}));
    // Shares window place {PagerOptions, 1} with "rd_key_pager_off". The site flag decides which
    // of the two is offered.
    out.push_back(boundSwitch("rd_key_switch_alert", status, f::rdKeySwitchAlert, "RD Key Switch Alert", {A::PagerOptions, 1}));
    onlyWhereTheSiteUsesIt(out.back(), true);
    out.back().visible = followsLamp;
    out.push_back(boundSwitch("freq_modification", status, f::frequencyModification, "Frequency Modification Enable",
                              {A::PagerOptions, 2}));
    out.back().after = afterTheBand;
    // Offered while the channel-step selectors show it.
    out.back().offered = out.back().visible = [](const ProgramState& st) { return st.editor.freqLockVisible; };
    out.push_back(boundSwitch("password_required", status, f::passwordRequired, "Password Required Enable", {A::PagerOptions, 3}));
    out.push_back(boundSwitch("password_modification", status, f::passwordModification, "Password Modification Enable ",
                              {A::PagerOptions, 4}));
    out.push_back(boundSwitch("beep_and_vibration", status, f::beepAndVibration, "Beep And Vibration ", {A::PagerOptions, 5}));
    out.push_back(boundSwitch("discard_error_msg", status, f::discardErrorMessage, "Discard Error Msg", {A::PagerOptions, 6}));
    out.push_back(boundSwitch("air_program", status, f::airProgram, "Air Program Enable", {A::PagerOptions, 7}));
    out.push_back(boundSwitch("push_key_lamp_on", status, f::pushKeyLamp, "Push Key Lamp On Enable", {A::PagerOptions, 8}));
    out.push_back(boundSelector("read_timeout", status, f::readTimeOut, "Read Time Out", {"8 sec", "12 sec", "20 sec", "30 sec"},
                                {A::DisplayTiming, 0}));
    out.push_back(boundSwitch("duplicate_msg_detect", status, f::duplicateMessageDetect, "Duplicate Msg Detect", {A::PagerOptions, 9}));
    out.push_back(boundSwitch("counter_out", status, f::counterOut, "Counter Out Enable", {A::PagerOptions, 10}));
    out.push_back(boundSwitch("direct_show_lamp_on", status, f::directShowLamp, "Direct Show Lamp On", {A::PagerOptions, 11}));
    // Shown unless paging display is "Page Count".
    out.back().visible = [](const ProgramState& st) { return fields::pagingDisplay.bits.get(st.image) != 0; };
    out.push_back(boundSwitch("lowcell_alert", status, f::lowcellAlert, "Lowcell Alert ON", {A::PagerOptions, 12}));
    out.push_back(boundSwitch("disp_source_addr", status, f::dispSourceAddress, "Disp Source Addr ON", {A::PagerOptions, 13}));
    out.push_back(boundSwitch("long_message_control", status, f::longMessageControl, "Long Message Control Enable",
                              {A::PagerOptions, 14}));
    out.push_back(boundSelector("date_display", status, f::dateDisplay, "Date Display Method", {"dd-mm-yy", "mm-dd-yy"},
                                {A::DisplayTiming, 1}));
    out.push_back(boundSelector("paging_display", status, f::pagingDisplay, "Paging Display", {"Page Count", "Direct"},
                                {A::DisplayTiming, 2}));
    out.push_back(boundSelector("reminder_duration", status, f::reminderDuration, "Reminder Duration",
                                {"Disable", "2 minutes", "10 minutes", "60 minutes"}, {A::DisplayTiming, 3}));
    out.push_back(boundSwitch("manual_write", status, f::manualWrite, "Manual Write Enable", {A::PagerOptions, 15}));
    out.push_back(boundSwitch("rd_key_delete", status, f::rdKeyDelete, "RD Key Delete Enable", {A::PagerOptions, 16}));
    out.back().visible = followsLamp;
    out.push_back(boundSwitch("remove_first_two_char", status, f::removeFirstTwoChars, "Remove First Two Char.",
                              {A::PagerOptions, 17}));
    // Takes the same place as "rd_key_switch_alert", but is offered only where the site's flag is
    // off.
    out.push_back(boundSwitch("rd_key_pager_off", status, f::rdKeyPagerOff, "RD Key Pager Off", {A::PagerOptions, 1}));
    onlyWhereTheSiteUsesIt(out.back(), false);
    out.back().visible = followsLamp;
    return out;
}

}  // namespace ql480
