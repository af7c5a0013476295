/*
 * Computes the synthesizer bytes of a typed frequency and keeps the editor's frequency, base
 * frequency and step selectors in step with the image. applyFrequencyEntry checks the entry
 * against the band's limits, takes the first grid row whose step the frequency meets, and writes
 * one of three layouts into a copy of the image that replaces s.image only when every write
 * succeeded. The layout writers gather bytes in a Writes list, so an overflow writes nothing. The
 * band and step handlers set a default entry and baud rate, apply the entry, then refresh from the
 * image.
 */
#include "core/editor/frequency_pll.h"
#include "core/messages.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "core/editor/binding.h"
#include "core/image/address_map.h"
#include "core/editor/image_check.h"
#include "core/image/field_tag.h"
#include "core/editor/numeric.h"
#include "core/model/fields.h"

namespace ql480 {

namespace {

constexpr const char* kSpacingError = msg::kChannelSpacing;
constexpr const char* kDecimalError = msg::kNotDecimal;
constexpr const char* kOverflowError = msg::kSynthesizerOverflow;

// The third byte of the R word in the RoHS layout.
constexpr std::uint8_t kRoHSLayoutMark = 0x11;

// Byte writes collected first and applied only when every value was computed, so an
// overflow or a division by zero leaves the image as it was.
class Writes {
public:
    // Becomes false after any byte outside 0..255 or any failed arithmetic; apply then refuses and
    // writes nothing.
    bool ok = true;
    void put(int address, std::int64_t value) {
        // The low byte is recorded even when the check fails, so later steps can go on; only apply
        // looks at ok.
        if (value < 0 || value > 255) ok = false;
        list_.emplace_back(address, static_cast<std::uint8_t>(value & 0xFF));
    }
    // Takes one byte slice of a wider word without a range check, as the multi-byte words are
    // split with it.
    void putBits(int address, std::int64_t value, int shift) {  // bits shift+7..shift of value
        list_.emplace_back(address, static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) >> shift) & 0xFF));
    }
    void put32(int address, std::uint32_t value) {
        // High byte first: address gets bits 31..24 and address + 3 gets bits 7..0.
        for (int i = 0; i < 4; ++i) putBits(address + i, value, 24 - 8 * i);
    }
    Outcome apply(PagerImage& image) const {
        if (!ok) return Outcome::refused(kOverflowError);
        for (auto [a, b] : list_) image[a] = b;
        return Outcome::done();
    }
    void fail() { ok = false; }

private:
    std::vector<std::pair<int, std::uint8_t>> list_;
};

// A product or sum of the synthesizer arithmetic, which works in signed 32 bits: one that
// leaves that range fails the writes.
std::int64_t checkedLong(Writes& w, std::int64_t v) {
    // For example 2 × 1,500,000,000 exceeds INT32_MAX, so the writes fail and 0 is returned so the
    // caller can finish.
    if (v < INT32_MIN || v > INT32_MAX) {
        w.fail();
        return 0;
    }
    return v;
}

// When nearestInt32 gives no value the writes fail; 0 is returned so the computation can finish,
// and apply refuses later.
std::int64_t nearestOr(Writes& w, double v) {
    auto r = nearestInt32(v);
    if (!r) {
        w.fail();
        return 0;
    }
    return *r;
}

// Spacing bytes: whole kHz into 0x0E, hundredths into 0x45A.
void putSpacing(Writes& w, double spacing) {
    // For example spacing 6.25 gives k = 6250: 6 into 0x0E and 625 % 100 = 25 into 0x45A; 12.5
    // gives 12 and 50.
    const std::int64_t k = nearestOr(w, spacing * 1000);
    w.put(addr::kChannelSpacingKHz, k / 1000);
    w.put(addr::kChannelSpacingHundredths, (k / 10) % 100);
}

