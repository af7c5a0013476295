// The options every program answers from a terminal: --version and --help.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

using namespace ql480::test;
namespace fs = std::filesystem;

namespace {

struct Program {
    std::string name;  // as installed
    std::string path;  // in the build folder
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const std::vector<Program> kPrograms = {
    {"ql480", QL480_BINARY_DIR "/src/cli/ql480"},
    {"ql480-programmer", QL480_BINARY_DIR "/src/gui/ql480-programmer"},
    {"ql480-sim", QL480_BINARY_DIR "/src/sim/ql480-sim"},
};

struct ProgramRun {
    int rc;
    std::string out, err;
};

std::string quote(const std::string& a) {
    std::string q = "'";
    for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the program without a display, as from a text console.
ProgramRun runProgram(const std::string& path, const std::string& arg) {
    TempDir dir;
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + quote(path) + " " + quote(arg) +
                            " >" + quote((dir / "out").string()) + " 2>" + quote((dir / "err").string());
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFileText(dir / "out"), readFileText(dir / "err")};
}

class ProgramOptions : public ::testing::TestWithParam<Program> {};

TEST_P(ProgramOptions, VersionPrintsTheNameAndTheProjectVersion) {
    const ProgramRun r = runProgram(GetParam().path, "--version");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, GetParam().name + " " + QL480_VERSION + "\n");
    EXPECT_EQ(r.err, "");
}

TEST_P(ProgramOptions, HelpPrintsTheUsageAndEndsWithZero) {
    const ProgramRun r = runProgram(GetParam().path, "--help");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out.rfind("usage: " + GetParam().name + " ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

std::string programName(const ::testing::TestParamInfo<Program>& info) {
    std::string n;
    for (char c : info.param.name) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ProgramOptions, ::testing::ValuesIn(kPrograms), programName);

}  // namespace
