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

std::vector<Command> fileCommands();  // new, check, show, get, set, diff
std::vector<Command> linkCommands();  // ports, read, write, verify, firmware
std::vector<Command> runCommands();   // run

}  // namespace ql480::cli
