#pragma once
// Result of an editing rule or a command: done, or refused with the text and icon
// the operator is shown.
#include <string>
#include <utility>

namespace ql480 {

enum class Icon { None, Information, Exclamation, Critical, Question };

struct Outcome {
    bool ok = true;
    std::string message;  // exact text shown to the operator when refused (may also carry a note when ok)
    Icon icon = Icon::None;

    static Outcome done() { return {}; }
    static Outcome refused(std::string text, Icon icon = Icon::Exclamation) {
        return Outcome{false, std::move(text), icon};
    }
    explicit operator bool() const { return ok; }
};

}  // namespace ql480
