// The settings list of the ql480(1) page this build wrote: every setting `show` prints is in it,
// and it names no setting the table lacks.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "cli/settings_text.h"
#include "core/editor/settings.h"
#include "core/editor/settings_apply.h"
#include "core/model/pager_model.h"

using namespace ql480;

namespace {

// Undoes the roff escapes used in the names: "menu\-alert" becomes "menu-alert", "\e" becomes a
// backslash, and "\&" is dropped.
std::string unroff(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '-') out += '-', ++i;
        else if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'e') out += '\\', ++i;
        else if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '&') ++i;
        else out += s[i];
    }
    return out;
}

// The names under ".TP" as ".B NAME" in the SETTINGS section of the built page.
std::vector<std::string> manualNames(const std::string& page) {
    std::vector<std::string> names;
    std::istringstream in(page);
    std::string line, previous;
    bool inSection = false;
    while (std::getline(in, line)) {
        // Each .SH line switches sections, so only names inside SETTINGS are collected.
        if (line.rfind(".SH ", 0) == 0) inSection = line == ".SH SETTINGS";
        // Only a .B line directly after .TP counts as a setting name.
        if (inSection && previous == ".TP" && line.rfind(".B ", 0) == 0) names.push_back(unroff(line.substr(3)));
        previous = line;
    }
    return names;
}

// The names of the `name = value` lines `show` prints, but for the byte lines.
std::set<std::string> shownNames(const ProgramState& s) {
    std::set<std::string> names;
    std::istringstream in(cli::showSettingsText(s, "x.tbl"));
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t eq = line.find(" = ");
        // Only indented "name = value" lines count. Header lines and any other text are skipped.
        if (line.rfind("  ", 0) != 0 || eq == std::string::npos) continue;
        const std::string name = settingtext::trimmed(line.substr(0, eq));
        // The rest line and the byte lines are not settings, so they are left out.
        if (name != kRestName && name.rfind(kBytePrefix, 0) != 0) names.insert(name);
    }
    return names;
}

}  // namespace

TEST(SettingsManual, TheBuiltPageListsEverySettingShowPrints) {
    std::ifstream in(QL480_BINARY_DIR "/packaging/man/ql480.1");
    ASSERT_TRUE(in) << "the build writes packaging/man/ql480.1";
    std::ostringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    // The built page must not contain this roff comment text.
    EXPECT_EQ(page.find(".\\\" settings list"), std::string::npos);
    const std::vector<std::string> listed = manualNames(page);
    const std::set<std::string> listedSet(listed.begin(), listed.end());
    // A name listed twice shrinks the set, so the sizes differ.
    EXPECT_EQ(listedSet.size(), listed.size()) << "a setting is listed twice";

    ProgramState startUp = startUpOpened(model::ql480Model(), SiteSettings{});
    ProgramState other = startUp;
    // A second configuration, moved to another language, source, legacy firmware and band, so that
    // names shown in either state are checked. Each edit is split at '=', and the name must be one
    // findSetting knows.
    for (const char* edit : {"language=German", "source=Forward", "legacy=1", "band=929-932MHz"})
        (void)findSetting(model::ql480Model(), std::string(edit).substr(0, std::string(edit).find('=')))
            ->set(other, std::string(edit).substr(std::string(edit).find('=') + 1));
    for (const ProgramState* s : {&startUp, &other}) {
        const std::set<std::string> shown = shownNames(*s);
        // A floor of 100 keeps a parse that found almost nothing from passing.
        ASSERT_GT(shown.size(), 100u);
        for (const std::string& name : shown) EXPECT_TRUE(listedSet.count(name)) << name << " is not in the manual";
    }
    // The other direction: every name in the manual is a real setting.
    for (const std::string& name : listed) EXPECT_NE(findSetting(model::ql480Model(), name), nullptr) << name << " is no setting";
}
