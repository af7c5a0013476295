#pragma once
// The window's configuration from the installation's places (platform/site_config.h, which the
// command line reads too).
#include <QString>

#include "core/model/pager_model.h"
#include "platform/site_config.h"

namespace ql480::gui {

using namespace ql480::site;

struct MainWindowConfig;

// The window's configuration from its places: the settings read from them, the default.tbl
// candidates, the start-up save place and the background picture. `companyFile` (optional)
// receives the settings file that named a company of its own.
MainWindowConfig windowConfig(const model::PagerModel& pager, const SitePlaces& places, QString* companyFile = nullptr);

}  // namespace ql480::gui
