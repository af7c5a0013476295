/*
 * Builds the roff text of the manual's settings list from a settings table and splices it into a
 * manual page in place of a marker comment line. settingsManual walks the table once and opens a
 * new .SS subsection whenever the page name changes, so the table must list each page's settings
 * together or a heading repeats. Each setting becomes a .TP entry.
 */
#include "cli/settings_manual.h"

namespace ql480::cli {

namespace {

constexpr const char* kMarker = ".\\\" settings list";

// Text as roff prints it literally: backslashes and minus signs escaped, no control character
// at the start of a line.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A leading '.' or '\'' would make roff read the line as a request; the zero-width \& escape
    // keeps it as text.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

std::string kindText(const Setting& s) {
    switch (s.kind) {
        case ValueKind::Computed: return "computed: shown, and checked by apply, never set";
        case ValueKind::Action: return "an editing step for set and apply; show does not print it";
        default: break;
    }
    // Other kinds print their kind name, prefixed "computed" when the setting carries the computed
    // flag.
    std::string text = valueKindName(s.kind);
    if (s.computed) text = "computed " + text + ": shown, and checked by apply, never set";
    return text;
}

}  // namespace

std::string settingsManual(const std::vector<Setting>& table) {
    std::string out;
    std::string page;
    for (const Setting& s : table) {
        if (s.page != page) {
            page = s.page;
            out += ".SS \"" + roff(page) + "\"\n";
        }
        out += ".TP\n.B " + roff(s.name) + "\n";
        out += roff(s.label) + " (" + kindText(s);
        if (!s.choices.empty()) {
            out += ": ";
            for (std::size_t i = 0; i < s.choices.size(); ++i)
                out += (i ? ", " : "") + std::string("\\(lq") + roff(s.choices[i]) + "\\(rq";
        }
        out += ")\n";
    }
    return out;
}

bool insertSettingsManual(std::string& page, const std::vector<Setting>& table) {
    const std::string marker = std::string(kMarker) + "\n";
    const std::size_t at = page.find(marker);
    // The marker counts only at the start of a line, and only its first occurrence is replaced.
    if (at == std::string::npos || (at > 0 && page[at - 1] != '\n')) return false;
    page.replace(at, marker.size(), settingsManual(table));
    return true;
}

}  // namespace ql480::cli
