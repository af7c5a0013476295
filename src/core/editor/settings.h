#pragma once
// Every setting of the window under a stable name, for `ql480 show`, `set` and `diff`.
// Each group of rules contributes its own entries; the catalogue lists them in window order.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"
#include "core/program_state.h"

namespace ql480 {

struct Setting {
    std::string name;                  // "capcode1", "capcode1.on", "freq", "prompt.0", ...
    std::string page;                  // window page: "Freq. & Codes", "Alert & Status", "Prompts Edit", "Source Prompts"
    std::string label;                 // caption or label the operator sees
    std::vector<std::string> choices;  // list items for selectors (empty for free text / check boxes)
    std::function<std::string(const ProgramState&)> get;             // as the window shows it
    std::function<Outcome(ProgramState&, std::string_view value)> set;  // through the window's rules
    bool shownOnly = false;            // computed from other settings (a summary, a PLL value): never set
    // How `apply` stores the value where that differs from set (empty: set). Zoom and tone are
    // stored through their rule even while the window hides them, so that an image keeping one
    // is reproduced; legacy only selects the firmware generation, the frequency given with it
    // being stored afterwards under that generation.
    std::function<Outcome(ProgramState&, std::string_view value)> applyValue;
    // `apply` stores it even when the file already shows the value: the frequency, whose stored
    // synthesizer values follow the band, step and firmware generation chosen before it.
    bool applyEvenIfShown = false;
};

// Contributions of each group (defined beside the rules they call).
std::vector<Setting> capcodeFrequencySettings();    // capcodes, band, step, legacy, freq, baud, tag-bound controls
std::vector<Setting> promptLanguageOptionSettings();  // prompts, language, logo, options, password, contrast

// Reading and writing setting values as text, shared by the groups.
namespace settingtext {
std::string lower(std::string_view s);
std::string trimmed(std::string_view s);
std::string joinItems(const std::vector<std::string>& items);  // "a", "b", "c"
// The list item a value names: exact text first, then ignoring case and surrounding blanks.
std::optional<int> findItem(const std::vector<std::string>& items, std::string_view value);
Outcome notAnItem(const std::string& label, const std::vector<std::string>& items, std::string_view value);
// on/off, 1/0, yes/no, true/false, checked/unchecked: 1 or 0.
std::optional<int> parseSwitch(std::string_view value);
Outcome notASwitch(const std::string& label, std::string_view value);
inline std::string onOff(bool on) { return on ? "on" : "off"; }
}  // namespace settingtext

// All settings in window order.
std::vector<Setting> settingsCatalogue();

// The catalogue in an order in which setting every value reproduces the image: firmware
// generation, band and step before the frequency; the source selector and switches before the
// prompt boxes they enable; otherwise window order.
std::vector<Setting> settingsInApplyOrder();

}  // namespace ql480
