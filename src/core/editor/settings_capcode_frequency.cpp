#include "settings.h"

namespace ql480 {

std::vector<Setting> capcodeFrequencySettings() { return {}; }

}  // namespace ql480
