#include "core/editor/settings.h"

#include <algorithm>
#include <cctype>

namespace ql480 {

namespace settingtext {

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

std::string joinItems(const std::vector<std::string>& items) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "\"" : ", \"") + i + "\"";
    return s;
}

std::optional<int> findItem(const std::vector<std::string>& items, std::string_view value) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == value) return static_cast<int>(i);
    const std::string v = lower(trimmed(value));
    for (std::size_t i = 0; i < items.size(); ++i)
        if (lower(trimmed(items[i])) == v) return static_cast<int>(i);
    return std::nullopt;
}

Outcome notAnItem(const std::string& label, const std::vector<std::string>& items, std::string_view value) {
    return Outcome::refused("\"" + std::string(value) + "\" is not an item of " + label + "; the items are " +
                            joinItems(items) + ".");
}

std::optional<int> parseSwitch(std::string_view value) {
    const std::string v = lower(trimmed(value));
    if (v == "on" || v == "1" || v == "yes" || v == "true" || v == "checked") return 1;
    if (v == "off" || v == "0" || v == "no" || v == "false" || v == "unchecked") return 0;
    return std::nullopt;
}

Outcome notASwitch(const std::string& label, std::string_view value) {
    return Outcome::refused("\"" + std::string(value) + "\" is not a value of " + label + "; use on or off.");
}

}  // namespace settingtext

std::vector<Setting> settingsCatalogue() {
    std::vector<Setting> all = capcodeFrequencySettings();
    for (auto& s : promptLanguageOptionSettings()) all.push_back(std::move(s));
    return all;
}

std::vector<Setting> settingsInApplyOrder() {
    std::vector<Setting> all = settingsCatalogue();
    auto rank = [](const std::string& name) {
        // The frequency rules read the firmware generation, the band and its step.
        if (name == "legacy") return 0;
        if (name == "band") return 1;
        if (name == "step") return 2;
        if (name == "freq") return 3;
        // A source prompt box takes text only while its source is in use.
        if (name == "source" || name.rfind("source.", 0) == 0) return 5;
        if (name.rfind("prompt.", 0) == 0) return 6;
        return 4;
    };
    std::stable_sort(all.begin(), all.end(), [&](const Setting& a, const Setting& b) { return rank(a.name) < rank(b.name); });
    return all;
}

}  // namespace ql480
