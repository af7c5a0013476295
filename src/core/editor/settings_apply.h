#pragma once
// Putting a configuration shown as settings back: the values in the order the settings table's
// dependencies give, the computed ones checked, and the bytes no setting holds.
#include <cstdint>
#include <string>
#include <vector>

#include "core/program_state.h"

namespace ql480 {

// One value to apply, with where it came from.
struct SettingLine {
    int line = 0;       // line number in the text (1-based), or entry number in the JSON (1-based)
    std::string text;   // the line as written (empty for a JSON entry: a refusal quotes it from name and value)
    std::string name;
    std::string value;
};

// Names of the lines that carry what no setting holds. "bytes.rest = start-up" says that every
// byte of the image no setting or byte line holds is the start-up configuration's;
// "byte.0x7F0 = 41" gives one byte (hexadecimal).
inline constexpr const char* kRestName = "bytes.rest";
inline constexpr const char* kRestStartUp = "start-up";
inline constexpr const char* kBytePrefix = "byte.0x";
// A choice's value that no item stands for, as shown: "(value 7)". Apply leaves such a value
// as it is (a byte line carries it).
bool isRawValue(const std::string& value);

struct ApplyResult {
    bool ok = true;
    int refusedLine = -1;            // index into the lines of the refused one
    std::string why;                 // the refusal
    std::vector<std::string> notes;  // the rules' warnings, each once, in order
};

// Applies the lines to `s`: unknown or repeated names are refused; the settings go in the
// order of settingsInApplyOrder whatever the order of the lines; a value the state already
// shows is left (but for the frequency); the computed lines are checked against what the
// rules computed; then the rest and the byte lines. All or nothing: on a refusal `s` is left
// as it was.
ApplyResult applySettingLines(ProgramState& s, const std::vector<SettingLine>& lines);

// The configuration a table file with this image opens as: the band selected from the image
// and the controls refreshed, as the window and the command line do after an Open.
ProgramState openedState(const model::PagerModel& pager, const PagerImage& image, const SiteSettings& site);

// The lines that show a configuration: every setting but the actions, as `get` shows it, then
// "bytes.rest = start-up" and a byte line for each byte these lines put back otherwise
// (applied onto the start-up configuration). The checksum bytes are left out: saving
// computes them.
std::vector<SettingLine> configurationLines(const ProgramState& s);

// The start-up configuration for the site (the window's, with no default.tbl), as saved and
// opened again.
ProgramState startUpOpened(const model::PagerModel& pager, const SiteSettings& site);

}  // namespace ql480
