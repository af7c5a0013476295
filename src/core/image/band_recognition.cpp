#include "core/image/band_recognition.h"

#include "core/model/fields.h"
#include "core/model/pager_model.h"

namespace ql480 {

void selectBandFromImage(Editing s) {
    s.editor.suppressEvents = true;
    const model::PagerModel& m = s.model;
    if (const auto band = m.bandOf(s.image)) {  // an unknown band leaves the selectors unchanged
        s.editor.band = *band;
        const model::Band& b = m.bands[static_cast<std::size_t>(*band)];
        if (b.synth == model::Synth::Standard && b.hasStepSelector) {
            // The stored whole-kHz spacing picks the step: 5 and 6 kHz, anything else "Auto".
            switch (fields::channelSpacingKHz.get(s.image)) {
                case 5: s.editor.channelStep = model::kStep5KHz; break;
                case 6: s.editor.channelStep = model::kStep6_25KHz; break;
                default: s.editor.channelStep = model::kStepAuto; break;
            }
            s.editor.channelStepVisible = true;
        }
    }
    s.editor.suppressEvents = false;
}

}  // namespace ql480