// Standard N word x 128 as the RoHS layout stores it, high byte first, each byte the
// remainder of a division by 256.
void putRoHSWord(Writes& w, std::int64_t n) {
    // For example n = 1000: word 128000, stored as bytes 1, 244 (0xF4) and 0, since 65536 + 244 ×
    // 256 = 128000.
    const std::int64_t word = checkedLong(w, n * 128);
    w.put(addr::kSynthN + 2, word % 256);
    w.put(addr::kSynthN + 1, (word / 256) % 256);
    w.put(addr::kSynthN, (word / 65536) % 256);
}

std::string shortestDecimal(double v) {
    char buf[32];
    // Shortest text that reads back to the same double: 6.25 gives "6.25" and 5.0 gives "5"; a
    // failure gives an empty string.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

// Channel spacing in hundredths of a kHz as the display reads it.
int spacingHundredths(const PagerImage& image) {
    const int h = fields::channelSpacingHundredths.get(image);
    // Only 25 or 50 in the hundredths byte count: kHz 6 with 25 gives 625, while kHz 12 with 30
    // gives 1200.
    return fields::channelSpacingKHz.get(image) * 100 + ((h == 25 || h == 50) ? h : 0);
}

int storedIncrement(const PagerImage& image) {
    return static_cast<int>(fields::synthIncrement.get(image));
}


// The band whose step selector has this synthesizer layout.
const model::Band& stepBand(const model::PagerModel& pager, Synth synth) {
    // Falls back to the first band when no band has a step selector with this layout.
    for (const auto& b : pager.bands)
        if (b.hasStepSelector && b.synth == synth) return b;
    return pager.bands.front();
}

// Marks the entry as rejected so the editor knows the typed text was not stored.
Outcome reject(Editing s, Outcome o) {
    s.editor.entryRejected = true;
    return o;
}

}  // namespace

std::vector<std::string> bandItems(const model::PagerModel& pager) {
    std::vector<std::string> texts;
    for (const auto& b : pager.bands) texts.push_back(b.text);
    return texts;
}

const std::vector<std::string>& stepItems(const model::PagerModel& pager) { return pager.stepItems; }

std::optional<BandLimits> bandLimits(std::string_view text) {
    // Expects three digits, one separator character, three digits: "450-470" gives lower 4500000
    // and upper 4700000 after scaling by 10000; anything else gives nullopt.
    if (text.size() < 7) return std::nullopt;
    BandLimits b;
    b.lowerText = std::string(text.substr(0, 3));
    b.upperText = std::string(text.substr(4, 3));
    for (const std::string* part : {&b.lowerText, &b.upperText})
        for (char c : *part)
            if (c < '0' || c > '9') return std::nullopt;
    b.lower = std::stoi(b.lowerText) * 10000;
    b.upper = std::stoi(b.upperText) * 10000;
    return b;
}

std::string rangeMessage(const BandLimits& limits) {
    return msg::frequencyOutOfBand(limits.lowerText, limits.upperText);
}

StepSelector stepSelectorOf(const model::PagerModel& pager, int band) {
    const auto& bands = pager.bands;
    // A band index outside the model has no selector.
    if (band < 0 || band >= static_cast<int>(bands.size())) return StepSelector::None;
    const model::Band& b = bands[static_cast<std::size_t>(band)];
    if (!b.hasStepSelector) return StepSelector::None;
    return b.synth == Synth::RoHS ? StepSelector::RoHS : StepSelector::Channel;
}

int selectedStepItem(EditingView s) {
    switch (stepSelectorOf(s.model, s.editor.band)) {
        case StepSelector::Channel: return s.editor.channelStep;
        case StepSelector::RoHS: return s.editor.rohsStep;
        case StepSelector::None: break;
    }
    return -1;
}

