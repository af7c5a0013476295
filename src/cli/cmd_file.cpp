// Table-file commands: new, check, get, show, set, diff.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "cli/cli_file_support.h"
#include "cli/commands.h"
#include "cli/settings_text.h"
#include "core/editor/codepage.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/settings.h"
#include "core/files/table_file.h"
#include "core/messages.h"
#include "core/model/fields.h"
#include "core/model/pager_model.h"
#include "platform/files/system_files.h"

namespace ql480::cli {

namespace {

// Passed as ignoreFileCheck to loadTableFile by check, show, set and diff.
constexpr const char* kIgnoreFlag = "--ignore-file-check";


// Applies NAME=VALUE edits left to right; on the first refusal prints it and returns 1.
// A malformed or unknown name is a usage error (2). 0 when all were applied.
int applyEdits(ProgramState& s, const std::vector<std::string>& edits) {
    // Edits run in order on the same state, so a later edit of a name wins; edits before a refusal
    // stay in s, but both callers return on a nonzero code before saving, so nothing is written.
    for (const auto& e : edits) {
        const auto eq = e.find('=');
        // eq == 0 rejects "=VALUE" with an empty name; an empty value ("NAME=") is passed on to
        // the setting.
        if (eq == std::string::npos || eq == 0) return usageError("expected NAME=VALUE, got '" + e + "'");
        const std::string name = e.substr(0, eq);
        const Setting* setting = findSetting(s.model(), name);
        // A setting without a set function is refused like an unknown name.
        if (!setting || !setting->set)
            return usageError("unknown setting '" + name + "' (`ql480 show FILE` lists the names)");
        Outcome o = setting->set(s, std::string_view(e).substr(eq + 1));
        if (!o) {
            std::cerr << o.message << "\n";
            return 1;
        }
        // A successful edit may still carry a note; it goes to stderr and the edits go on.
        if (!o.message.empty()) std::cerr << o.message << "\n";
    }
    return 0;
}

// Prints a value so that blanks at its ends stay visible and `apply` reads it back.
std::string shown(const std::string& v) { return shownValue(v); }

// --force only skips the existence check: the new file starts from the start-up configuration,
// never from the file it replaces.
int newFileCommand(std::vector<std::string> args) {
    const bool force = takeFlag(args, "--force");
    if (auto bad = unknownOption(args)) return usageError("unknown option " + *bad);
    if (args.empty()) return usageError("usage: ql480 new FILE [--force] [NAME=VALUE...]");
    const std::string path = args[0];
    std::error_code ec;
    if (!force && std::filesystem::exists(path, ec)) {
        std::cerr << "ql480: " << path << " already exists; add --force to replace it\n";
        return 1;
    }
    ProgramState s = startupConfiguration();
    // Every argument after FILE is an edit.
    if (int rc = applyEdits(s, {args.begin() + 1, args.end()})) return rc;
    return report(saveTableFile(s, path, platform::systemFileSystem()));
}

int checkFileCommand(std::vector<std::string> args) {
    const bool ignore = takeFlag(args, kIgnoreFlag);
    if (auto bad = unknownOption(args)) return usageError("unknown option " + *bad);
    if (args.size() != 1) return usageError("usage: ql480 check FILE [--ignore-file-check]");
    ProgramState s(cliPagerModel());
    if (!loadTableFile(s, args[0], ignore)) return 1;
    std::cout << "ok\n";
    return 0;
}

// Reads the file's bytes as stored: `get` also inspects files that Open refuses.
int getFileCommand(std::vector<std::string> args) {
    if (auto bad = unknownOption(args)) return usageError("unknown option " + *bad);
    if (args.size() < 2 || args.size() > 3) return usageError("usage: ql480 get FILE ADDRESS [COUNT]");
    // ADDRESS has no upper bound here; a range past the file's end is caught by the length check
    // below.
    const auto address = parseAddressNumber(args[1]);
    if (!address) return usageError("ADDRESS must be a decimal or 0x hexadecimal number, got '" + args[1] + "'");
    long count = 1;
    if (args.size() == 3) {
        const auto c = parseAddressNumber(args[2]);
        // COUNT may not exceed the model's image size.
        const int size = cliPagerModel().size;
        if (!c || *c < 1 || *c > size)
            return usageError("COUNT must be a number from 1 to " + std::to_string(size) +
                              " (the size of an image), got '" + args[2] + "'");
        count = *c;
    }
    const std::string full = fullTablePath(args[0]);
    // Only what lies in the file is read: a FIFO or a device is refused unread.
    const FileContent file = platform::systemFileSystem().read(full, static_cast<std::uint64_t>(*address),
                                                               static_cast<std::size_t>(count));
    // A missing file with no error text means it does not exist; any error text is reported next
    // instead.
    if (file.kind == FileKind::Missing && file.error.empty()) {
        std::cerr << msg::kFileNotExist << "\n";
        return 1;
    }
    if (!file.error.empty()) {
        std::cerr << msg::cannotRead(full, file.error) << "\n";
        return 1;
    }
    const std::vector<std::uint8_t>& bytes = file.bytes;
    // A short read means the range runs past the end: e.g. ADDRESS 2047 with COUNT 2 in a
    // 2048-byte file gets one byte and reports addresses 2047 to 2048.
    if (bytes.size() != static_cast<std::size_t>(count)) {
        std::cerr << "ql480: addresses " << *address << " to " << (*address + count - 1)
                  << " lie outside the file (" << file.length << " bytes)\n";
        return 1;
    }
    std::cout << hexBytes(bytes.data(), bytes.size()) << "\n";
    return 0;
}

int showFileCommand(std::vector<std::string> args) {
    const bool json = takeFlag(args, "--json");
    const bool ignore = takeFlag(args, kIgnoreFlag);
    if (auto bad = unknownOption(args)) return usageError("unknown option " + *bad);
    if (args.size() != 1) return usageError("usage: ql480 show FILE [--json] [--ignore-file-check]");
    ProgramState s(cliPagerModel());
    if (!loadTableFile(s, args[0], ignore)) return 1;
    // Text or JSON from the same loaded state; apply reads either back.
    std::cout << (json ? showSettingsJson(s, args[0]) : showSettingsText(s, args[0]));
    return 0;
}

int setFileCommand(std::vector<std::string> args) {
    const bool ignore = takeFlag(args, kIgnoreFlag);
    if (auto bad = unknownOption(args)) return usageError("unknown option " + *bad);
    if (args.size() < 2) return usageError("usage: ql480 set FILE NAME=VALUE... [--ignore-file-check]");
    // Held from the load to the save, so that edits made at the same time are not lost.
    std::unique_ptr<FileHold> hold;
    // The lock is taken before the load and kept until the function returns, after the save.
    if (!lockTableFile(args[0], hold)) return 1;
    ProgramState s(cliPagerModel());
    if (!loadTableFile(s, args[0], ignore)) return 1;
    if (int rc = applyEdits(s, {args.begin() + 1, args.end()})) return rc;
    // Unlike apply, set saves even when the edits leave every byte as it was.
    return report(saveTableFile(s, args[0], platform::systemFileSystem()));
}

int diffFileCommand(std::vector<std::string> args) {
    const bool ignore = takeFlag(args, kIgnoreFlag);
    if (auto bad = unknownOption(args)) return usageError("unknown option " + *bad);
    if (args.size() != 2) return usageError("usage: ql480 diff FILE1 FILE2 [--ignore-file-check]");
    ProgramState a(cliPagerModel()), b(cliPagerModel());
    // The prefix tells which of the two files was refused; FILE2 is not opened when FILE1 fails.
    if (!loadTableFile(a, args[0], ignore, args[0] + ": ")) return 1;
    if (!loadTableFile(b, args[1], ignore, args[1] + ": ")) return 1;

    // Both states use the same model, so one settings table and index i line up in va and vb.
    const std::vector<Setting>& all = settingsTable(a.model());
    auto values = [&](const ProgramState& s) {
        std::vector<std::string> v;
        v.reserve(all.size());
        for (const auto& st : all) v.push_back(settingValue(st, s));
        return v;
    };
    const std::vector<std::string> va = values(a), vb = values(b);
    bool any = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Settings are compared by the text they display, not by their bytes.
        if (va[i] == vb[i]) continue;
        std::cout << all[i].name << ": " << shown(va[i]) << " -> " << shown(vb[i]) << "\n";
        any = true;
    }
    // Bytes that differ and that no setting shows: a byte is shown by a setting when taking
    // it alone from FILE2 changes what some setting displays for FILE1.
    for (int addr = 0; addr < a.model().size; ++addr) {
        if (a.image[addr] == b.image[addr]) continue;
        bool explained = false;
        // With no settings at all, every differing byte is listed.
        if (!all.empty()) {
            // Copies FILE1's state and takes only this byte from FILE2; if any displayed value
            // changes, the byte was already covered by the settings lines above. A byte whose
            // effect shows only together with another differing byte is still listed.
            ProgramState probe = a;
            probe.image[addr] = b.image[addr];
            explained = values(probe) != va;
        }
        if (explained) continue;
        char line[32];
        // The line is 15 characters for addresses below 0x1000, e.g. "0x01A: 00 -> FF", well
        // inside the 32-byte buffer.
        std::snprintf(line, sizeof line, "0x%03X: %02X -> %02X", addr, a.image[addr], b.image[addr]);
        std::cout << line << "\n";
        any = true;
    }
    if (!any) std::cout << "no differences\n";
    // 0 whether or not the files differ; only a refused file or a usage error gives another
    // status.
    return 0;
}

// Wraps a command so that an exception thrown beneath it becomes a "ql480: " message and exit
// status 1; the arguments, taken by const reference, are copied into F's by-value parameter, which
// the commands then edit with takeFlag.
template <int (*F)(std::vector<std::string>)>
int guarded(const std::vector<std::string>& args) {
    try {
        return F(args);
    } catch (const std::exception& e) {
        std::cerr << "ql480: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

// Each entry pairs the command word, its help line and its guarded function; apply is listed here
// as well, so it gets the same exception guard.
std::vector<Command> fileCommands() {
    return {
        {"new", "new FILE [--force] [NAME=VALUE...]   the start-up configuration, then the edits", guarded<newFileCommand>},
        {"check", "check FILE                           the open tests: ok or the refusal", guarded<checkFileCommand>},
        {"get", "get FILE ADDRESS [COUNT]             bytes as hex pairs (ADDRESS decimal or 0x hex)",
         guarded<getFileCommand>},
        {"show", "show FILE [--json]                   every setting with its name for set", guarded<showFileCommand>},
        {"set", "set FILE NAME=VALUE...               edits through the window's rules", guarded<setFileCommand>},
        {"apply", "apply FILE SETTINGS [--json]         the settings as show prints them (- reads standard input)",
         guarded<applyCommand>},
        {"diff", "diff FILE1 FILE2                     the settings, then the other bytes, that differ",
         guarded<diffFileCommand>},
    };
}

}  // namespace ql480::cli
