#pragma once
// The frequency editor: band limits and channel grids, the synthesizer fields of both
// synthesizer variants, the PLL box read-back and the band and channel-step selectors.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"
#include "core/program_state.h"
#include "core/image/pager_image.h"
#include "core/model/pager_model.h"

namespace ql480 {

// Band selector bandChoice, in list order (the list index is the band number).
std::vector<std::string> bandItems(const model::PagerModel& pager);  // "929-932MHz", "400-499MHz", "130-180MHz", "130-180MHz-GP(RoHS)"
// Channel-step selectors channelStepChoice (band 2) and rohsStepChoice (band 3).
using model::kStep5KHz, model::kStep6_25KHz, model::kStepAuto;
const std::vector<std::string>& stepItems(const model::PagerModel& pager);  // "5KHz", "6.25KHz", "Auto"
inline constexpr int kFreqEntryMaxLength = 7;
// Which step selector a band offers: the standard one (channelStepChoice, band "130-180MHz"),
// the RoHS one (rohsStepChoice, band "130-180MHz-GP(RoHS)") or none.
enum class StepSelector { None, Channel, RoHS };
StepSelector stepSelectorOf(const model::PagerModel& pager, int band);
// The step item selected for the current band: s.channelStep in band 2, s.rohsStep in band 3,
// -1 in a band without a step selector.
int selectedStepItem(EditingView s);

// Limits in 100 Hz units read from a band text: characters 1-3 and 5-7 in MHz, times 10000.
struct BandLimits {
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    std::string lowerText;  // "929"
    std::string upperText;  // "932"
};
std::optional<BandLimits> bandLimits(std::string_view bandText);
// "Frequency setting error(9290000 < = Frequency < =9320000 )"
std::string rangeMessage(const BandLimits& limits);

// One grid of the band table (see model::GridRow).
using model::GridRow;
using model::Synth;

// Standard synthesizer for `base` (100 Hz units), `spacing` (kHz) and `incd`; `band` picks the
// reference multiplier (5, 3, else 2). Overflow or a zero step writes nothing and is refused.
Outcome storeStandardSynthesizer(const model::PagerModel& pager, PagerImage& image, int band, std::int32_t base, double spacing, int incd);
// RoHS synthesizer (counters in the RoHS layout, byte 0x0B = 0x11).
Outcome storeRohsSynthesizer(const model::PagerModel& pager, PagerImage& image, std::int32_t base, double spacing, int incd);
// Band 3 "Auto" with legacy firmware: counters straight from the entry (Hz x 100 of the text).
// Refused with "Channel Spacing Error!" when the entry is on none of the 12.5, 6.25, 2.5 kHz grids.
Outcome directPLL(const model::PagerModel& pager, PagerImage& image, double entry);

// Leaving the frequency entry: tests s.editor.freqEntry against the band's limits and grids (band s.editor.band,
// selector s.editor.channelStep or s.editor.rohsStep, s.editor.legacyFirmware), stores the synthesizer fields and Freq,
// and redisplays. A refusal sets s.editor.entryRejected and keeps the text; the synthesizer fields and
// Freq keep their values (band 3 with legacy firmware may already have set the frequency-lock bit).
// An empty entry clears s.editor.entryRejected and shows the stored frequency again.
Outcome applyFrequencyEntry(Editing s);
// Typing in the entry: a non-numeric, non-empty text is refused with "Please insert a decimal
// numeric!" and the stored frequency comes back.
Outcome frequencyEntryTyped(Editing s);

// Read-back: base frequency (kept in hertz; one too high to show keeps the previous), the frequency
// entry text, the PLL box and the channel-step selectors.
void loadBaseFrequency(Editing s);
void loadFrequency(Editing s);
void loadPll(Editing s);

// What the PLL box shows.
struct PllDisplay {
    std::string bfreq;    // baseFrequencyValue: base frequency in 100 Hz units, decimal
    std::string pllR;     // pllRValue: hex of 0x09..0x0B
    std::string pllN;     // pllNValue: hex of 0x05..0x07
    std::string incd;     // incrementValue: hex of 0x0C..0x0D
    std::string channel;  // channelValue: "6.25KHz", "25KHz"
};
// Uses s.editor.baseFrequencyHz as loadBaseFrequency left it.
PllDisplay pllDisplay(EditingView s);
std::string channelSpacingText(const PagerImage& image);
// The selector item a stored image selects for band 2 (channelStepChoice) or band 3 (rohsStepChoice);
// -1 for other bands.
int stepItemFromImage(const model::PagerModel& pager, const PagerImage& image, int band);

// Selectors. Each does nothing while s.editor.suppressEvents is set.
// Band change: s.editor.band already holds the new band; applies its default entry and baud rate and
// recomputes; returns the entry's refusal, if any (the band is changed all the same).
Outcome applyBandChoice(Editing s);
// Channel step of band 2 (s.editor.channelStep): frequency-lock bit, baud 1200, entry "1530000".
Outcome applyChannelStep(Editing s);
// Channel step of band 3 (s.editor.rohsStep): frequency-lock bit, entry "1530125" or "1530000".
Outcome applyRohsStep(Editing s);

}  // namespace ql480