// step is 2 × spacing / incd in thousandths, so spacing 12.5 with incd 2 gives p = 12500; N is 2 ×
// round((base × 100 − IF offset) / p). R is round(m × 12800000 / p), stored as 2R and 2R + 1: m =
// 2, p = 12500 gives R = 2048, so byte R+1 is 0x10 and byte R+2 is 1.
Outcome storeStandardSynthesizer(const model::PagerModel& pager, PagerImage& image, int band, std::int32_t base, double spacing, int incd) {
    Writes w;
    w.put32(addr::kBaseFrequency, static_cast<std::uint32_t>(base));
    const double step = 2 * spacing / incd * 1000;
    const std::int64_t p = nearestOr(w, step);
    putSpacing(w, spacing);
    w.put(addr::kSynthIncrement + 1, incd);
    w.put(addr::kSynthIncrement, 0);
    // Stops before the divisions by p below, which would otherwise divide by zero.
    if (p == 0) w.fail();
    if (w.ok) {
        const std::int64_t hz = checkedLong(w, static_cast<std::int64_t>(base) * 100 - pager.ifOffsetHz);
        const std::int64_t n = nearestOr(w, static_cast<double>(hz) / static_cast<double>(p));
        const std::int64_t word = checkedLong(w, 2 * n);
        w.putBits(addr::kSynthN, word, 16);
        w.putBits(addr::kSynthN + 1, word, 8);
        w.putBits(addr::kSynthN + 2, word, 0);
        w.put(addr::kSynthR, 0);
        const auto& bands = pager.bands;
        // A band index outside the model uses multiplier 2.
        const int m = band >= 0 && band < static_cast<int>(bands.size())
                          ? bands[static_cast<std::size_t>(band)].referenceMultiplier
                          : 2;
        const std::int64_t r = nearestOr(w, m * 12800000.0 / static_cast<double>(p));
        const std::int64_t twoR = checkedLong(w, 2 * r);
        w.putBits(addr::kSynthR + 1, twoR, 8);
        w.putBits(addr::kSynthR + 2, checkedLong(w, twoR + 1), 0);
    }
    return w.apply(image);
}

Outcome storeRohsSynthesizer(const model::PagerModel& pager, PagerImage& image, std::int32_t base, double spacing, int incd) {
    Writes w;
    putSpacing(w, spacing);
    const std::int64_t e = checkedLong(w, 128LL * incd);
    // The increment is 128 × incd: incd 4 gives 512, low byte 0 and high byte 2; a high byte above
    // 255 fails the writes.
    w.put(addr::kSynthIncrement + 1, ((e % 256) + 256) % 256);
    w.put(addr::kSynthIncrement, e / 256);
    const std::int64_t p = nearestOr(w, spacing / incd * 1000);
    if (p <= 0) w.fail();
    if (w.ok) {
        // Whole-number division: p = 12500 gives 419 = 0x1A3, so R is stored as 0x01, 0xA3 and the
        // layout mark.
        const std::int64_t r = 5237500 / p;
        w.put(addr::kSynthR + 2, kRoHSLayoutMark);
        w.put(addr::kSynthR + 1, r % 256);
        w.put(addr::kSynthR, (r / 256) % 256);
        w.put32(addr::kBaseFrequency, static_cast<std::uint32_t>(base));
        const std::int64_t hz = checkedLong(w, static_cast<std::int64_t>(base) * 100 - pager.ifOffsetHz);
        putRoHSWord(w, nearestOr(w, static_cast<double>(hz) / static_cast<double>(p)));
    }
    return w.apply(image);
}

