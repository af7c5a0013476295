/*
 * Builds each pager model's settings catalogue from the two group contributions and orders it so
 * that every setting comes after the settings its `after` patterns name. It caches, per model and
 * behind a mutex, the table, that order and two name indexes. Every lookup by name (findSetting,
 * applyOrderIndex, settingLabel, settingsTable) goes through settingsOf, so the first call for a
 * model builds everything. The settingtext helpers parse list and switch values and word their
 * refusals for the groups.
 */
#include "core/editor/settings.h"
#include "core/messages.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace ql480 {

namespace settingtext {

// Each byte goes through unsigned char before tolower, because passing a byte above 0x7F as a
// negative char would be undefined.
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string joinItems(const std::vector<std::string>& items) {
    std::string s;
    // Each item is quoted and the items are joined by ", ", so {"a", "b"} gives "a", "b" and an
    // empty list gives an empty string.
    for (const auto& i : items) s += (s.empty() ? "\"" : ", \"") + i + "\"";
    return s;
}

// An exact match is tried first, so an item that differs from another only in case is still found
// by its own spelling. Otherwise the first item equal after trimming and lower-casing is taken, so
// " forward " finds "Forward". With duplicate items the lowest index wins.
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
    // The words are compared after trimming and lower-casing, so " ON " gives 1. Any other word
    // gives nullopt, which callers report through notASwitch.
    if (v == "on" || v == "1" || v == "yes" || v == "true" || v == "checked") return 1;
    if (v == "off" || v == "0" || v == "no" || v == "false" || v == "unchecked") return 0;
    return std::nullopt;
}

Outcome notASwitch(const std::string& label, std::string_view value) {
    return Outcome::refused(msg::notASwitchOf(std::string(value), label));
}

}  // namespace settingtext

// Capcode and frequency settings come first, then the prompt, language and option settings. This
// concatenation is the window order that inApplyOrder keeps wherever no `after` reorders it.
std::vector<Setting> settingsCatalogue(const model::PagerModel& pager) {
    std::vector<Setting> all = capcodeFrequencySettings(pager);
    for (auto& s : promptLanguageOptionSettings()) all.push_back(std::move(s));
    return all;
}

namespace {

bool names(const std::string& pattern, const std::string& name) {
    // A pattern ending in '*' matches any name that starts with the part before the star, so
    // "capcode*" matches "capcode1.on" and a lone "*" matches every name. Any other pattern must
    // equal the name exactly.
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
    // Reached only for a value outside the listed enumerators.
    return "text";
}

namespace {

// Depth-first over `after`, in window order: each setting comes after all it names.
std::vector<Setting> inApplyOrder(const std::vector<Setting>& all) {
    std::vector<int> state(all.size(), 0);  // 0 new, 1 on the path, 2 placed
    std::vector<Setting> out;
    out.reserve(all.size());
    // Every setting matched by an `after` pattern is placed before the current setting is
    // appended. Reaching a setting still marked 1 means the `after` rules form a cycle, which
    // throws. The j != i test lets a prefix pattern match its own owner without counting as a
    // loop. For example, if "freq" names "band" and band comes later in the catalogue, band is
    // pushed first and freq after it.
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
    // Walking in catalogue order keeps window order for every setting that no `after` pulls
    // earlier.
    for (std::size_t i = 0; i < all.size(); ++i) place(i);
    return out;
}

// A model's catalogue, its apply order and the lookups by name, made on first use.
struct ModelSettings {
    // byName holds pointers into `table`, so `table` must not change after construction; each
    // instance lives behind a unique_ptr, so it never moves. With duplicate names, emplace keeps
    // the first entry.
    explicit ModelSettings(const model::PagerModel& pager) : table(settingsCatalogue(pager)), applyOrder(inApplyOrder(table)) {
        for (const auto& s : table) byName.emplace(s.name, &s);
        for (std::size_t i = 0; i < applyOrder.size(); ++i) orderIndex.emplace(applyOrder[i].name, static_cast<int>(i));
    }
    std::vector<Setting> table;
    std::vector<Setting> applyOrder;
    std::unordered_map<std::string, const Setting*> byName;
    std::unordered_map<std::string, int> orderIndex;
};

// The cache is keyed by the model's address, so the model must outlive it. The lock is held while
// an entry is built, so concurrent first calls for one model build it only once.
const ModelSettings& settingsOf(const model::PagerModel& pager) {
    static std::mutex guard;
    static std::map<const model::PagerModel*, std::unique_ptr<ModelSettings>> made;
    const std::lock_guard<std::mutex> lock(guard);
    auto& entry = made[&pager];
    if (!entry) entry = std::make_unique<ModelSettings>(pager);
    return *entry;
}

}  // namespace

const std::vector<Setting>& settingsInApplyOrder(const model::PagerModel& pager) { return settingsOf(pager).applyOrder; }

// -1 marks a name the model lacks; applySettingLines refuses such a line as an unknown setting.
int applyOrderIndex(const model::PagerModel& pager, std::string_view name) {
    const auto& index = settingsOf(pager).orderIndex;
    const auto it = index.find(std::string(name));
    return it == index.end() ? -1 : it->second;
}

const std::vector<Setting>& settingsTable(const model::PagerModel& pager) { return settingsOf(pager).table; }

// A setting with no `offered` rule counts as offered in every state.
bool offeredIn(const Setting& setting, const ProgramState& state) { return !setting.offered || setting.offered(state); }

const Setting* findSetting(const model::PagerModel& pager, std::string_view name) {
    const auto& byName = settingsOf(pager).byName;
    const auto it = byName.find(std::string(name));
    return it == byName.end() ? nullptr : it->second;
}

const std::string& settingLabel(const model::PagerModel& pager, std::string_view name) {
    const Setting* s = findSetting(pager, name);
    // An unknown name throws a logic_error instead of giving an empty label.
    if (!s) throw std::logic_error("no setting " + std::string(name));
    return s->label;
}

}  // namespace ql480
