#pragma once
// Which band (and, for 130-180 MHz, which channel step) a loaded image belongs to.
#include "core/program_state.h"

namespace ql480 {

// Sets s.editor.band from the image's synthesizer increment (0x0C..0x0D) and band base frequency
// (high nibble of 0x65); in the 130-180 MHz case also s.editor.channelStep from the channel
// spacing (0x0E) and makes the step selector visible. An unknown band nibble leaves the
// selectors as they were. Runs with s.editor.suppressEvents set, so no band default is applied.
void selectBandFromImage(Editing s);

}  // namespace ql480