Outcome directPLL(const model::PagerModel& pager, PagerImage& image, double entry) {
    Writes w;
    const std::int64_t d = nearestOr(w, entry * 100 - static_cast<double>(pager.ifOffsetHz));
    // apply on the failed list refuses without writing.
    if (!w.ok) return w.apply(image);
    std::int64_t p = 0;
    // The largest step is tried first, since a distance that divides by 12500 also divides by 6250
    // and 2500. The R bytes match what storeRohsSynthesizer computes for the same p: 12500 gives
    // 0x1A3, 6250 gives 0x346, 2500 gives 0x82F. For example d = 18750 leaves 6250 over 12500 but
    // divides by 6250, so p = 6250.
    if (d % 12500 == 0) {
        w.put(addr::kSynthR, 0x01), w.put(addr::kSynthR + 1, 0xA3), w.put(addr::kSynthR + 2, kRoHSLayoutMark), p = 12500;
    } else if (d % 6250 == 0) {
        w.put(addr::kSynthR, 0x03), w.put(addr::kSynthR + 1, 0x46), w.put(addr::kSynthR + 2, kRoHSLayoutMark), p = 6250;
    } else if (d % 2500 == 0) {
        w.put(addr::kSynthR, 0x08), w.put(addr::kSynthR + 1, 0x2F), w.put(addr::kSynthR + 2, kRoHSLayoutMark), p = 2500;
    } else {
        return Outcome::refused(kSpacingError);
    }
    // The division is exact, since the branch above ensured d is a multiple of p.
    putRoHSWord(w, d / p);
    w.put(addr::kSynthIncrement + 1, 0);
    return w.apply(image);
}

Outcome frequencyEntryTyped(Editing s) {
    // Checked as typed: non-numeric text is replaced by the stored frequency at once; empty text
    // is let through.
    if (!s.editor.freqEntry.empty() && !isNumeric(s.editor.freqEntry)) {
        loadFrequency(s);
        return Outcome::refused(kDecimalError);
    }
    return Outcome::done();
}

Outcome applyFrequencyEntry(Editing s) {
    const std::string text = s.editor.freqEntry;
    if (text.empty()) {
        s.editor.entryRejected = false;
        loadFrequency(s);
        return Outcome::done();
    }
    const auto value = numericValue(text);
    if (!value) {
        // The window refuses such a text while it is typed; a caller that skipped that gets
        // the same refusal, with the stored frequency shown again.
        loadFrequency(s);
        return reject(s, Outcome::refused(kDecimalError));
    }
    // The range is checked on the rounded value, before the int32 conversion can fail.
    const double rounded = std::nearbyint(*value);
    const bool bandKnown = s.editor.band >= 0 && s.editor.band < s.model.bandCount();
    if (bandKnown) {
        const auto limits = bandLimits(s.model.bands[static_cast<std::size_t>(s.editor.band)].text);
        if (limits && (rounded > limits->upper || rounded < limits->lower))
            return reject(s, Outcome::refused(rangeMessage(*limits)));
    }
    const auto freq = nearestInt32(*value);
    if (!freq) return reject(s, Outcome::refused(kOverflowError));

    PagerImage work = s.image;
    const int step = selectedStepItem(s);
    // A band without a step selector counts as ready; one with a selector needs a valid step item.
    // Otherwise, or with an unknown band, only the frequency field is written below, without
    // synthesizer bytes.
    const bool hasSelector = stepSelectorOf(s.model, s.editor.band) == StepSelector::None || (step >= 0 && step < static_cast<int>(s.model.stepItems.size()));
    if (bandKnown && hasSelector) {
        // The lock goes into both the image and the copy, so it stays even when the grid or layout
        // step below refuses.
        if (stepSelectorOf(s.model, s.editor.band) == StepSelector::RoHS && s.editor.legacyFirmware) {
            const bool lock = step == kStepAuto;
            fields::frequencyLocked.set(s.image, lock);
            fields::frequencyLocked.set(work, lock);
            s.editor.freqLockVisible = !lock;
        }
        const std::vector<GridRow> rows = s.model.gridRows(s.editor.band, step, s.editor.legacyFirmware);
        const GridRow* met = nullptr;
        // The first row whose step divides the distance in Hz wins, so the order of gridRows
        // decides the layout.
        for (const auto& row : rows) {
            const auto g = nearestInt32(*value * 100 - static_cast<double>(row.offsetHz));
            if (!g) return reject(s, Outcome::refused(kOverflowError));
            if (*g % row.stepHz == 0) {
                met = &row;
                break;
            }
        }
        if (!met) return reject(s, Outcome::refused(kSpacingError));
        const GridRow row = *met;
        Outcome o;
        switch (row.synth) {
            case Synth::Standard: o = storeStandardSynthesizer(s.model, work, s.editor.band, row.base, row.spacing, row.incd); break;
            case Synth::RoHS: o = storeRohsSynthesizer(s.model, work, row.base, row.spacing, row.incd); break;
            case Synth::Direct: o = directPLL(s.model, work, *value); break;
        }
        if (!o) return reject(s, o);
    }
    // Also written when the synthesizer step was skipped; the copy replaces the image only here,
    // after every check passed.
    fields::frequency.set(work, static_cast<std::uint32_t>(*freq));
    s.image = std::move(work);
    s.editor.entryRejected = false;
    loadFrequency(s);
    return Outcome::done();
}

