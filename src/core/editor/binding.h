#pragma once
// Controls bound to bit fields of the image by their tag: what each kind shows and stores,
// the list of bound controls of the main window, their click handlers and the refresh.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.h"
#include "core/program_state.h"
#include "core/site_settings.h"
#include "core/editor/image_check.h"
#include "core/image/field_tag.h"
#include "core/image/pager_image.h"

namespace ql480 {

// Window pages, as the tab buttons name them.
inline constexpr const char* kPageFreqCodes = "Freq. & Codes";
inline constexpr const char* kPageAlertStatus = "Alert & Status";
inline constexpr const char* kPagePrompts = "Prompts Edit";
inline constexpr const char* kPageSource = "Source Prompts";

// One bound control of the main window.
struct BoundControl {
    std::string control;             // "chkCtl", "cboCtl", "cboLogo", "chkSource"
    int index = -1;                  // element of the control array; -1 for a single control
    std::string settingName;         // the command line's name ("one_message_only"); empty when none
    std::string tagText;             // "&H39,0,2,cbo", made from the field it is bound to
    FieldTag tag;                    // the parsed binding
    std::string caption;             // check-box caption ("One Message Only"); empty for combos
    std::string label;               // label beside a combo box ("Read Time Out"); empty for check boxes
    std::vector<std::string> items;  // combo items in list order
    std::string page;                // kPage... the control sits on
    std::string objectName() const;  // "chkCtl_10", "cboLogo"
};

// The bound controls in window order. The RD key box optionChecks(21) takes the "RD Key Switch Alert"
// binding (0x31 bit 7, inverted) while rdKeySwitchAlert is on, else "RD Key Pager Off" (0x3D bit 6).
const std::vector<BoundControl>& boundControls(const SiteSettings& settings);
// nullopt when no such bound control exists.
std::optional<BoundControl> findBoundControl(const SiteSettings& settings, std::string_view control,
                                             int index = -1);

// Logo selector: item index <-> code of 0x3F. -1 for a code with no item (the selector keeps
// what it showed).
int logoIndexFromCode(int code);
int logoCodeFromIndex(int index);  // -1 for an index with no item

// What a bound control shows for the image:
//   chk: the field; chkN: 1 when the field is 0, else 0; sourceSwitches: 1 when the field is exactly 1;
//   cbo / cboBaud: the field as list index; Lng: the logo item (-1 = keep the previous item).
int shownValue(const PagerImage& image, const FieldTag& tag);
// Stores a control's value into its field:
//   chk, sourceSwitches, cbo: the field = value; chkN: 0 when value is 1, else 1;
//   cboBaud: the field = value, then 0x61 bits 0-1, byte 0x62 and 0x63 bits 6-7 for the rate;
//   Lng: the logo code of item `value`.
// Throws ImageError for a value the field or the list cannot hold (nothing is written then).
void storeValue(PagerImage& image, const FieldTag& tag, int value);

// Baud rate selector optionChoices(9): "512 bps", "1200 bps", "2400 bps".
inline constexpr int kBaudControlIndex = 9;
const std::vector<std::string>& baudItems();

// Handlers of the bound control arrays: store the new value and apply the side effects
// (dependent visibility, the baud-dependent fields). optionChecks(17) "Push Key Lamp On Enable" does
// not touch byte 0x35A: that byte is the first character of the "CHIRP OFF" prompt text.
Outcome applyOptionCheck(Editing s, int index, int value);
Outcome applyOptionChoice(Editing s, int index, int listIndex);
// (The source-prompt switches sourceSwitches(n) have their handler with the source prompts.)
// Sets the baud selector as the program does: runs the click when the shown item changes,
// or always when `alwaysClick` is set.
void setBaudIndex(Editing s, int listIndex, bool alwaysClick = false);

// Whether a bound control is visible: "RD Key Delete Enable" and the RD key box follow
// "Push Key Lamp On Enable"; "Direct Show Lamp On" shows unless paging display is "Page Count";
// "Frequency Modification Enable" follows the channel-step selectors (s.editor.freqLockVisible).
bool boundControlVisible(EditingView s, const BoundControl& control);

// Refreshes everything the window mirrors from the image (the capcode entries are read from
// the image directly): the baud selector (its click runs when the shown rate changes), the
// logo and language selectors, the contrast byte limited to 1..8 as the window's slider stores
// it, then the base frequency, the frequency entry and the PLL box.
// The image's check code (checkImage) goes into s.editor.imageCheckCode when it is not 0; a failure
// of the controls (code 1) stops the refresh before the read-back steps. Returns the checks.
ImageCheck refreshFromImage(Editing s);
// The refresh after a file was opened or a pager read (once the band selectors were set from
// the image): refreshFromImage with s.editor.refreshingFromImage set, so the channel-step selector of band 2 or 3
// follows the stored spacing too.
void refreshAfterLoad(Editing s);

}  // namespace ql480
