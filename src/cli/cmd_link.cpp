#include "commands.h"

namespace ql480::cli {

std::vector<Command> linkCommands() { return {}; }

}  // namespace ql480::cli
