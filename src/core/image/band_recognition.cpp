#include "core/image/band_recognition.h"

#include "core/image/address_map.h"

namespace ql480 {

void selectBandFromImage(ProgramState& s) {
    s.suppressEvents = true;
    const unsigned increment = s.image.getBE(addr::kSynthIncrement, 2);
    if (increment >= 1 && increment <= 127) {
        switch (s.image[addr::kBaseFrequency + 1] >> 4) {
            case 8: s.band = 0; break;         // 929-932MHz
            case 3: case 4: s.band = 1; break; // 400-499MHz
            case 1:
                s.band = 2;                    // 130-180MHz
                switch (s.image[addr::kChannelSpacingKHz]) {
                    case 5: s.channelStep = 0; break;  // 5KHz
                    case 6: s.channelStep = 1; break;  // 6.25KHz
                    default: s.channelStep = 2; break; // Auto
                }
                s.channelStepVisible = true;
                break;
            default: break;                    // unknown band: selectors unchanged
        }
    } else {
        s.band = 3;                            // 130-180MHz-GP(RoHS)
    }
    s.suppressEvents = false;
}

}  // namespace ql480
