#include "core/editor/numeric.h"

#include <charconv>
#include <cmath>
#include <string>

namespace ql480 {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The number part without surrounding blanks, or an empty view when the text is not numeric.
std::string_view numberPart(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
    int digits = 0, points = 0;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            if (++points > 1) return {};
        } else {
            return {};
        }
    }
    if (digits == 0) return {};
    return text;
}
}  // namespace

bool isNumeric(std::string_view text) { return !numberPart(text).empty(); }

std::optional<double> numericValue(std::string_view text) {
    std::string_view n = numberPart(text);
    if (n.empty()) return std::nullopt;
    bool negative = false;
    if (n.front() == '+' || n.front() == '-') {
        negative = n.front() == '-';
        n.remove_prefix(1);
    }
    // from_chars wants at least one digit before a lone trailing point; give it "0" in front.
    std::string digits = "0";
    digits.append(n);
    double v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Hundreds of digits: still one number, beyond or below what a double holds. It
        // reads as infinite (a nonzero digit before the point) or as zero, so the range
        // tests refuse it with their own message.
        const std::string_view whole = n.substr(0, n.find('.'));
        const bool huge = whole.find_first_not_of('0') != std::string_view::npos;
        v = huge ? HUGE_VAL : 0.0;
    } else if (ec != std::errc() || ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

std::optional<std::int32_t> nearestInt32(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double r = std::nearbyint(value);  // default rounding mode: ties to even
    if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(r);
}

std::optional<std::int32_t> numericNearestInt32(std::string_view text) {
    auto v = numericValue(text);
    if (!v) return std::nullopt;
    return nearestInt32(*v);
}

}  // namespace ql480
