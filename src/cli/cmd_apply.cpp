// `ql480 apply FILE SETTINGS`: the settings `show` prints (as text, or with --json as its JSON)
// applied to FILE through the window's rules, all or nothing.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "cli/cli_file_support.h"
#include "cli/commands.h"
#include "core/files/table_file.h"
#include "platform/files/system_files.h"
#include "cli/settings_text.h"
#include "core/messages.h"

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
    const std::string where = source == "-" ? std::string(msg::kStandardInput) : source;

    // Held from the load to the save, so that edits made at the same time are not lost.
    std::unique_ptr<FileHold> hold;
    if (!lockTableFile(args[0], hold)) return 1;
    ProgramState s(cliPagerModel());
    if (!loadTableFile(s, args[0], ignore)) return 1;
    const std::optional<std::string> content = readSource(source);
    if (!content) {
        std::cerr << "ql480: " << msg::cannotReadInput(where) << "\n";
        return 1;
    }
    std::vector<std::string> notes;
    const PagerImage before = s.image;
    if (auto refused = applySettingsInput(s, *content, json, where, notes)) {
        std::cerr << "ql480: " << *refused << "\n";
        return 1;
    }
    for (const std::string& n : notes) std::cerr << n << "\n";
    // Nothing changed: the file stays as it is, untouched.
    if (s.image.bytes() == before.bytes()) return 0;
    return report(saveTableFile(s, args[0], platform::systemFileSystem()));
}

}  // namespace ql480::cli
