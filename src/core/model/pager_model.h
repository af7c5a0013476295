#pragma once
// What a pager model is to the program: its image sizes, where its identity sits and which
// identities it accepts, the text areas, the checksum and marker rules and its band table.
// A second model is one more descriptor; the rules take the facts from here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/pager_image.h"

namespace ql480::model {

// Addresses first..last, both included.
struct Area {
    int first = 0;
    int last = 0;
    bool operator==(const Area&) const = default;
};

// A run of prompt records.
struct PromptRecords {
    int address = 0;
    int count = 0;
    int recordSize = 0;
    bool operator==(const PromptRecords&) const = default;
};

// How the synthesizer values of a grid are computed.
enum class Synth { Standard, RoHS, Direct };

// One grid of a band: entry x 100 - offset must be a multiple of step (both in Hz).
struct GridRow {
    std::int64_t offsetHz = 0;
    std::int32_t stepHz = 0;
    Synth synth = Synth::Standard;
    std::int32_t base = 0;  // 100 Hz units (unused for Direct)
    double spacing = 0;     // kHz
    int incd = 0;
};

// The channel-step selector's items (bands with a step selector).
inline constexpr int kStep5KHz = 0, kStep6_25KHz = 1, kStepAuto = 2;
inline constexpr int kStepCount = 3;
using Grids = std::array<std::vector<GridRow>, kStepCount>;  // by step item; item 0 without a selector

struct Band {
    std::string text;                 // the selector item, which also gives the limits ("929-932MHz")
    Synth synth = Synth::Standard;    // the synthesizer layout the band's pagers use
    std::vector<int> baseNibbles;     // high nibble of the base frequency's second byte that tells a
                                      // stored standard-layout image belongs to the band
    int referenceMultiplier = 2;      // of the standard synthesizer's R counter
    bool hasStepSelector = false;
    int defaultBaudItem = 1;          // baud selector item the band starts with
    std::array<std::string, kStepCount> defaultEntry;  // frequency entry for each step item
    Grids grids;                      // firmware 5.0 and later
    Grids legacyGrids;                // firmware below 5.0
};

// Characters of an identity text from 1-based position `start`, up to `count` of them.
struct TextRun {
    std::size_t start = 1;
    std::size_t count = 0;
};

struct Identity {
    int address = 0;        // where the identity text starts
    int length = 0;         // its characters: model, board, software version
    std::string model;      // the model text the identity starts with
    int currentFormatFrom = 0;  // software version x 100 from which the image has its full size
    std::string defaultText;    // the identity of the built-in configuration and of a fresh pager
    TextRun modelRun, boardRun, softwareRun;  // the parts a refusal names
    std::vector<TextRun> versionDigits;       // read together as the software version x 100
};

// The characters of `text` in `run`, as many as there are.
std::string textRun(std::string_view text, TextRun run);

struct PagerModel {
    std::string name;
    int size = 0;           // bytes of a current-format image
    int oldSize = 0;        // bytes of an old-format image
    Identity identity;
    std::vector<Area> textAreas;  // converted to the pager's national characters on transfer
    std::vector<PromptRecords> prompts;  // system prompts, history pair, source prompts, flash-only prompt
    int programmedMarker = 0;     // set to 1 before every write; outside the pager checksum
    int firmwareVersion = 0;      // version x 10, taken from the pager before a write
    int firmwareBlankBytes = 2;   // bytes from firmwareVersion the read check also counts as 255
    int currentFirmwareFrom = 0;  // firmware version x 10 from which the current frequency grids apply
    int blankFirmware = 255;      // the firmware byte of a pager that never had one: legacy grids
    std::int64_t ifOffsetHz = 0;  // subtracted from every base frequency
    std::vector<std::string> stepItems;
    std::vector<Band> bands;
    int startBand = 0;            // the band the program starts in
    PagerImage (*builtInImage)() = nullptr;  // the configuration the program starts from, before any band

    int bandCount() const { return static_cast<int>(bands.size()); }

    // The identity text of a pager memory (or of its first bytes): its printable characters
    // from the identity address, up to the first that is not.
    std::string identityText(const std::vector<std::uint8_t>& memory) const;
    // The identity is one of this model's.
    bool isThisModel(std::string_view identity) const;
    // The software version of the identity (characters 11, 13 and 14) reaches the full-size image.
    bool isCurrentFormat(std::string_view identity) const;
    // The size of the image a pager with this identity holds.
    int imageSize(std::string_view identity) const { return isCurrentFormat(identity) ? size : oldSize; }
    // An image of an old-format pager: the bytes an old pager's read leaves, or a full-size
    // image whose identity is an old-format pager of this model's.
    bool isOldFormatImage(const PagerImage& image) const;
    // The last address a write or verify of the image covers (oldSize - 1 for an old-format image).
    int lastAddress(const PagerImage& image) const { return isOldFormatImage(image) ? oldSize - 1 : image.last(); }
    // A pager with this firmware byte takes the frequency grids of the earlier firmware.
    bool isLegacyFirmware(std::uint8_t version) const {
        return version < currentFirmwareFrom || version == blankFirmware;
    }

    // 16-bit sum of the bytes before the stored checksum (the file checksum).
    std::uint16_t fileChecksum(const PagerImage& image) const;
    // The same without the "programmed" marker: the checksum written to a pager.
    std::uint16_t pagerChecksum(const PagerImage& image) const;
    // The pager checksum with the firmware bytes counted as 255 each (accepted on read).
    std::uint16_t pagerChecksumFirmwareBlank(const PagerImage& image) const;

    // The band a stored image belongs to, from its synthesizer increment and base frequency;
    // nullopt when no band of the table claims it.
    std::optional<int> bandOf(const PagerImage& image) const;
    // The grids tried, in order, for a band, step item and firmware generation; empty for a band
    // outside the table or a missing step item where the band has a selector.
    std::vector<GridRow> gridRows(int band, int stepItem, bool legacyFirmware) const;
};

// The QL480.
const PagerModel& ql480Model();

}  // namespace ql480::model
