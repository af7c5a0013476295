#pragma once
// What a window or a CLI command holds while it works on one pager configuration, grouped by
// owner: the configuration itself (the image), the editor's session, the link's session, the
// site settings and the file being edited.
#include <cstdint>
#include <string>
#include <vector>

#include "core/image/pager_image.h"
#include "core/model/pager_model.h"
#include "core/site_settings.h"

namespace ql480 {

// The editor's own state: the selections and entry texts the rules read and keep, and the
// flags that order refreshes. Nothing outside the editing rules and their front ends changes it.
struct EditorSession {
    int band = 2;                     // frequency band: 0 "929-932MHz", 1 "400-499MHz", 2 "130-180MHz", 3 "130-180MHz-GP(RoHS)"
    int channelStep = 0;              // channel step of band 2: 0 "5KHz", 1 "6.25KHz", 2 "Auto"
    int rohsStep = 0;                 // channel step of band 3 (RoHS), same items
    bool channelStepVisible = false;  // the band-2 step selector is offered
    bool rohsVisible = false;         // the band-3 step selector is offered
    bool rohsInFront = false;         // the band-3 selector lies over the band-2 one
    bool freqLockVisible = true;      // the "Frequency Modification Enable" switch is offered
    int baudIndex = 1;                // baud rate item: 0 512, 1 1200, 2 2400 bps
    std::int64_t baseFrequencyHz = 0; // base frequency of the band read from the image, in hertz
    std::string freqEntry = "1530000";  // the frequency entry as typed
    int languageIndex = 0;            // prompt language item
    int logoIndex = 0;                // logo item
    bool legacyFirmware = false;      // the frequency rules assume a pager firmware before 5.0

    int currentPrompt = 0;            // the prompt box that last had the focus
    bool startupDone = false;         // set once start-up has stored the greeting
    int powerUpMaxLength = 14;        // longest power-up greeting: 14 until a logo is chosen, then 16 or 21

    bool suppressEvents = false;      // a rule is moving selectors itself: their change handlers stay quiet
    bool refreshingFromImage = false; // the controls are being filled from the image, not edited
    bool entryRejected = false;       // the last entry was refused and keeps the focus
    int imageCheckCode = 0;           // the image check's code of the last refresh (0 when shown whole)
};

// The link's own state: the board's port and the adapters seen, the last read, the last
// transfer's failure, and the series options of the next write.
struct LinkSession {
    std::vector<std::uint8_t> readBuffer;  // the last bytes read, indexed by pager address
    bool transferFailed = false;
    int programmerPort = -1;          // COM number the board answered on, -1 when none
    int adapterCount = 0;             // adapters present at the last look
    bool autoIncrease1 = false;       // increase capcode 1 after each write
    bool autoIncrease2 = false;       // increase capcode 2 after each write
};

// The pager model it describes is given by whoever starts the work (the window, a command,
// the simulator) and stays with the state through copies.
struct ProgramState {
    explicit ProgramState(const model::PagerModel& pagerModel) : image(pagerModel.size), model_(&pagerModel) {}

    const model::PagerModel& model() const { return *model_; }

    PagerImage image;                 // the configuration being edited
    EditorSession editor;
    LinkSession link;
    SiteSettings settings;
    std::string tablePath;            // the table file being edited
    bool noDialog = false;            // the next Open takes tablePath without asking

private:
    const model::PagerModel* model_;
};

// What an editing rule may touch: the image and the editor's session, with the site settings
// to read. The link's session and the file being edited stay out of its reach.
struct Editing {
    PagerImage& image;
    EditorSession& editor;
    const SiteSettings& settings;
    const model::PagerModel& model;

    Editing(PagerImage& image, EditorSession& editor, const SiteSettings& settings, const model::PagerModel& model)
        : image(image), editor(editor), settings(settings), model(model) {}
    Editing(ProgramState& state) : Editing(state.image, state.editor, state.settings, state.model()) {}  // NOLINT: implicit on purpose
};

// The same for a rule that only looks.
struct EditingView {
    const PagerImage& image;
    const EditorSession& editor;
    const SiteSettings& settings;
    const model::PagerModel& model;

    EditingView(const PagerImage& image, const EditorSession& editor, const SiteSettings& settings,
                const model::PagerModel& model)
        : image(image), editor(editor), settings(settings), model(model) {}
    EditingView(const ProgramState& state) : EditingView(state.image, state.editor, state.settings, state.model()) {}  // NOLINT
    EditingView(const Editing& e) : EditingView(e.image, e.editor, e.settings, e.model) {}                               // NOLINT
};

}  // namespace ql480
