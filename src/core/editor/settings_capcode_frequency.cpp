// Named settings of the frequency and capcode area and of the tag-bound controls, for the
// command line's show / set. Each set goes through the same rule the window runs.
#include <algorithm>
#include <cctype>
#include <optional>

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
    const std::int64_t hz = static_cast<std::int64_t>(fields::frequency.get(st.image)) * 100;
    for (const GridRow& row : gridRows(st.editor.band, selectedStepItem(st), st.editor.legacyFirmware))
        if (row.stepHz > 0 && (hz - row.offsetHz) % row.stepHz == 0) return row.synth == Synth::Direct;
    return false;
}

// A value kept by a synthesizer set directly: `set` changes it only then (else the step gives
// it); `apply` stores what show printed, whatever the grid.
void keptOnlyWhileDirect(Setting& s) {
    s.applyValue = s.set;
    s.offered = synthesizerSetDirectly;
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
    Setting s = make(std::move(name), kPageFreqCodes, std::move(label));
    s.kind = ValueKind::Computed;
    s.computed = true;
    s.get = [field](const ProgramState& st) {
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

Setting boundCheckBox(const BoundControl& c) {
    Setting s = make(c.settingName, c.page, trimmed(c.caption) == "ON" ? "Capcode " + std::to_string(c.index - 29) + " ON"
                                                                      : trimmed(c.caption));
    s.kind = ValueKind::Switch;
    const FieldTag tag = c.tag;
    const int index = c.index;
    const std::string label = s.label;
    s.get = [tag](const ProgramState& st) { return onOff(shownValue(st.image, tag)); };
    s.set = [index, label](ProgramState& st, std::string_view value) -> Outcome {
        const auto v = parseSwitch(value);
        if (!v) return notASwitch(label, value);
        return applyOptionCheck(st, index, *v);
    };
    return s;
}

// Stores a check box's field directly, whether or not the window offers the box.
std::function<Outcome(ProgramState&, std::string_view)> boundCheckBoxStore(const BoundControl& c) {
    const FieldTag tag = c.tag;
    const std::string label = trimmed(c.caption);
    return [tag, label](ProgramState& st, std::string_view value) -> Outcome {
        const auto v = parseSwitch(value);
        if (!v) return notASwitch(label, value);
        storeValue(st.image, tag, *v);
        return Outcome::done();
    };
}

Setting boundSelector(const BoundControl& c) {
    Setting s = make(c.settingName, c.page, c.label, c.items);
    s.kind = ValueKind::Choice;
    const FieldTag tag = c.tag;
    const int index = c.index;
    const auto items = c.items;
    const std::string label = c.label;
    s.get = [tag, items](const ProgramState& st) -> std::string {
        const int v = shownValue(st.image, tag);
        return v >= 0 && v < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(v)] : std::string();
    };
    s.set = [index, items, label](ProgramState& st, std::string_view value) -> Outcome {
        auto i = findItem(items, value);
        if (!i && index == kBaudControlIndex) {  // "1200" for "1200 bps"
            const std::string v = trimmed(value);
            for (std::size_t k = 0; k < items.size(); ++k)
                if (items[k] == v + " bps") i = static_cast<int>(k);
        }
        if (!i) return notAnItem(label, items, value);
        return applyOptionChoice(st, index, *i);
    };
    return s;
}

}  // namespace

