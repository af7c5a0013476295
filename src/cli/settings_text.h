#pragma once
// Settings as text: the `name = value` lines `ql480 show` prints and `ql480 apply` reads, and
// the JSON of `show --json`. JSON is read and written with QtCore's QJsonDocument.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/editor/settings.h"

namespace ql480::cli {

// One setting to apply, with where it came from.
struct SettingLine {
    int line = 0;       // line number in the text (1-based), or entry number in the JSON (1-based)
    std::string text;   // the line as written (JSON: the entry in compact form)
    std::string name;
    std::string value;
};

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

}  // namespace ql480::cli
