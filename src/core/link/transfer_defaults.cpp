// The transfer's calls into the editor when no window is around (command line, tests).
#include "core/editor/binding.h"
#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/link/transfer.h"

namespace ql480 {

TransferHooks defaultTransferHooks() {
    TransferHooks h;
    h.recomputeSynthesizer = [](ProgramState& s) { return applyFrequencyEntry(s); };
    h.refreshControls = [](ProgramState& s) { init_ctl(s); };
    h.increaseCapcode = [](ProgramState& s, Operator& op, int index) {
        Outcome o = set_capcode(s.image, index);
        if (!o.ok) op.message(o.message, o.icon);
    };
    return h;
}

}  // namespace ql480
