#pragma once
// The SETTINGS section of the ql480(1) manual, written from the settings table at build time.
#include <string>
#include <vector>

#include "core/editor/settings.h"

namespace ql480::cli {

// Every setting of `table` in roff, page by page: its name, its label, the kind of its value
// and its choices. Computed settings are marked as shown and checked only, actions as set only.
std::string settingsManual(const std::vector<Setting>& table);

// `page` with the line ".\" settings list" replaced by settingsManual(table); false when the
// page has no such line.
bool insertSettingsManual(std::string& page, const std::vector<Setting>& table);

}  // namespace ql480::cli
