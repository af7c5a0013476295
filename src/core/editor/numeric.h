#pragma once
// The one test of what the entry boxes accept as a number, shared by the window and the
// command line so both refuse the same texts, plus the checked conversions the rules use.
#include <cstdint>
#include <optional>
#include <string_view>

namespace ql480 {

// One decimal number: optional blanks (spaces or tabs) around it, an optional sign, digits
// with at most one decimal point, at least one digit. "12.5", " -3", ".5", "7." pass;
// "", "+", "1e5", "1,5", "1 2", "0x10" do not.
bool isNumeric(std::string_view text);

// The value of a numeric text as a double; nullopt when the text is not numeric. A number
// too long for a double reads as infinite (or as zero when it is all fraction).
std::optional<double> numericValue(std::string_view text);

// Nearest whole number, ties to even, as a 32-bit signed integer; nullopt when the value
// is not finite or does not fit.
std::optional<std::int32_t> nearestInt32(double value);

// The value of a numeric text rounded to the nearest 32-bit integer (ties to even);
// nullopt when the text is not numeric or the value does not fit.
std::optional<std::int32_t> numericNearestInt32(std::string_view text);

}  // namespace ql480
