#pragma once
// Options that are more than a plain bound field: the function-bit settings of each capcode
// (and their dialog), alert lengths and memory (and their dialog), battery gauge levels,
// the pager's menu, alert tone and zoom, sequential lockout, out-of-service control,
// the pager password and the screen contrast.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/image/pager_image.h"
#include "core/outcome.h"
#include "core/program_state.h"

namespace ql480 {

// ---- Function bits (capcode 0..7, function bit 0..3 = A..D) ----
// Four-character summaries beside each capcode: "AA-T", "PFG3", "vv--".
std::string displaySummary(const PagerImage& image, int capcode);
std::string typeSummary(const PagerImage& image, int capcode);
std::string prioritySummary(const PagerImage& image, int capcode);

const std::array<std::string, 6>& displayItems();   // displayChoices: "STD Numeric" .. "Disable"
const std::array<std::string, 17>& typeItems();     // typeChoices: "Personal", "Mail Drop 1" .. "Mail Drop F", "Group"
const std::array<std::string, 4>& priorityItems();  // priorityChecks captions "Fun. Bit A" .. "Fun. Bit D"

// What the function-bit dialog shows when it opens for capcode i.
struct FunctionBitView {
    std::string caption;        // captionLabel: "#" + (i + 1)
    std::array<int, 4> disp{};  // display item of function bit f; -1 when the byte has no item
    std::array<int, 4> type{};  // alert-type item of function bit f (0xFF -> 16); -1 when the byte has no item
    std::array<bool, 4> pri{};  // function bit f has priority
};
FunctionBitView loadFunctionBits(const PagerImage& image, int capcode);
Outcome setFunctionBitDisplay(PagerImage& image, int capcode, int bit, int listIndex);
Outcome setFunctionBitAlertType(PagerImage& image, int capcode, int bit, int listIndex);
Outcome setFunctionBitPriority(PagerImage& image, int capcode, int bit, bool checked);

// ---- Alert lengths and memory ----
// Status table: index 0 = "PG", 1..15 = "M1".."MF". nullopt = the label keeps its text.
struct AlertStatus {
    std::array<std::optional<std::string>, 16> length;  // "02", "08", "16", "32", "CT"; "--", "BP", "01", "16"
    std::array<std::optional<std::string>, 16> memory;  // "00" form, KB; [15] is never written
};
AlertStatus alertStatus(const PagerImage& image);

const std::array<std::string, 5>& personalAlertItems();  // "2 sec", "8 sec", "16 sec", "32 sec", "continuos"
const std::array<std::string, 4>& mailAlertItems();      // "Disable", "Beep", "1 sec", "16 sec"
// The alert-length dialog's selections; nullopt = the selector keeps its item.
struct AlertDialogView {
    std::optional<int> personal;
    std::array<std::optional<int>, 15> mail;
};
AlertDialogView loadAlertDialog(const PagerImage& image);
Outcome setPersonalAlertLength(PagerImage& image, int listIndex);
Outcome setMailDropAlert(PagerImage& image, int mailDrop, int listIndex);  // mailDrop 0..14

// ---- Battery gauge (0 = Low, 1 = Med, 2 = High) ----
const std::array<std::string, 13>& batteryItems();  // "1.58V" .. "1.00V"
const std::array<int, 13>& batteryItemData();       // 149 .. 94
std::optional<int> batteryLevelItem(const PagerImage& image, int level);  // first item with that value
// Stores the level; a non-rising order is stored too and answered with the warning (ok, message set).
Outcome applyBatteryLevel(PagerImage& image, int level, int listIndex);

// ---- Pager menu, tone, zoom ----
const std::array<std::string, 7>& menuItems();  // menuChecks captions; checked = disabled on the pager
// The check boxes the refresh sets from MenuSlots (true = disabled); nullopt when a slot
// holds a code that is neither 7..13 nor 0x20 (the refresh then fails with code 1).
std::optional<std::array<bool, 7>> disabledMenuItems(const PagerImage& image);
struct MenuResult {
    bool toneVisible = false;  // toneChoice shown while "Set Alert Disable" is checked
    bool zoomVisible = false;  // zoomChoice shown while "Zoom In/Out Disable" is checked
};
// applyMenuCheck: packs the codes of the enabled items toward 0x7E, fills the rest with 0x20,
// sets 0x3D bit 5 when an item is disabled; with "Set Alert Disable" unchecked the tone
// goes back to "Tone 1".
MenuResult applyMenuCheck(PagerImage& image, const std::array<bool, 7>& disabled);
// The same as the window runs it: nothing while s.suppressEvents is set (nullopt then).
std::optional<MenuResult> applyMenuCheck(Editing state, const std::array<bool, 7>& disabled);

const std::array<std::string, 5>& toneItems();  // "Tone 1".."Tone 4", "Vibration"
const std::array<int, 5>& toneItemData();       // 1, 2, 3, 4, 32
const std::array<std::string, 2>& zoomItems();  // "Zoom Out", "Zoom In"
Outcome applyToneChoice(PagerImage& image, int listIndex);
Outcome applyZoomChoice(PagerImage& image, int listIndex);
std::optional<int> toneItem(const PagerImage& image);  // nullopt: the selector keeps its item
int zoomItem(const PagerImage& image);

// ---- Sequential lockout and out-of-service control ----
const std::array<std::string, 6>& slcItems();  // "Disable", "30 seconds" .. "240 seconds"
const std::array<std::string, 5>& orcItems();  // "Disable", "1 min" .. "10 min"
int lockoutItem(const PagerImage& image);
int outOfServiceItem(const PagerImage& image);
Outcome applyLockoutChoice(PagerImage& image, int listIndex);
Outcome applyOutOfServiceChoice(PagerImage& image, int listIndex);

// ---- Pager password ----
std::string passwordText(const PagerImage& image);  // the digit at 0x3B3 first
// passwordEntryTyped: an empty text does nothing; otherwise the number is checked and stored
// right-aligned, one digit per byte.
Outcome passwordEntryTyped(PagerImage& image, std::string_view text);

// ---- Screen contrast ----
constexpr int kContrastMin = 1;
constexpr int kContrastMax = 8;
// The slider's valueChanged event: byte 0x89 = value. Returns the grey level of contrastLabel.
int setContrast(PagerImage& image, int value);
// Grey level of contrastLabel: after a slider move (80 - 10 v) and after a refresh (5 v), within 0..255.
int contrastGreyChanged(int value);
int contrastGreyRefresh(int value);
std::string contrastText(int value);

}  // namespace ql480
