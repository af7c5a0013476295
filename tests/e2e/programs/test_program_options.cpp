// The options every program answers from a terminal (--version, --help), and its man page
// against its --help.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/row_names.h"
#include "support/test_support.h"

using namespace ql480::test;
namespace fs = std::filesystem;

namespace {

// One row of the parameterized suite: name is what --version must print and what the man page file
// is named after, path is the binary actually started.
struct Program {
    std::string name;  // as installed
    std::string path;  // in the build folder
    // Whether --help names every option the man page describes (ql480's help leaves the
    // rarely used ones to the man page).
    bool helpNamesEveryOption;
};

// googletest calls PrintTo to print a parameter, so a failing row shows the program's name instead
// of the raw bytes of the struct.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

// The man-page command test below takes kPrograms[0] as the ql480 command line, so that entry has
// to stay first.
const std::vector<Program> kPrograms = {
    {"ql480", QL480_BINARY_DIR "/src/cli/ql480", false},
    {"ql480-programmer", QL480_BINARY_DIR "/src/gui/ql480-programmer", true},
    {"ql480-sim", QL480_BINARY_DIR "/src/sim/ql480-sim", true},
};

// Runs the program without a display, as from a text console.
ProgramRun runWithoutDisplay(const std::string& path, const std::string& arg) {
    // Each call passes exactly one argument, so the program sees "--version" or "--help" alone,
    // with no file or command after it.
    RunOptions options;
    options.withoutDisplay = true;
    return runProgram(path, {arg}, options);
}

// The man page's source with roff's "\-" read as "-".
std::string manPage(const std::string& program) {
    // The page is read from the source tree's packaging/man folder as "<name>.1", not from an
    // installed copy.
    std::string text = readFileText(fs::path(QL480_SOURCE_DIR) / "packaging/man" / (program + ".1"));
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the backslash of a "\-" pair is dropped and the hyphen stays, so "\-\-help" becomes
        // "--help"; a backslash before any other character is kept.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') continue;
        plain += text[i];
    }
    return plain;
}

// The lines of one section (".SH NAME" up to the next ".SH").
std::string manSection(const std::string& page, const std::string& name) {
    // The heading has to fill its whole line, so ".SH OPTIONS" is not found when looking for ".SH
    // OPT"; a heading on the page's very first line has no newline before it and is not found
    // either.
    const std::size_t start = page.find("\n.SH " + name + "\n");
    if (start == std::string::npos) return {};
    // 6 counts the "\n.SH " before the name (5 characters) and the newline after it; for "OPTIONS"
    // the body starts 13 characters after start.
    const std::size_t body = start + name.size() + 6;
    const std::size_t end = page.find("\n.SH ", body);
    // With no later ".SH" the section runs to the end of the page.
    return page.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

std::set<std::string> longOptions(const std::string& text) {
    // An option needs a lowercase letter or digit right after "--", so a bare "--" or "--Help" is
    // not collected; the set removes repeats and sorts the names.
    static const std::regex option("--[a-z0-9][a-z0-9-]*");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

// The commands `ql480 help` lists: "  ql480 NAME ...".
std::set<std::string> helpCommands(const std::string& help) {
    // Only lines that begin with exactly two spaces and "ql480 " count, so usage lines and more
    // deeply indented text are passed over.
    static const std::regex line("^  ql480 ([a-z][a-z0-9-]*)");
    std::set<std::string> found;
    std::istringstream in(help);
    for (std::string l; std::getline(in, l);)
        if (std::smatch m; std::regex_search(l, m, line)) found.insert(m[1]);
    return found;
}

// The commands the man page describes: the first word of each entry under COMMANDS.
std::set<std::string> manCommands(const std::string& page) {
    // An entry is a ".TP" line followed by ".B" or ".BI", with an optional opening quote before
    // the command word; entries outside COMMANDS are never looked at.
    static const std::regex entry("\\.TP\n\\.BI? \"?([a-z][a-z0-9-]*)");
    const std::string commands = manSection(page, "COMMANDS");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(commands.begin(), commands.end(), entry); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

// Words come out space-separated in the set's sorted order, so two sets give the same string
// exactly when they hold the same words; {"b","a"} gives "a b".
std::string joined(const std::set<std::string>& words) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

class ProgramOptions : public ::testing::TestWithParam<Program> {};

TEST_P(ProgramOptions, VersionPrintsTheNameAndTheProjectVersion) {
    const ProgramRun r = runWithoutDisplay(GetParam().path, "--version");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, GetParam().name + " " + QL480_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

TEST_P(ProgramOptions, HelpPrintsTheUsageAndEndsWithZero) {
    const ProgramRun r = runWithoutDisplay(GetParam().path, "--help");
    EXPECT_EQ(r.rc, 0) << r.err;
    // rfind with start 0 can only match at position 0, so this checks that the output begins with
    // "usage: <name> ".
    EXPECT_EQ(r.out.rfind("usage: " + GetParam().name + " ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// Every option named in --help has to occur somewhere on the man page, while the reverse check
// reads only the OPTIONS section and applies only to programs whose help names every option.
TEST_P(ProgramOptions, ManPageDescribesTheOptionsOfHelp) {
    const ProgramRun r = runWithoutDisplay(GetParam().path, "--help");
    ASSERT_EQ(r.rc, 0);
    const std::string page = manPage(GetParam().name);
    // Without the page the comparison would run against an empty set and report every option of
    // --help.
    ASSERT_FALSE(page.empty());
    const std::set<std::string> inHelp = longOptions(r.out), inMan = longOptions(page);
    std::set<std::string> missingFromMan, missingFromHelp;
    for (const auto& o : inHelp)
        if (!inMan.count(o)) missingFromMan.insert(o);
    for (const auto& o : longOptions(manSection(page, "OPTIONS")))
        if (!inHelp.count(o)) missingFromHelp.insert(o);
    EXPECT_TRUE(missingFromMan.empty()) << "in --help, not in the man page: " << joined(missingFromMan);
    if (GetParam().helpNamesEveryOption) {
        EXPECT_TRUE(missingFromHelp.empty()) << "in the man page, not in --help: " << joined(missingFromHelp);
    }
}

TEST(Ql480ManPage, DescribesExactlyTheCommandsOfHelp) {
    const ProgramRun r = runWithoutDisplay(kPrograms[0].path, "--help");
    ASSERT_EQ(r.rc, 0);
    const std::set<std::string> inHelp = helpCommands(r.out);
    // If the pattern matched nothing in either text, both lists would be empty and equal, so a
    // floor on the count makes the equality below mean something.
    EXPECT_GE(inHelp.size(), 11u) << r.out;
    EXPECT_EQ(joined(manCommands(manPage("ql480"))), joined(inHelp));
}

// ValuesIn runs every ProgramOptions test once for each entry of kPrograms.
INSTANTIATE_TEST_SUITE_P(AllPrograms, ProgramOptions, ::testing::ValuesIn(kPrograms), RowName());

}  // namespace
