#pragma once
// Every setting of the window under a stable name: the window builds its bound controls from
// these rows, and `ql480 show`, `set`, `apply` and `diff` read and write through them.
// Each group of rules contributes its own entries; the catalogue lists them in window order.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/field_tag.h"
#include "core/outcome.h"
#include "core/program_state.h"
#include "core/text_trim.h"

namespace ql480 {

// What a setting's value is, as the completion and the man page describe it.
enum class ValueKind {
    Switch,    // on / off
    Choice,    // one of `choices`
    Number,    // a decimal number
    Text,      // free text (a prompt)
    Computed,  // follows from the others: shown, checked on apply, never set
    Action,    // an editing step with no stored value of its own (alignment, load default)
};
const char* valueKindName(ValueKind kind);  // "switch", "choice", ...

// Window pages, as the tab buttons name them.
inline constexpr const char* kPageFreqCodes = "Freq. & Codes";
inline constexpr const char* kPageAlertStatus = "Alert & Status";
inline constexpr const char* kPagePrompts = "Prompts Edit";
inline constexpr const char* kPageSource = "Source Prompts";

// The control the window makes for a setting stored in one image field.
enum class ControlKind {
    None,      // the page builds its own control (or none)
    Switch,    // a check box
    Selector,  // a combo box with `choices` as its items, `caption` as the label beside it
};

// Where a page puts a bound control: an area of the page and the row in that area (rows are
// laid out top to bottom; two settings on one row share the control, the one offered by the
// site's settings being in effect).
enum class ControlArea {
    None,
    PagerOptions,   // "Alert & Status": the option switches, one under the other
    DisplayTiming,  // "Alert & Status": label and selector pairs
    Signal,         // "Freq. & Codes": label and selector pairs
    CapcodeRow,     // "Freq. & Codes": beside capcode `row`
    PowerUp,        // "Prompts Edit": beside the power-up prompt
    SourceRow,      // "Source Prompts": beside source prompt box `row` (0..31)
};
struct ControlPlace {
    ControlArea area = ControlArea::None;
    int row = 0;
};

struct Setting {
    std::string name;                  // "capcode1", "capcode1.on", "freq", "prompt.0", ...
    std::string page;                  // window page: "Freq. & Codes", "Alert & Status", "Prompts Edit", "Source Prompts"
    std::string label;                 // caption or label the operator sees
    std::vector<std::string> choices;  // list items for selectors (empty for free text / check boxes)
    std::function<std::string(const ProgramState&)> get;             // as the window shows it
    std::function<Outcome(ProgramState&, std::string_view value)> set;  // through the window's rules
    ValueKind kind = ValueKind::Text;
    bool computed = false;             // follows from other settings (a summary, a PLL value): never set
    // Settings (names, or a prefix ending in '*') whose rules must run before this one's on
    // `apply`, because they write or read what this one stores.
    std::vector<std::string> after;
    // When the window offers it (empty: always). `set` refuses it otherwise; `apply` stores
    // it all the same through applyValue, so that an image keeping the value is reproduced.
    std::function<bool(const ProgramState&)> offered;
    // How `apply` stores the value where that differs from set (empty: set). Zoom and tone are
    // stored through their rule even while the window hides them, so that an image keeping one
    // is reproduced; legacy only selects the firmware generation, the frequency given with it
    // being stored afterwards under that generation.
    std::function<Outcome(ProgramState&, std::string_view value)> applyValue;
    // `apply` stores it even when the file already shows the value: the frequency, whose stored
    // synthesizer values follow the band, step and firmware generation chosen before it.
    bool applyEvenIfShown = false;

    // The window's control of a setting bound to one image field.
    ControlKind control = ControlKind::None;
    FieldTag field;       // the field and how the control shows and stores it (chk, chkN, cbo, cboBaud, Lng, chkSource)
    std::string caption;  // the control's text as the window shows it (a selector: its label)
    ControlPlace place;
    // What the control stores: a check box 0 or 1, a selector its item index.
    std::function<Outcome(Editing, int value)> store;
    // Whether the window shows the control (empty: always).
    std::function<bool(const ProgramState&)> visible;
};

// Contributions of each group (defined beside the rules they call).
// The band and step lists are the model's.
std::vector<Setting> capcodeFrequencySettings(const model::PagerModel& pager);  // capcodes, band, step, legacy, freq, the bound options and selectors
std::vector<Setting> promptLanguageOptionSettings();  // prompts, language, logo, options, password, contrast

// Reading and writing setting values as text, shared by the groups.
namespace settingtext {
std::string lower(std::string_view s);
using ql480::trimmed;
std::string joinItems(const std::vector<std::string>& items);  // "a", "b", "c"
// The list item a value names: exact text first, then ignoring case and surrounding blanks.
std::optional<int> findItem(const std::vector<std::string>& items, std::string_view value);
Outcome notAnItem(const std::string& label, const std::vector<std::string>& items, std::string_view value);
// on/off, 1/0, yes/no, true/false, checked/unchecked: 1 or 0.
std::optional<int> parseSwitch(std::string_view value);
Outcome notASwitch(const std::string& label, std::string_view value);
inline std::string onOff(bool on) { return on ? "on" : "off"; }
}  // namespace settingtext

// All settings of a pager model in window order.
std::vector<Setting> settingsCatalogue(const model::PagerModel& pager);
// The same, made once per model: the rows the window builds its controls from. The model must
// outlive the program (the models are built once, like the tables).
const std::vector<Setting>& settingsTable(const model::PagerModel& pager);
// Whether the row is in effect for the state (its `offered` rule, none: always).
bool offeredIn(const Setting& setting, const ProgramState& state);

// The catalogue in an order in which setting every value reproduces the image: each setting
// after those its `after` names, otherwise window order. Made once per model.
const std::vector<Setting>& settingsInApplyOrder(const model::PagerModel& pager);
// The position of a setting in that order; -1 when the model has no setting of that name.
int applyOrderIndex(const model::PagerModel& pager, std::string_view name);

// The setting of that name in the model's catalogue; nullptr when there is none.
const Setting* findSetting(const model::PagerModel& pager, std::string_view name);
// Its label, for the window's controls.
const std::string& settingLabel(const model::PagerModel& pager, std::string_view name);

}  // namespace ql480