void loadBaseFrequency(Editing s) {
    // A base frequency too high to show keeps the previous one (the image's check code 3).
    if (!baseFrequencyFits(s.image)) return;
    // The field is in units of 100 Hz, hence the factor of 100 into baseFrequencyHz.
    s.editor.baseFrequencyHz = static_cast<std::int64_t>(fields::baseFrequency.get(s.image)) * 100;
}

void loadFrequency(Editing s) {
    // The entry text is reset from the image, so any typed but unstored text is dropped, then the
    // PLL view follows.
    s.editor.freqEntry = std::to_string(fields::frequency.get(s.image));
    loadPll(s);
}

int stepItemFromImage(const model::PagerModel& pager, const PagerImage& image, int band) {
    const int spacing = spacingHundredths(image);
    const int incd = storedIncrement(image);
    const StepSelector selector = stepSelectorOf(pager, band);
    if (selector == StepSelector::Channel) {
        // Channel layout: 5.00 kHz gives the 5 kHz item; 6.25 kHz, or 25 kHz with increment 8, the
        // 6.25 kHz item; anything else Auto.
        if (spacing == 500) return kStep5KHz;
        if (spacing == 625 || (spacing == 2500 && incd == 8)) return kStep6_25KHz;
        return kStepAuto;
    }
    if (selector == StepSelector::RoHS) {
        // The RoHS layout takes any spacing up to 5 kHz as the 5 kHz item, and increment 512 with
        // 25 kHz as 6.25 kHz.
        if (spacing <= 500) return kStep5KHz;
        if (spacing == 625 || (spacing == 2500 && incd == 512)) return kStep6_25KHz;
        return kStepAuto;
    }
    return -1;
}

void loadPll(Editing s) {
    loadBaseFrequency(s);
    const StepSelector selector = stepSelectorOf(s.model, s.editor.band);
    const bool stepBand = selector != StepSelector::None;
    s.editor.channelStepVisible = stepBand;
    s.editor.rohsVisible = stepBand;
    // Only during the refresh after a load does the step selector follow the image; suppressEvents
    // is set so applyChannelStep and applyRohsStep return at once instead of rewriting the image,
    // and its earlier value is put back.
    if (s.editor.refreshingFromImage && stepBand) {
        const bool suppressed = s.editor.suppressEvents;
        s.editor.suppressEvents = true;
        const int item = stepItemFromImage(s.model, s.image, s.editor.band);
        if (selector == StepSelector::Channel) {
            s.editor.channelStep = item;
            s.editor.rohsInFront = false;
        } else {
            s.editor.rohsStep = item;
            s.editor.rohsInFront = true;
        }
        s.editor.suppressEvents = suppressed;
    }
}

std::string channelSpacingText(const PagerImage& image) {
    // For example 625 hundredths gives "6.25KHz".
    return shortestDecimal(spacingHundredths(image) / 100.0) + "KHz";
}

