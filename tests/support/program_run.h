#pragma once
// Runs a built program through the shell, as from a terminal, and keeps its exit code and output.
#include <filesystem>
#include <string>
#include <vector>

namespace ql480::test {

struct ProgramRun {
    int rc = -1;  // the exit code; -1 when a signal ended the program
    std::string out, err;
};

struct RunOptions {
    std::filesystem::path folder;  // the working folder; empty: the test's own
    std::string input;             // given on standard input
    bool withoutDisplay = false;   // as from a text console: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM
    int killAfterSeconds = 0;      // a program that hangs is killed after this long (0: never); rc is then 137
};

// `word` as one word of a POSIX shell command.
std::string shellQuote(const std::string& word);

// Runs `program` with `args`; its output is kept in a private folder, never in `options.folder`.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

}  // namespace ql480::test
