#include "commands.h"

namespace ql480::cli {

std::vector<Command> fileCommands() { return {}; }

}  // namespace ql480::cli
