/*
 * Command-line helpers shared by the ql480 tool's commands. They parse address numbers, pull flags
 * out of an argument list and spot any "--" option left unhandled. They find the site's places
 * from the executable's folder, load its settings once, and open or lock table files, writing
 * errors to stderr. They also format bytes as hex. `report` turns an Outcome into exit status 0 or
 * 1, and `usageError` returns 2, so a caller can tell a failed command from a misused one.
 */
#include "cli/cli_file_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "core/editor/binding.h"
#include "core/editor/codepage.h"
#include "core/editor/startup.h"
#include "core/files/table_file.h"
#include "core/messages.h"
#include "platform/files/system_files.h"

namespace ql480::cli {

// A "0x" or "0X" prefix selects hexadecimal, and anything else is decimal. Signs are not accepted,
// and at most 9 digits are allowed. "0x1F" gives 31. "0x" alone stays decimal and fails at the
// 'x'.
std::optional<long> parseAddressNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 9) return std::nullopt;
    long v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v * base + d;
    }
    return v;
}

// Removes every copy of the flag and reports whether there was any.
bool takeFlag(std::vector<std::string>& args, std::string_view flag) {
    bool found = false;
    for (auto it = args.begin(); it != args.end();) {
        if (*it == flag) {
            it = args.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found;
}

// Run after the known flags are taken. The first argument left that starts with "--", including a
// bare "--", is named as unknown, while "-" alone is not.
std::optional<std::string> unknownOption(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a.size() > 1 && a.rfind("--", 0) == 0) return a;
    return std::nullopt;
}

site::SitePlaces cliPlaces() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the current folder is used instead.
    QString folder = ec ? QDir::currentPath() : QString::fromStdString(self.parent_path().string());
    bool buildFolderRun = false;
#if defined(QL480_CLI_BUILD_FOLDER) && defined(QL480_WINDOW_BUILD_FOLDER)
    // A run from the CLI's build folder looks for its site files in the window's build folder.
    if (QFileInfo(folder).canonicalFilePath() == QFileInfo(QStringLiteral(QL480_CLI_BUILD_FOLDER)).canonicalFilePath()) {
        folder = QStringLiteral(QL480_WINDOW_BUILD_FOLDER);
        buildFolderRun = true;
    }
#endif
    return site::sitePlaces(folder, buildFolderRun, site::xdgFolders(QProcessEnvironment::systemEnvironment()));
}

const SiteSettings& cliSiteSettings() {
    // Loaded on the first call only. Later changes to the settings files are not seen by this
    // process.
    static const SiteSettings settings = site::loadSiteSettings(cliPlaces().settingsFiles, nullptr);
    return settings;
}

const model::PagerModel& cliPagerModel() { return model::ql480Model(); }

ProgramState startupConfiguration() { return startupState(cliPagerModel(), cliSiteSettings()); }

bool loadTableFile(ProgramState& s, const std::string& path, bool ignoreFileCheck, const std::string& prefix) {
    s.settings = cliSiteSettings();
    // The check is ignored if either the caller or the site settings ask for it.
    s.settings.ignoreFileCheck = ignoreFileCheck || s.settings.ignoreFileCheck;
    Outcome o = openTableFile(s, path, platform::systemFileSystem());
    if (!o) {
        std::cerr << prefix << o.message << "\n";
        return false;
    }
    // The window refreshes every control after an Open; the stored selectors follow the image.
    refreshAfterLoad(s);
    return true;
}

bool lockTableFile(const std::string& path, std::unique_ptr<FileHold>& hold) {
    FileSystem& files = platform::systemFileSystem();
    const std::string full = fullTablePath(path);
    // When the path is not a regular file, true is returned without a lock and `hold` is left as
    // it was.
    if (files.facts(full).kind != FileKind::Regular) return true;
    std::string why;
    hold = files.lock(full, why);
    if (hold) return true;
    std::cerr << msg::cannotLock(full, why) << "\n";
    return false;
}

int report(const Outcome& o) {
    if (!o.message.empty()) std::cerr << o.message << "\n";
    return o ? 0 : 1;
}

// For example, {0x0A, 0xFF} gives "0A FF".
std::string hexBytes(const std::uint8_t* bytes, std::size_t count) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

std::string settingValue(const Setting& setting, const ProgramState& s) {
    // A setting without a getter shows as empty. A getter that throws shows the exception's text
    // through msg::cannotBeShown.
    if (!setting.get) return {};
    try {
        return setting.get(s);
    } catch (const std::exception& e) {
        return msg::cannotBeShown(e.what());
    }
}

int usageError(const std::string& text) {
    // Text that already starts with "usage:" is printed bare, and other text gets the "ql480: "
    // prefix. Exit status 2 sets misuse apart from report's 1.
    std::cerr << (text.rfind("usage:", 0) == 0 ? "" : "ql480: ") << text << "\n";
    return 2;
}

}  // namespace ql480::cli
