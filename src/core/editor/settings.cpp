#include "settings.h"

namespace ql480 {

std::vector<Setting> settingsCatalogue() {
    std::vector<Setting> all = capcodeFrequencySettings();
    for (auto& s : promptLanguageOptionSettings()) all.push_back(std::move(s));
    return all;
}

}  // namespace ql480
