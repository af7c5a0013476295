// `ql480 apply FILE SETTINGS`: the settings `show` prints (as text, or with --json as its JSON)
// applied to FILE through the window's rules, all or nothing.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

#include "cli/cli_file_support.h"
#include "cli/commands.h"
#include "core/files/table_file.h"
#include "platform/files/system_files.h"
#include "cli/settings_text.h"

namespace ql480::cli {

namespace {

// The whole of SETTINGS ("-": standard input); nullopt when it cannot be read.
std::optional<std::string> readSource(const std::string& source) {
    if (source == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream in(source, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

}  // namespace

int applyCommand(std::vector<std::string> args) {
    const bool json = takeFlag(args, "--json");
    const bool ignore = takeFlag(args, "--ignore-file-check");
    if (auto bad = unknownOption(args)) return usageError("unknown option " + *bad);
    if (args.size() != 2) return usageError("usage: ql480 apply FILE SETTINGS [--json] [--ignore-file-check]");
    const std::string& source = args[1];
    const std::string where = source == "-" ? std::string("standard input") : source;

    // Held from the load to the save, so that edits made at the same time are not lost.
    std::unique_ptr<FileHold> hold;
    if (!lockTableFile(args[0], hold)) return 1;
    ProgramState s;
    if (!loadTableFile(s, args[0], ignore)) return 1;
    const std::optional<std::string> content = readSource(source);
    if (!content) {
        std::cerr << "ql480: cannot read " << where << "\n";
        return 1;
    }
    std::vector<SettingLine> lines;
    if (auto refused = json ? readSettingsJson(*content, lines) : readSettingsText(*content, lines)) {
        std::cerr << "ql480: " << where << " " << *refused << "\n";
        return 1;
    }
    const char* unit = json ? "entry " : "line ";
    auto refuse = [&](const SettingLine& l, const std::string& why) {
        std::cerr << "ql480: " << where << " " << unit << l.line << ": " << l.text << "\n" << why << "\n";
        return 1;
    };

    // Every name known and given once; then the values in the order the rules need.
    std::map<std::string, const SettingLine*> byName;
    const std::vector<Setting> ordered = settingsInApplyOrder();
    for (const SettingLine& l : lines) {
        const bool known = std::any_of(ordered.begin(), ordered.end(), [&](const Setting& st) { return st.name == l.name; });
        if (!known) return refuse(l, "Unknown setting \"" + l.name + "\" (`ql480 show FILE` lists the names).");
        if (auto [it, fresh] = byName.emplace(l.name, &l); !fresh)
            return refuse(l, "\"" + l.name + "\" is given twice; first on " + unit + std::to_string(it->second->line) + ".");
    }
    for (const Setting& st : ordered) {
        const auto it = byName.find(st.name);
        // Shown-only values follow from the others; a value the file already shows needs no rule.
        if (it == byName.end() || st.shownOnly || !st.set) continue;
        const SettingLine& l = *it->second;
        if (!st.applyEvenIfShown && settingValue(st, s) == l.value) continue;
        const Outcome o = (st.applyValue ? st.applyValue : st.set)(s, l.value);
        if (!o) return refuse(l, o.message);
        if (!o.message.empty()) std::cerr << o.message << "\n";
    }
    return report(saveTableFile(s, args[0], platform::systemFileSystem()));
}

}  // namespace ql480::cli
