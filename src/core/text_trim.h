#pragma once
// A text without the white space around it, as the settings and field tags are read.
#include <cctype>
#include <string>
#include <string_view>

namespace ql480 {

inline std::string_view trimmedView(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

inline std::string trimmed(std::string_view s) { return std::string(trimmedView(s)); }

}  // namespace ql480