PllDisplay pllDisplay(EditingView s) {
    const PagerImage& im = s.image;
    PllDisplay d;
    d.bfreq = std::to_string(s.editor.baseFrequencyHz / 100);
    d.incd = upperHex(static_cast<std::uint32_t>(storedIncrement(im)));
    d.pllR = upperHex(fields::synthR.get(im));
    d.channel = channelSpacingText(im);
    d.pllN = upperHex(fields::synthN.get(im));
    return d;
}

Outcome applyBandChoice(Editing s) {
    // Ignored while a refresh sets the selectors, so a load does not rewrite the image.
    if (s.editor.suppressEvents) return Outcome::done();
    const StepSelector selector = stepSelectorOf(s.model, s.editor.band);
    if (selector == StepSelector::Channel) {
        s.editor.rohsInFront = false;
        s.editor.channelStepVisible = true;
    } else if (selector == StepSelector::RoHS) {
        s.editor.rohsInFront = true;
        s.editor.rohsVisible = true;
    } else {
        s.editor.channelStepVisible = false;
        s.editor.rohsVisible = false;
    }
    Outcome o;
    if (s.editor.band >= 0 && s.editor.band < s.model.bandCount()) {
        const model::Band& band = s.model.bands[static_cast<std::size_t>(s.editor.band)];
        // The standard-layout step band applies its entry before forcing its baud rate; other
        // bands set the baud rate first, and only when it changes.
        if (band.hasStepSelector && band.synth == Synth::Standard) {
            // The standard-layout step band keeps its step and always sets its baud rate
            // after the entry.
            s.editor.freqEntry = band.defaultEntry[0];
            o = applyFrequencyEntry(s);
            setBaudIndex(s, band.defaultBaudItem, true);
        } else {
            setBaudIndex(s, band.defaultBaudItem);
            s.editor.channelStepVisible = false;
            // The layout mark is written into s.image before the entry, and stays there even when
            // the entry is refused.
            if (band.synth == Synth::RoHS) s.image[addr::kSynthR + 2] = kRoHSLayoutMark;
            s.editor.freqEntry = band.defaultEntry[0];
            o = applyFrequencyEntry(s);
        }
    }
    // The refresh runs whatever the entry's outcome, and the entry's outcome is what is returned.
    refreshFromImage(s);
    return o;
}

Outcome applyChannelStep(Editing s) {
    if (s.editor.suppressEvents) return Outcome::done();
    // A step item outside the list changes nothing.
    if (s.editor.channelStep < 0 || s.editor.channelStep >= static_cast<int>(s.model.stepItems.size())) return Outcome::done();
    const bool lock = s.editor.channelStep == kStepAuto;
    fields::frequencyLocked.set(s.image, lock);
    s.editor.freqLockVisible = !lock;
    const model::Band& band = stepBand(s.model, Synth::Standard);
    setBaudIndex(s, band.defaultBaudItem, true);
    // The default entry is chosen by the step item, so each step has its own starting frequency.
    s.editor.freqEntry = band.defaultEntry[static_cast<std::size_t>(s.editor.channelStep)];
    Outcome o = applyFrequencyEntry(s);
    refreshFromImage(s);
    return o;
}

Outcome applyRohsStep(Editing s) {
    if (s.editor.suppressEvents) return Outcome::done();
    const bool lock = s.editor.rohsStep == kStepAuto;
    fields::frequencyLocked.set(s.image, lock);
    s.editor.freqLockVisible = !lock;
    const model::Band& band = stepBand(s.model, Synth::RoHS);
    // An item outside 0..kStepCount − 1 takes entry 0, but the lock above was already set from it.
    s.editor.freqEntry = band.defaultEntry[s.editor.rohsStep >= 0 && s.editor.rohsStep < model::kStepCount ? static_cast<std::size_t>(s.editor.rohsStep) : 0];
    Outcome o = applyFrequencyEntry(s);
    refreshFromImage(s);
    return o;
}

}  // namespace ql480
