#pragma once
// The core's texts (UTF-8 std::string) as the widgets take them.
#include <QString>
#include <string>

namespace ql480::gui {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace ql480::gui
