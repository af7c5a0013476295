/*
 * Runs a program through one shell command line, feeding standard input from a scratch file and
 * collecting output and errors through two more, which are removed with the scratch folder when
 * the run returns.
 */
#include "support/program_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/test_support.h"

namespace ql480::test {

std::string shellQuote(const std::string& word) {
    std::string q = "'";
    // Each quote becomes '\'' (close, escaped quote, reopen): it's gives 'it'\''s'.
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    TempDir scratch;
    writeFileText(scratch / "in", options.input);
    std::string cmd;
    if (!options.folder.empty()) cmd += "cd " + shellQuote(options.folder.string()) + " && ";
    if (options.withoutDisplay) cmd += "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
    if (options.killAfterSeconds > 0) cmd += "timeout -s KILL " + std::to_string(options.killAfterSeconds) + " ";
    cmd += shellQuote(program);
    for (const auto& a : args) cmd += " " + shellQuote(a);
    cmd += " <" + shellQuote((scratch / "in").string()) + " >" + shellQuote((scratch / "out").string()) + " 2>" +
           shellQuote((scratch / "err").string());
    const int status = std::system(cmd.c_str());
    // A shell ended by a signal reports -1; timeout's KILL shows up as the shell's exit code 137.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFileText(scratch / "out"), readFileText(scratch / "err")};
}

}  // namespace ql480::test
