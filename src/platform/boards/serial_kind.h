#pragma once
// Finding the USB-serial programmer adapter by COM number or device path, for the commands
// that name it (a transfer's --port, a production run's ports). Each wants the Qt application.
#include <iosfwd>
#include <optional>
#include <string>

namespace ql480::platform {

// The path of the only programmer adapter present; with none or several, a message on `err` and nullopt.
std::optional<std::string> onlyAdapterPath(std::ostream& err);
// PORT as a COM number ("5", "COM5") or a device path; nullopt (with a message on `err`) when unknown.
std::optional<int> portNumberFor(const std::string& text, std::ostream& err);

}  // namespace ql480::platform
