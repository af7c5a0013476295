#pragma once
// What the serial transfer commands share with `run`: the Qt application the serial adapter
// needs, and finding the programmer adapters by COM number or device path.
#include <optional>
#include <string>

namespace ql480::cli {

void ensureQtApplication();
// The path of the only programmer adapter present; with none or several, a message and nullopt.
std::optional<std::string> onlyAdapterPath();
// PORT as a COM number ("5", "COM5") or a device path; nullopt (with a message) when unknown.
std::optional<int> portNumberFor(const std::string& text);

}  // namespace ql480::cli
