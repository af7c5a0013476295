/*
 * Builds the editor's start-up state in two steps: the model's built-in image on its start band,
 * then the site's greeting and step settings. startupState runs both steps on a new ProgramState
 * and can hand back the greeting's outcome. The band outcome is returned before the language logo
 * is read, and the site step depends on the image chosen by the first step.
 */
#include "core/editor/startup.h"

#include "core/image/default_images.h"
#include "core/editor/binding.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/language_logo.h"
#include "core/editor/prompts.h"

namespace ql480 {

Outcome applyStartBand(Editing s) {
    // applyBandChoice applies whatever band is in s.editor.band, so the model's start band is put
    // there first.
    s.editor.band = s.model.startBand;
    return applyBandChoice(s);
}

Outcome startOnDefaultImage(Editing s) {
    s.editor.entryRejected = false;
    // The image is replaced before the band is applied, so the band rules and the logo read act on
    // the built-in image.
    s.image = s.model.builtInImage();
    Outcome band = applyStartBand(s);
    readLanguageLogo(s);
    return band;
}

SiteStartOutcomes applySiteStart(Editing s) {
    SiteStartOutcomes out;
    // The greeting: centred in the power-up box, then stored as leaving the box does.
    s.editor.startupDone = false;
    const int box = alignButtonTarget(s, 1);
    const std::string text = alignPrompt(s.settings.powerUpText, PromptAlign::Centre, promptBoxWidth(s, box));
    out.greeting = storePrompt(s.image, box, text);
    s.editor.startupDone = true;

    s.editor.rohsStep = kStep5KHz;
    out.rohsStep = applyRohsStep(s);
    // Only the exact text "6.25KHz" picks the 6.25 kHz step; any other value, an empty one
    // included, gives 5 kHz.
    s.editor.channelStep = s.settings.defaultChannelStep == "6.25KHz" ? kStep6_25KHz : kStep5KHz;
    out.channelStep = applyChannelStep(s);

    s.editor.legacyFirmware = false;
    return out;
}

ProgramState startupState(const model::PagerModel& pager, const SiteSettings& settings, Outcome* greeting) {
    ProgramState s(pager);
    s.settings = settings;
    startOnDefaultImage(s);
    const SiteStartOutcomes site = applySiteStart(s);
    // The greeting pointer may be null, in which case the outcome is dropped.
    if (greeting) *greeting = site.greeting;
    return s;
}

}  // namespace ql480
