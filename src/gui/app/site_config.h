#pragma once
// The installation's settings, read at start-up from "ql480.ini" beside the program.
// Keys left out (or the whole file missing) keep their defaults.
#include <QString>

#include "site_settings.h"

namespace ql480::gui {

inline constexpr const char* kSiteFileName = "ql480.ini";

// Reads CompanyName, PowerUpText, RdKeySwitchAlert, DefaultChannelStep, IgnoreFileCheck,
// ExtraPorts, ProductionLog, TraceFile and ReadRequestPauseMs (top level or under [Site]). An unknown
// DefaultChannelStep keeps "5KHz".
SiteSettings loadSiteSettings(const QString& iniPath);

}  // namespace ql480::gui
