#include "core/editor/startup.h"

#include "core/image/default_images.h"
#include "core/editor/binding.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/language_logo.h"
#include "core/editor/prompts.h"

namespace ql480 {

ProgramState startupState(const SiteSettings& settings, Outcome* greeting) {
    ProgramState s;
    s.settings = settings;
    s.editor.entryRejected = false;
    s.image = buildDefaultImage();

    // The band selector moves to the start band ("130-180MHz"): its default frequency, baud
    // rate and refresh.
    s.editor.band = model::ql480Model().startBand;
    applyBandChoice(s);
    readLanguageLogo(s);

    // The greeting: centred in the power-up box, then stored as leaving the box does.
    s.editor.startupDone = false;
    const int box = alignButtonTarget(s, 1);
    const std::string text = alignPrompt(settings.powerUpText, PromptAlign::Centre, promptBoxWidth(s, box));
    Outcome stored = storePrompt(s.image, box, text);
    if (greeting) *greeting = stored;
    s.editor.startupDone = true;

    s.editor.rohsStep = kStep5KHz;
    applyRohsStep(s);
    s.editor.channelStep = settings.defaultChannelStep == "6.25KHz" ? kStep6_25KHz : kStep5KHz;
    applyChannelStep(s);

    s.editor.legacyFirmware = false;
    return s;
}

}  // namespace ql480
