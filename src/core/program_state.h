#pragma once
// Everything program-wide: the image, the selector state the rules read, the flags that tie
// the editor, the files and the link together. Owned by the main window or a CLI command.
#include <string>
#include <vector>

#include "core/image/pager_image.h"
#include "core/site_settings.h"

namespace ql480 {

struct ProgramState {
    PagerImage image;                 // the configuration being edited
    PagerImage blankImage;            // all zero, same size; copied over a bad read
    std::vector<std::uint8_t> readBuffer;

    // Selectors the rules read (the window mirrors them).
    int band = 2;                     // frequency band: 0 "929-932MHz", 1 "400-499MHz", 2 "130-180MHz", 3 "130-180MHz-GP(RoHS)"
    int channelStep = 0;              // channel step of band 2: 0 "5KHz", 1 "6.25KHz", 2 "Auto"
    int rohsStep = 0;                 // channel step of band 3 (RoHS), same items
    bool channelStepVisible = false;  // the band-2 step selector is shown
    bool rohsVisible = false;         // the band-3 step selector is shown
    bool rohsInFront = false;         // the band-3 selector lies over the band-2 one
    bool freqLockVisible = true;      // the "Frequency Modification Enable" switch is shown
    int baudIndex = 1;                // baud rate as shown: 0 512, 1 1200, 2 2400 bps
    std::int64_t baseFrequencyHz = 0; // base frequency of the band read from the image, in hertz
    std::string freqEntry = "1530000";  // the frequency entry as typed
    int languageIndex = 0;            // prompt language item
    int logoIndex = 0;                // logo item

    // Prompt editor.
    int currentPrompt = 0;            // the prompt box that last had the focus
    bool startupDone = false;         // set once start-up has stored the greeting
    int powerUpMaxLength = 14;        // longest power-up greeting: 14 until a logo is chosen, then 16 or 21

    bool suppressEvents = false;
    bool refreshFromImage = false;
    bool entryRejected = false;
    bool legacyFirmware = false;
    int imageCheckCode = 0;
    bool transferFailed = false;
    int programmerPort = -1;
    int adapterCount = 0;
    std::string tablePath;
    bool noDialog = false;
    bool autoIncrease1 = false;       // increase capcode 1 after each write
    bool autoIncrease2 = false;       // increase capcode 2 after each write

    SiteSettings settings;
};

}  // namespace ql480
