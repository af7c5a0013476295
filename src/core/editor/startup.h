#pragma once
// The image side of the window's start-up: the state the editor holds after start-up
// when there is no default.tbl.
#include "core/outcome.h"
#include "core/program_state.h"
#include "core/site_settings.h"

namespace ql480 {

// Default image; band "130-180MHz" applied through its selector; the power-up greeting
// (settings.powerUpText) centred in the power-up box and stored by the prompt rules;
// rohsStepChoice on its first item; the channel step from settings.defaultChannelStep through its
// selector; LegacyFirmware and EntryRejected clear; StartupDone set.
// A greeting the prompt rules refuse (too long, or a character without a code) is not
// stored: the built-in greeting stays and the refusal is put into *greeting when given.
ProgramState startupState(const SiteSettings& settings, Outcome* greeting = nullptr);

}  // namespace ql480
