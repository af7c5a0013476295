#pragma once
// Everything program-wide: the image, the selector state the rules read, the flags that tie
// the editor, the files and the link together. Owned by the main window or a CLI command.
#include <string>
#include <vector>

#include "image/pager_image.h"
#include "site_settings.h"

namespace ql480 {

struct ProgramState {
    PagerImage image;                 // the configuration being edited
    PagerImage blankImage;            // all zero, same size; copied over a bad read
    std::vector<std::uint8_t> readBuffer;

    // Selectors the rules read (the window mirrors them).
    int band = 2;                     // cboDft.ListIndex: 0 "929-932MHz", 1 "400-499MHz", 2 "130-180MHz", 3 "130-180MHz-GP(RoHS)"
    int channelStep = 0;              // cboChannel(0).ListIndex: 0 "5KHz", 1 "6.25KHz", 2 "Auto"
    int rohsStep = 0;                 // cboRoHS.ListIndex, same items
    bool channelStepVisible = false;  // cboChannel(0).Visible
    bool rohsVisible = false;         // cboRoHS.Visible
    bool rohsInFront = false;         // cboRoHS in front of cboChannel(0) (band 3)
    bool freqLockVisible = true;      // chkCtl(4) "Frequency Modification Enable" visible
    int baudIndex = 1;                // cboCtl(9).ListIndex as shown: 0 512, 1 1200, 2 2400 bps
    std::int64_t baseFrequencyHz = 0; // base frequency kept by read_BaseFreq, in hertz
    std::string freqEntry = "1530000";  // txtFreq text
    int languageIndex = 0;            // cboLng.ListIndex
    int logoIndex = 0;                // cboLogo.ListIndex

    // Prompt editor.
    int currentPrompt = 0;            // CurrentPrompt: the prompt box that last had the focus
    bool startupDone = false;         // StartupDone: set once start-up has stored the greeting
    int powerUpMaxLength = 14;        // txtPrompt(0).MaxLength: 14 until a logo is chosen, then 16 or 21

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
    bool autoIncrease1 = false;       // lblAuto1: increase capcode 1 after each write
    bool autoIncrease2 = false;       // lblAuto2

    SiteSettings settings;
};

}  // namespace ql480
