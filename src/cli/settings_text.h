#pragma once
// Settings as text: the `name = value` lines `ql480 show` prints and `ql480 apply` reads, and
// the JSON of `show --json`. JSON is read and written with QtCore's QJsonDocument.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/editor/settings.h"
#include "core/editor/settings_apply.h"
#include "core/program_state.h"

namespace ql480::cli {

using ql480::SettingLine;

// A value as `show` writes it: in double quotes, JSON-escaped, when it is empty, has blanks at
// its ends or holds '"', '#' or a control character; otherwise as it is.
std::string shownValue(const std::string& value);

// Reads `name = value` lines. Blank lines, lines starting with '#' or ';', "[Page]" headings and
// the lines of the "[File]" section are ignored; a '#' after the value starts a comment; a value
// starting with '"' is a JSON string. Returns the refusal naming the line when a line is not of
// that form.
std::optional<std::string> readSettingsText(std::string_view text, std::vector<SettingLine>& out);

// Reads the JSON `show --json` prints: its "settings" array of {"name", "value", ...}; the other
// keys are ignored. Returns the refusal when it is not of that form.
std::optional<std::string> readSettingsJson(std::string_view json, std::vector<SettingLine>& out);

// One entry of the "settings" array of `show --json`.
struct JsonSetting {
    std::string name, page, label, value;
    std::vector<std::string> choices;
};

// Facts about the file at the head of `show --json`.
struct JsonFacts {
    std::string file, identity, checksum, bandText, channelStep;
    int band = 0;
    long long frequency = 0, baseFrequency = 0;
    int textLanguageCode = 0, promptLanguageCode = 0, logoCode = 0;
};

// The whole `show --json` document, indented, ending with a newline.
std::string settingsJson(const JsonFacts& facts, const std::vector<JsonSetting>& settings);

// What `show FILE` prints for the configuration, `path` as given on the command line: the
// facts about the file, then every setting grouped as the window's pages, then the bytes no
// setting holds. `apply` takes it back to the same bytes.
std::string showSettingsText(const ProgramState& s, const std::string& path);
// The same as `show --json` prints it.
std::string showSettingsJson(const ProgramState& s, const std::string& path);

// Settings input as read: a UTF-8 byte-order mark is dropped; text that is not UTF-8 (a
// Latin-1 file, say) gives the refusal naming the first bad byte and its line.
std::optional<std::string> decodeSettingsInput(std::string& content);

// Reads `content` (text, or the JSON of `show --json`) and applies it to `s`. nullopt when
// applied (the rules' warnings, each once, go to `notes`); otherwise the refusal, naming the
// line or entry, prefixed with `where`.
std::optional<std::string> applySettingsInput(ProgramState& s, std::string content, bool json, const std::string& where,
                                              std::vector<std::string>& notes);

}  // namespace ql480::cli
