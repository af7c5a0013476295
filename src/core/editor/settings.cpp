#include "core/editor/settings.h"
#include "core/messages.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <stdexcept>
#include <unordered_map>

namespace ql480 {

namespace settingtext {

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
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
    return Outcome::refused(msg::notAnItemOf(std::string(value), label, joinItems(items)));
}

std::optional<int> parseSwitch(std::string_view value) {
    const std::string v = lower(trimmed(value));
    if (v == "on" || v == "1" || v == "yes" || v == "true" || v == "checked") return 1;
    if (v == "off" || v == "0" || v == "no" || v == "false" || v == "unchecked") return 0;
    return std::nullopt;
}

Outcome notASwitch(const std::string& label, std::string_view value) {
    return Outcome::refused(msg::notASwitchOf(std::string(value), label));
}

}  // namespace settingtext

std::vector<Setting> settingsCatalogue() {
    std::vector<Setting> all = capcodeFrequencySettings();
    for (auto& s : promptLanguageOptionSettings()) all.push_back(std::move(s));
    return all;
}

namespace {

bool names(const std::string& pattern, const std::string& name) {
    if (!pattern.empty() && pattern.back() == '*') return name.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return pattern == name;
}

}  // namespace

const char* valueKindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Switch: return "switch";
        case ValueKind::Choice: return "choice";
        case ValueKind::Number: return "number";
        case ValueKind::Text: return "text";
        case ValueKind::Computed: return "computed";
        case ValueKind::Action: return "action";
    }
    return "text";
}

std::vector<Setting> settingsInApplyOrder() {
    // Depth-first over `after`, in window order: each setting comes after all it names.
    const std::vector<Setting> all = settingsCatalogue();
    std::vector<int> state(all.size(), 0);  // 0 new, 1 on the path, 2 placed
    std::vector<Setting> out;
    out.reserve(all.size());
    std::function<void(std::size_t)> place = [&](std::size_t i) {
        if (state[i] == 2) return;
        if (state[i] == 1) throw std::logic_error("the settings table's order loops at " + all[i].name);
        state[i] = 1;
        for (const auto& pattern : all[i].after)
            for (std::size_t j = 0; j < all.size(); ++j)
                if (j != i && names(pattern, all[j].name)) place(j);
        state[i] = 2;
        out.push_back(all[i]);
    };
    for (std::size_t i = 0; i < all.size(); ++i) place(i);
    return out;
}

const std::vector<Setting>& settingsTable() {
    static const std::vector<Setting> all = settingsCatalogue();
    return all;
}

bool offeredIn(const Setting& setting, const ProgramState& state) { return !setting.offered || setting.offered(state); }

const Setting* findSetting(std::string_view name) {
    const std::vector<Setting>& all = settingsTable();
    static const std::unordered_map<std::string, const Setting*> byName = [&all] {
        std::unordered_map<std::string, const Setting*> m;
        for (const auto& s : all) m.emplace(s.name, &s);
        return m;
    }();
    const auto it = byName.find(std::string(name));
    return it == byName.end() ? nullptr : it->second;
}

const std::string& settingLabel(std::string_view name) {
    const Setting* s = findSetting(name);
    if (!s) throw std::logic_error("no setting " + std::string(name));
    return s->label;
}

}  // namespace ql480
