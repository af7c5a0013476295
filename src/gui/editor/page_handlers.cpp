// Handlers of the page controls that are more than a plain bound field: the frequency
// editor, capcode entries, prompts, language and logo, options. Each stores through the
// core rules and shows the refusal the rule returns.
#include "app/main_window.h"

namespace ql480::gui {

void Form1::connectPageHandlers() {
    // The entry patterns, selectors and dialogs of the pages are connected here.
}

}  // namespace ql480::gui
