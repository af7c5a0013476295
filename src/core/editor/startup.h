#pragma once
// The image side of start-up: the state the editor holds after start-up when there is no
// default.tbl. It runs in steps so that a front end can put its own steps between them
// (the window looks for the programmer board after the start band); each step returns the
// rules' outcomes for the front end to show in order.
#include "core/outcome.h"
#include "core/program_state.h"
#include "core/site_settings.h"

namespace ql480 {

// The start band ("130-180MHz") applied through its selector: its default frequency, baud
// rate and refresh.
Outcome applyStartBand(Editing s);

// First step: the default image on the start band, logo and language read from it,
// EntryRejected clear.
Outcome startOnDefaultImage(Editing s);

// What the site's start-up settings gave, in the order they were applied.
struct SiteStartOutcomes {
    Outcome greeting;     // the power-up greeting's store
    Outcome rohsStep;     // the RoHS step selector's first item
    Outcome channelStep;  // the site's channel step
};

// Second step: the power-up greeting (s.settings.powerUpText) centred in the power-up box and
// stored by the prompt rules; rohsStepChoice on its first item; the channel step from
// s.settings.defaultChannelStep through its selector; LegacyFirmware clear and StartupDone set.
// A greeting the prompt rules refuse (too long, or a character without a code) is not
// stored: the built-in greeting stays and the refusal is the greeting outcome.
SiteStartOutcomes applySiteStart(Editing s);

// Both steps on a fresh state with the given settings; the greeting's outcome is put into
// *greeting when given.
ProgramState startupState(const model::PagerModel& pager, const SiteSettings& settings, Outcome* greeting = nullptr);

}  // namespace ql480