std::vector<Setting> capcodeFrequencySettings() {
    std::vector<Setting> out;

    Setting band = make("band", kPageFreqCodes, "Band", bandItems());
    band.kind = ValueKind::Choice;
    band.after = {"legacy"};
    band.get = [](const ProgramState& st) -> std::string {
        return st.editor.band >= 0 && st.editor.band < static_cast<int>(bandItems().size()) ? bandItems()[static_cast<std::size_t>(st.editor.band)] : std::string();
    };
    band.set = [](ProgramState& st, std::string_view value) -> Outcome {
        auto i = findItem(bandItems(), value);
        const std::string v = trimmed(value);
        if (!i && v.size() == 1 && v[0] >= '0' && v[0] < '0' + static_cast<int>(bandItems().size())) i = v[0] - '0';
        if (!i) return notAnItem("Band", bandItems(), value);
        st.editor.band = *i;
        return applyBandChoice(st);
    };
    out.push_back(band);

    Setting step = make("step", kPageFreqCodes, "Channel step", stepItems());
    step.kind = ValueKind::Choice;
    step.after = {"band"};
    step.offered = [](const ProgramState& st) { return stepSelectorOf(st.editor.band) != StepSelector::None; };
    step.get = [](const ProgramState& st) -> std::string {
        const int i = selectedStepItem(st);
        return i >= 0 && i < static_cast<int>(stepItems().size()) ? stepItems()[static_cast<std::size_t>(i)]
                                                                   : std::string();
    };
    step.set = [](ProgramState& st, std::string_view value) -> Outcome {
        const auto i = findItem(stepItems(), value);
        if (!i) return notAnItem("Channel step", stepItems(), value);
        const StepSelector selector = stepSelectorOf(st.editor.band);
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
        st.editor.freqEntry = std::string(value);
        return applyFrequencyEntry(st);
    };
    freq.applyEvenIfShown = true;
    freq.kind = ValueKind::Number;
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
        st.editor.freqEntry = std::to_string(fields::frequency.get(st.image));
        return applyFrequencyEntry(st);
    };
    legacy.applyValue = [](ProgramState& st, std::string_view value) -> Outcome {
        const auto v = parseSwitch(value);
        if (!v) return Outcome::refused(msg::notALegacyValue(std::string(value)));
        st.editor.legacyFirmware = *v == 1;
        return Outcome::done();
    };
    out.push_back(legacy);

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
        const int k = st.image[addr::kChannelSpacingKHz], h = st.image[addr::kChannelSpacingHundredths];
        // Hundredths past 99 have no decimal form: such bytes go as byte lines.
        if (h > 99) return "(value " + std::to_string(k) + "/" + std::to_string(h) + ")";
        return std::to_string(k) + (h < 10 ? ".0" : ".") + std::to_string(h);
    };
    keptSpacing.set = [](ProgramState& st, std::string_view value) -> Outcome {
        const std::string v = trimmed(value);
        const std::size_t dot = v.find('.');
        const bool digits = dot != std::string::npos && dot >= 1 && dot <= 3 && v.size() == dot + 3 &&
                            std::all_of(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(dot), ::isdigit) &&
                            std::isdigit(static_cast<unsigned char>(v[dot + 1])) &&
                            std::isdigit(static_cast<unsigned char>(v[dot + 2]));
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
        if (v.empty() || v.size() > 10 || !std::all_of(v.begin(), v.end(), ::isdigit) || std::stoull(v) > 0xFFFFFFFFull)
            return Outcome::refused(msg::notAValueOf(v, "pll.kept.bfreq", "a whole number of 100 Hz"));
        const auto base = static_cast<std::uint32_t>(std::stoull(v));
        fields::baseFrequency.set(st.image, base);
        loadBaseFrequency(st);
        return Outcome::done();
    };
    keptBase.after = {"freq"};
    keptOnlyWhileDirect(keptBase);
    out.push_back(keptBase);

    for (int i = 0; i < kCapcodeCount; ++i) {
        Setting c = make("capcode" + std::to_string(i + 1), kPageFreqCodes,
                         "Capcode " + std::to_string(i + 1) + " ( Decimal Address )");
        c.kind = ValueKind::Number;
        c.get = [i](const ProgramState& st) { return capcodeText(st.image, i); };
        c.set = [i](ProgramState& st, std::string_view value) { return storeCapcode(st.image, i, value); };
        out.push_back(c);
        out.push_back(boundCheckBox(*findBoundControl(SiteSettings{}, "chkCtl", 30 + i)));
    }

    // Bound controls: the frequency page's first, then the others, each in window order.
    // The logo selector and the source-prompt switches are listed with the prompts.
    SiteSettings site;  // the list's structure; the RD key variant is resolved per state below
    for (const char* page : {kPageFreqCodes, kPageAlertStatus}) {
        for (bool rdSwitch : {true, false}) {
            site.rdKeySwitchAlert = rdSwitch;
            for (const auto& c : boundControls(site)) {
                if (c.page != page || (c.control != "chkCtl" && c.control != "cboCtl")) continue;
                if (c.control == "chkCtl" && c.index >= 30 && c.index < 38) continue;  // beside their capcodes
                const bool isRd = c.control == "chkCtl" && c.index == 21;
                if (!isRd && !rdSwitch) continue;  // every other control once
                Setting s = c.control == "chkCtl" ? boundCheckBox(c) : boundSelector(c);
                // The band and step rules store the baud rate and the frequency lock.
                if (s.name == "baud" || s.name == "freq_modification") s.after = {"band", "step", "freq"};
                if (s.name == "freq_modification")
                    s.offered = [](const ProgramState& st) { return st.editor.freqLockVisible; };
                if (isRd) {
                    // Only the binding the site uses is in effect.
                    auto set = s.set;
                    const std::string name = s.name;
                    s.offered = [rdSwitch](const ProgramState& st) { return st.settings.rdKeySwitchAlert == rdSwitch; };
                    // Both bits are kept whichever the window offers; apply puts back both.
                    s.applyValue = boundCheckBoxStore(c);
                    s.set = [set, rdSwitch, name](ProgramState& st, std::string_view v) -> Outcome {
                        if (st.settings.rdKeySwitchAlert != rdSwitch)
                            return Outcome::refused(msg::notOnThisSitesWindow(name));
                        return set(st, v);
                    };
                }
                out.push_back(std::move(s));
            }
        }
    }
    return out;
}

}  // namespace ql480
