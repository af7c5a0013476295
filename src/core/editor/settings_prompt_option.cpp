#include "settings.h"

namespace ql480 {

std::vector<Setting> promptLanguageOptionSettings() { return {}; }

}  // namespace ql480
