#pragma once
// `ql480` commands. Each returns the exit status: 0 done, 1 refused or failed, 2 usage.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace ql480::cli {

struct Command {
    std::string name;
    std::string usage;  // one line, shown by `ql480 help`
    std::function<int(const std::vector<std::string>& args)> run;  // args after the command name
};

std::vector<Command> fileCommands();  // new, check, show, get, set, apply, diff
// `ql480 apply FILE SETTINGS [--json] [--ignore-file-check]` (cmd_apply.cpp).
int applyCommand(std::vector<std::string> args);
std::vector<Command> linkCommands();  // ports, read, write, verify, firmware
std::vector<Command> runCommands();   // run
std::vector<Command> ledgerCommands();  // ledger

}  // namespace ql480::cli
