/*
 * Describes the QL480 as a PagerModel, built once on first request, and implements the model's
 * checks on images and identities. The identity text in memory decides whether an image is this
 * model's and whether it has the full or the shorter old size. The checksums are 16-bit sums over
 * the image that differ only in which bytes are left out or counted as 255. The band of a stored
 * image comes from its synthesizer increment and base frequency, and the band table then gives the
 * grid rows to try.
 */
#include "core/model/pager_model.h"

#include "core/image/address_map.h"
#include "core/image/default_images.h"
#include "core/model/fields.h"

namespace ql480::model {

namespace {

// Increments of the standard synthesizer; any other value is the RoHS layout's.
bool standardIncrement(unsigned increment) { return increment >= 1 && increment <= 127; }

// Adds every byte from address 0 through image.last() - 2, so the last two bytes never count.
// Address `skip` is left out, and bytes in [blankFirst, blankFirst + blankCount) count as 255
// whatever they hold. Passing -1 and a count of 0 turns both off. The sum wraps modulo 65536
// through the 16-bit cast.
std::uint16_t sumBytes(const PagerImage& image, int skip, int blankFirst, int blankCount) {
    std::uint16_t s = 0;
    for (int a = 0; a <= image.last() - 2; ++a) {
        if (a == skip) continue;
        std::uint8_t b = image[a];
        if (a >= blankFirst && a < blankFirst + blankCount) b = 255;
        s = static_cast<std::uint16_t>(s + b);
    }
    return s;
}

// The band order set below is the index that bandOf returns and gridRows takes: 0 is 929-932 MHz,
// 1 is 400-499 MHz, 2 is 130-180 MHz and 3 is the RoHS band, so startBand 2 starts in 130-180 MHz.
// kIf becomes ifOffsetHz and is also the offset of the RoHS legacy Auto rows.
PagerModel buildQl480() {
    constexpr std::int64_t kIf = 21400000;
    using S = Synth;
    PagerModel m;
    m.name = "QL480";
    m.size = 2048;
    m.oldSize = 2016;
    // The version digits are character 11 and characters 13-14 of the identity. Joined, they must
    // form a number of at most three digits, and 500 or more marks a full-size image.
    m.identity = {addr::kIdentity, addr::kIdentityLength, "QL480", 500, kBuiltInIdentity,
                  {1, 5}, {6, 4}, {10, 5}, {{11, 1}, {13, 2}}};
    m.textAreas = {{addr::kSystemPrompts, addr::kSecondBlock - 1},
                   {addr::kHistoryPrompt1, addr::kProgrammedMarker - 1},
                   {addr::kSourcePrompts, addr::kSourceUsed - 1}};
    m.prompts = {{addr::kSystemPrompts, addr::kSystemPromptCount, addr::kPromptRecordSize},
                 {addr::kHistoryPrompt1, 2, addr::kPromptRecordSize},
                 {addr::kSourcePrompts, addr::kSourcePromptCount, addr::kPromptRecordSize},
                 {addr::kFlashOnlyPrompt, 1, addr::kPromptRecordSize}};
    m.programmedMarker = addr::kProgrammedMarker;
    m.firmwareVersion = addr::kFirmwareVersion;
    m.currentFirmwareFrom = 50;
    m.ifOffsetHz = kIf;
    m.stepItems = {"5KHz", "6.25KHz", "Auto"};

    Band b929;
    b929.text = "929-932MHz";
    b929.baseNibbles = {8};
    b929.referenceMultiplier = 5;
    b929.defaultBaudItem = 2;
    b929.defaultEntry = {"9310125"};
    // Without a step selector gridRows always reads item 0, so one row fills the band, and legacy
    // firmware uses the same row.
    b929.grids = b929.legacyGrids = {{{{928012500, 25000, S::Standard, 9280125, 25, 4}}}};

    Band b400;
    b400.text = "400-499MHz";
    b400.baseNibbles = {3, 4};
    b400.referenceMultiplier = 3;
    b400.defaultEntry = {"4540125"};
    // Rows are tried in order. Entry 4540125 is 454012500 Hz; minus 380000000 leaves 74012500,
    // which is not a multiple of 25000, but minus 380012500 leaves 74000000, which is 2960 steps,
    // so the second row applies.
    b400.grids = b400.legacyGrids = {{{{380000000, 25000, S::Standard, 3800000, 25, 4},
                                       {380012500, 25000, S::Standard, 3800125, 25, 4}}}};

    Band b130;
    b130.text = "130-180MHz";
    b130.baseNibbles = {1};
    b130.hasStepSelector = true;
    b130.defaultEntry = {"1530000", "1530000", "1530000"};
    // Indexed by step item: 5 kHz, 6.25 kHz, then Auto, which tries 5 kHz, 6.25 kHz and 2.5 kHz
    // steps offset by 7.5 kHz in turn. The default entry 1530000 (153000000 Hz) lies 23000000 Hz
    // above 130000000, which is 4600 steps of 5000, so Auto settles on its first row.
    b130.grids = {{{{130000000, 5000, S::Standard, 1300000, 5, 2}},
                   {{130000000, 6250, S::Standard, 1300000, 6.25, 2}},
                   {{130000000, 5000, S::Standard, 1300000, 5, 2},
                    {130000000, 6250, S::Standard, 1300000, 6.25, 2},
                    {130007500, 2500, S::Standard, 1300075, 2.5, 2}}}};
    // Under legacy firmware the 6.25 kHz item uses 25 kHz rows at two offsets, and the Auto rows
    // differ in base and step from the current ones.
    b130.legacyGrids = {{{{130000000, 5000, S::Standard, 1300000, 5, 2}},
                         {{130000000, 25000, S::Standard, 1300000, 25, 8},
                          {130012500, 25000, S::Standard, 1299875, 25, 8}},
                         {{130000000, 5000, S::Standard, 1300000, 5, 2},
                          {129987500, 25000, S::Standard, 1299875, 25, 8},
                          {130007500, 5000, S::Standard, 1300075, 5, 4}}}};

    Band rohs;
    rohs.text = "130-180MHz-GP(RoHS)";
    rohs.synth = S::RoHS;
    rohs.hasStepSelector = true;
    rohs.defaultEntry = {"1530000", "1530125", "1530000"};
    // The second item starts from 130012500 to match its default entry 1530125: 153012500 minus
    // 130012500 is 23000000, which is 3680 steps of 6250.
    rohs.grids = {{{{130000000, 5000, S::RoHS, 1300000, 2.5, 1}},
                   {{130012500, 6250, S::RoHS, 1300125, 6.25, 1}},
                   {{130000000, 12500, S::RoHS, 1300000, 12.5, 1},
                    {130012500, 6250, S::RoHS, 1300125, 6.25, 1},
                    {130000000, 2500, S::RoHS, 1300000, 2.5, 1}}}};
    // "Auto" with legacy firmware computes the counters straight from the entry.
    rohs.legacyGrids = {{{{130000000, 5000, S::RoHS, 1300000, 5, 2}},
                         {{130012500, 25000, S::RoHS, 1300125, 25, 4}},
                         {{kIf, 12500, S::Direct, 0, 0, 0}, {kIf, 6250, S::Direct, 0, 0, 0},
                          {kIf, 2500, S::Direct, 0, 0, 0}}}};

    m.bands = {b929, b400, b130, rohs};
    m.startBand = 2;
    m.builtInImage = buildDefaultImage;
    return m;
}

}  // namespace

// run.start is 1-based. A start past the end gives an empty string, and substr trims count to the
// characters that are left.
std::string textRun(std::string_view text, TextRun run) {
    if (run.start - 1 >= text.size()) return {};
    return std::string(text.substr(run.start - 1, run.count));
}

// Stops at the end of memory or at the first byte outside 32..127, so a short or blank memory
// gives a shorter or empty text.
std::string PagerModel::identityText(const std::vector<std::uint8_t>& memory) const {
    std::string id;
    for (int a = identity.address; a < identity.address + identity.length; ++a) {
        if (a >= static_cast<int>(memory.size())) break;
        const std::uint8_t b = memory[static_cast<std::size_t>(a)];
        if (b < 32 || b >= 128) break;
        id.push_back(static_cast<char>(b));
    }
    return id;
}

// A prefix match. substr clamps, so an identity shorter than the model text never matches.
bool PagerModel::isThisModel(std::string_view id) const { return id.substr(0, identity.model.size()) == identity.model; }

// Any non-digit, no digits at all or more than three digits make the identity old format.
// Otherwise digits 5, 0, 0, for example, read as 500, which meets currentFormatFrom 500.
bool PagerModel::isCurrentFormat(std::string_view id) const {
    std::string digits;
    for (const TextRun& run : identity.versionDigits) digits += textRun(id, run);
    if (digits.empty() || digits.size() > 3) return false;
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return v >= identity.currentFormatFrom;
}

// An image of exactly oldSize bytes is old format by size alone, unless both sizes are equal. Any
// other image under the full size is not old format, and a full-size image is judged by its
// identity text.
bool PagerModel::isOldFormatImage(const PagerImage& image) const {
    if (image.size() == oldSize && oldSize != size) return true;  // a model without an old format has one size
    if (image.size() < size) return false;
    const std::string id = identityText(image.bytes());
    return isThisModel(id) && !isCurrentFormat(id);
}

std::uint16_t PagerModel::fileChecksum(const PagerImage& image) const { return sumBytes(image, -1, -1, 0); }

// Leaves out the programmed marker, so setting it before a write does not change this sum.
std::uint16_t PagerModel::pagerChecksum(const PagerImage& image) const {
    return sumBytes(image, programmedMarker, -1, 0);
}

// With firmwareBlankBytes at 2, the firmware byte and the byte after it count as 255 each.
std::uint16_t PagerModel::pagerChecksumFirmwareBlank(const PagerImage& image) const {
    return sumBytes(image, programmedMarker, firmwareVersion, firmwareBlankBytes);
}

// An increment of 1..127 means the standard layout. The band is then the first non-RoHS band
// listing the high nibble of the base frequency's second byte: 8 for 929-932, 3 or 4 for 400-499,
// 1 for 130-180. Any other increment gives the first RoHS band.
std::optional<int> PagerModel::bandOf(const PagerImage& image) const {
    const bool standard = standardIncrement(fields::synthIncrement.get(image));
    const int nibble = standard ? image[fields::baseFrequency.address + 1] >> 4 : -1;
    for (int i = 0; i < bandCount(); ++i) {
        const Band& b = bands[static_cast<std::size_t>(i)];
        if (!standard && b.synth == Synth::RoHS) return i;
        if (standard && b.synth != Synth::RoHS)
            for (int n : b.baseNibbles)
                if (n == nibble) return i;
    }
    return std::nullopt;
}

// A band without a selector always reads item 0, and the rows are returned as a copy.
std::vector<GridRow> PagerModel::gridRows(int band, int stepItem, bool legacyFirmware) const {
    if (band < 0 || band >= bandCount()) return {};
    const Band& b = bands[static_cast<std::size_t>(band)];
    if (!b.hasStepSelector) stepItem = 0;
    if (stepItem < 0 || stepItem >= kStepCount) return {};
    return (legacyFirmware ? b.legacyGrids : b.grids)[static_cast<std::size_t>(stepItem)];
}

// Built on the first call and kept. C++ initialises a function-local static only once, even when
// first calls run concurrently.
const PagerModel& ql480Model() {
    static const PagerModel model = buildQl480();
    return model;
}

}  // namespace ql480::model
