/*
 * Converts the pager image's option fields into the texts, list indices and check states that the
 * settings dialogs show, and converts a chosen item, check or typed text back into field writes.
 * Readers and writers come in pairs on the same `fields::` accessors, so a view loaded after a
 * write shows the new choice. The list-index writers check their ranges first and refuse without
 * writing anything. Some writes reach other options: `applyMenuCheck` can reset the alert tone,
 * and `applyBatteryLevel` keeps a badly ordered level but answers with a warning.
 */
#include "core/editor/options.h"
#include "core/messages.h"

#include <algorithm>
#include <cstdio>

#include "core/editor/numeric.h"
#include "core/model/fields.h"

namespace ql480 {

namespace {

// Zero-pads to at least two digits. For example, 5 gives "05" and 123 gives "123". The 16-byte
// buffer holds any int.
std::string twoDigitsText(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Capcodes run 0..7 and function bits run 0..3. All three function-bit writers use this check.
bool validCapcodeBit(int capcode, int bit) { return capcode >= 0 && capcode < 8 && bit >= 0 && bit < 4; }

// Status texts of the personal alert-length items and of an enabled mail drop's lengths.
constexpr const char* kPersonalLengthTexts[] = {"02", "08", "16", "32", "CT"};
// Indexed by the dialog item minus one, so items 1, 2 and 3 ("Beep", "1 sec", "16 sec") read "BP",
// "01" and "16". Item 0 is shown as "--" and never reaches this table.
constexpr const char* kMailLengthTexts[] = {"BP", "01", "16"};

// Quarter kilobytes to whole kilobytes, a half going up.
std::string kilobytes(int quarters) { return twoDigitsText((quarters + 2) / 4); }

// The pager menu: slot codes 7..13 for the items left enabled, a blank in an empty slot.
constexpr int kFirstMenuCode = 7;
// An empty slot holds this code. `disabledMenuItems` skips it, and `applyMenuCheck` writes it into
// every slot below the packed item codes.
constexpr int kEmptyMenuSlot = 0x20;

// Used for out-of-range indices. It is always returned before any field is written.
Outcome noItem(const char* text) { return Outcome::refused(text); }

}  // namespace

// ---- Function bits ----

std::string displaySummary(const PagerImage& image, int capcode) {
    // Indexed by display type 0..4. Type 5 ("Disable" in `displayItems`) and any larger byte show
    // '-'. For example, types 2, 2, 5, 4 give "AA-T".
    static const char kLetters[] = "NPAIT";
    std::string s;
    for (int f = 0; f < 4; ++f) {
        const int v = fields::displayType(capcode, f).get(image);
        s.push_back(v <= 4 ? kLetters[v] : '-');
    }
    return s;
}

std::string typeSummary(const PagerImage& image, int capcode) {
    std::string s;
    for (int f = 0; f < 4; ++f) {
        const int v = fields::messageType(capcode, f).get(image);
        // Personal (0) shows "P", the group code shows "G", and any other value shows as
        // upper-case hex. For example, 0, 15, group, 3 give "PFG3".
        if (v == 0) {
            s += "P";
        } else if (v == fields::kGroupMessageType) {
            s += "G";
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%X", v);
            s += buf;
        }
    }
    return s;
}

std::string prioritySummary(const PagerImage& image, int capcode) {
    std::string s;
    for (int f = 0; f < 4; ++f)
        s.push_back(fields::priority(capcode, f).get(image) ? 'v' : '-');
    return s;
}

const std::array<std::string, 6>& displayItems() {
    static const std::array<std::string, 6> items = {"STD Numeric", "PRC Numeric", "Alpha",
                                                     "Ideo",        "Tone Only",   "Disable"};
    return items;
}

const std::array<std::string, 17>& typeItems() {
    // Built once on first use. Index 0 is Personal, 1..15 are the mail drops named in hex, and 16
    // is Group. Index 16 stands for `kGroupMessageType` in both `setFunctionBitAlertType` and
    // `loadFunctionBits`.
    static const std::array<std::string, 17> items = [] {
        std::array<std::string, 17> a;
        a[0] = "Personal";
        for (int i = 1; i <= 15; ++i) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "Mail Drop %X", i);
            a[static_cast<std::size_t>(i)] = buf;
        }
        a[16] = "Group";
        return a;
    }();
    return items;
}

const std::array<std::string, 4>& priorityItems() {
    static const std::array<std::string, 4> items = {"Fun. Bit A", "Fun. Bit B", "Fun. Bit C", "Fun. Bit D"};
    return items;
}

FunctionBitView loadFunctionBits(const PagerImage& image, int capcode) {
    FunctionBitView v;
    // The caption counts from one, so capcode 0 shows "#1".
    v.caption = "#" + std::to_string(capcode + 1);
    for (int f = 0; f < 4; ++f) {
        const int d = fields::displayType(capcode, f).get(image);
        // The display byte doubles as the list index. A byte of 6 or more has no item and gives
        // -1.
        v.disp[static_cast<std::size_t>(f)] = d < 6 ? d : -1;
        const int t = fields::messageType(capcode, f).get(image);
        // The group code maps to list item 16 and bytes 0..15 map to themselves. Any other byte
        // gives -1, so the dialog selects nothing.
        v.type[static_cast<std::size_t>(f)] = t == fields::kGroupMessageType ? 16 : (t < 16 ? t : -1);
        v.pri[static_cast<std::size_t>(f)] = fields::priority(capcode, f).get(image);
    }
    return v;
}

Outcome setFunctionBitDisplay(PagerImage& image, int capcode, int bit, int listIndex) {
    if (!validCapcodeBit(capcode, bit) || listIndex < 0 || listIndex >= 6) return noItem(msg::kNoDisplayItem);
    // The list order equals the stored byte value, so the index is written unchanged.
    fields::displayType(capcode, bit).set(image, listIndex);
    return Outcome::done();
}

Outcome setFunctionBitAlertType(PagerImage& image, int capcode, int bit, int listIndex) {
    if (!validCapcodeBit(capcode, bit) || listIndex < 0 || listIndex >= 17) return noItem(msg::kNoMessageTypeItem);
    fields::messageType(capcode, bit).set(image, listIndex == 16 ? fields::kGroupMessageType : listIndex);
    return Outcome::done();
}

Outcome setFunctionBitPriority(PagerImage& image, int capcode, int bit, bool checked) {
    if (!validCapcodeBit(capcode, bit)) return noItem(msg::kNoPriorityItem);
    fields::priority(capcode, bit).set(image, checked);
    return Outcome::done();
}

// ---- Alert lengths and memory ----

AlertStatus alertStatus(const PagerImage& image) {
    AlertStatus s;
    // Built from the dialog view so the status table and the dialog always agree. An item left
    // nullopt there leaves its label's entry nullopt here.
    const AlertDialogView items = loadAlertDialog(image);
    if (items.personal) s.length[0] = kPersonalLengthTexts[*items.personal];
    for (int m = 0; m < 15; ++m) {
        const auto& item = items.mail[static_cast<std::size_t>(m)];
        // `loadAlertDialog` shifts mail items up by one. Dialog item 1 (length item 0) therefore
        // reads `kMailLengthTexts[0]` = "BP".
        if (item) s.length[static_cast<std::size_t>(m + 1)] = *item == 0 ? "--" : kMailLengthTexts[*item - 1];
    }
    // Memory is stored in quarter kilobytes and rounded to the nearest whole kilobyte. For
    // example, 6 quarters give (6+2)/4 = "02". Only entries 0..14 are written.
    s.memory[0] = kilobytes(fields::personalMemory.get(image));
    for (int d = 0; d < 14; ++d)
        s.memory[static_cast<std::size_t>(d + 1)] = kilobytes(fields::mailDropMemory.at(d).get(image));
    return s;
}

const std::array<std::string, 5>& personalAlertItems() {
    static const std::array<std::string, 5> items = {"2 sec", "8 sec", "16 sec", "32 sec", "continuos"};
    return items;
}

const std::array<std::string, 4>& mailAlertItems() {
    static const std::array<std::string, 4> items = {"Disable", "Beep", "1 sec", "16 sec"};
    return items;
}

AlertDialogView loadAlertDialog(const PagerImage& image) {
    AlertDialogView v;
    v.personal = fields::personalAlertLength.item(image);
    for (int m = 0; m < 15; ++m) {
        auto& out = v.mail[static_cast<std::size_t>(m)];
        // A mail drop with its alert switched off shows "Disable" whatever length is stored. An
        // enabled one shows its length item plus one (1..3). An enabled one whose length byte
        // matches no item stays nullopt.
        if (!fields::mailDropAlertEnabled.at(m).get(image))
            out = 0;  // "Disable"
        else if (const auto item = fields::mailDropAlertLength(m).item(image))
            out = *item + 1;
    }
    return v;
}

Outcome setPersonalAlertLength(PagerImage& image, int listIndex) {
    if (listIndex < 0 || listIndex >= fields::personalAlertLength.size()) return noItem(msg::kNoAlertLengthItem);
    fields::personalAlertLength.setItem(image, listIndex);
    return Outcome::done();
}

Outcome setMailDropAlert(PagerImage& image, int mailDrop, int listIndex) {
    if (mailDrop < 0 || mailDrop >= 15 || listIndex < 0 || listIndex >= 4) return noItem(msg::kNoMailDropAlertItem);
    // Item 0 only clears the enable bit and leaves the stored length alone. Items 1..3 set the bit
    // and store length item `listIndex - 1`.
    fields::mailDropAlertEnabled.at(mailDrop).set(image, listIndex != 0);
    if (listIndex != 0) fields::mailDropAlertLength(mailDrop).setItem(image, listIndex - 1);
    return Outcome::done();
}

// ---- Battery gauge ----

const std::array<std::string, 13>& batteryItems() {
    static const std::array<std::string, 13> items = {"1.58V", "1.53V", "1.48V", "1.43V", "1.39V",
                                                      "1.35V", "1.29V", "1.23V", "1.19V", "1.14V",
                                                      "1.09V", "1.05V", "1.00V"};
    return items;
}

const std::array<int, 13>& batteryItemData() {
    // The item codes are taken from the Low level's field and serve the list for all three levels.
    static const std::array<int, 13> data = fields::batteryLevel(0).codes;
    return data;
}

std::optional<int> batteryLevelItem(const PagerImage& image, int level) {
    // A level outside 0..2 answers nullopt, the same as a stored byte that matches no item.
    if (level < 0 || level > 2) return std::nullopt;
    return fields::batteryLevel(level).item(image);
}

Outcome applyBatteryLevel(PagerImage& image, int level, int listIndex) {
    if (level < 0 || level > 2 || listIndex < 0 || listIndex >= 13) return noItem(msg::kNoBatteryLevelItem);
    fields::batteryLevel(level).setItem(image, listIndex);
    // Compares the raw stored codes of all three levels after the write. The check therefore
    // covers the level just set and the two left as they were.
    const int low = fields::batteryLevel(0).bits.get(image);
    const int med = fields::batteryLevel(1).bits.get(image);
    const int high = fields::batteryLevel(2).bits.get(image);
    // Low, Med and High must rise strictly. Otherwise the new value stays stored and the Outcome
    // still reports success (true), with the order warning and a Critical icon.
    if (low >= med || med >= high)
        return Outcome{true, msg::kBatteryLevelOrder, Icon::Critical};
    return Outcome::done();
}

// ---- Pager menu, tone, zoom ----

const std::array<std::string, 7>& menuItems() {
    static const std::array<std::string, 7> items = {"Zoom In/Out Disable", "Set Scroll Disable", "Set Time Disable",
                                                     "Set Alarm Disable",   "Auto Sleep Disable", "Power Off Disable",
                                                     "Set Alert Disable"};
    return items;
}

std::optional<std::array<bool, 7>> disabledMenuItems(const PagerImage& image) {
    std::array<bool, 7> disabled;
    // Starts with every item disabled. Each slot holding code c in 7..13 re-enables item c - 7, so
    // slot code 9 enables "Set Time Disable". Any other code except 0x20 gives nullopt.
    disabled.fill(true);
    for (int s = 0; s < 7; ++s) {
        const int b = fields::menuSlots.at(s).get(image);
        if (b == kEmptyMenuSlot) continue;
        if (b < kFirstMenuCode || b >= kFirstMenuCode + 7) return std::nullopt;
        disabled[static_cast<std::size_t>(b - kFirstMenuCode)] = false;
    }
    return disabled;
}

MenuResult applyMenuCheck(PagerImage& image, const std::array<bool, 7>& disabled) {
    // Walks items 6 down to 0 and writes each enabled item's code into the next slot downward from
    // slot 6. The enabled codes thus end at slot 6 in rising order. For example, with only items 1
    // and 4 enabled: slot 6 = 11, slot 5 = 8, p ends at 4, and slots 0..4 become blanks.
    int p = 6;
    for (int j = 6; j >= 0; --j) {
        if (!disabled[static_cast<std::size_t>(j)]) {
            fields::menuSlots.at(p).set(image, j + kFirstMenuCode);
            --p;
        }
    }
    // The flag is set whenever at least one slot is left empty, that is, when some item is
    // disabled. With all seven enabled, p ends at -1 and nothing is blanked.
    fields::menuItemDisabled.set(image, p >= 0);
    for (int s = 0; s <= p; ++s) fields::menuSlots.at(s).set(image, kEmptyMenuSlot);
    MenuResult r;
    r.toneVisible = disabled[6];
    // Unchecking "Set Alert Disable" hides the tone list and stores tone item 0. Zoom is only
    // hidden or shown, never reset.
    if (!r.toneVisible) applyToneChoice(image, 0);
    r.zoomVisible = disabled[0];
    return r;
}

std::optional<MenuResult> applyMenuCheck(Editing state, const std::array<bool, 7>& disabled) {
    // While events are suppressed nothing is written. The nullopt tells the caller that the check
    // was ignored.
    if (state.editor.suppressEvents) return std::nullopt;
    return applyMenuCheck(state.image, disabled);
}

const std::array<std::string, 5>& toneItems() {
    static const std::array<std::string, 5> items = {"Tone 1", "Tone 2", "Tone 3", "Tone 4", "Vibration"};
    return items;
}

const std::array<int, 5>& toneItemData() {
    // The tone codes come from the tone field itself, so this list and `applyToneChoice` use the
    // same codes.
    static const std::array<int, 5> data = fields::alertTone.codes;
    return data;
}

const std::array<std::string, 2>& zoomItems() {
    static const std::array<std::string, 2> items = {"Zoom Out", "Zoom In"};
    return items;
}

Outcome applyToneChoice(PagerImage& image, int listIndex) {
    if (listIndex < 0 || listIndex >= 5) return noItem(msg::kNoToneItem);
    fields::alertTone.setItem(image, listIndex);
    return Outcome::done();
}

Outcome applyZoomChoice(PagerImage& image, int listIndex) {
    if (listIndex < 0 || listIndex >= 2) return noItem(msg::kNoZoomItem);
    fields::zoom.setItem(image, listIndex);
    return Outcome::done();
}

std::optional<int> toneItem(const PagerImage& image) {
    return fields::alertTone.item(image);
}

// Unlike `toneItem`, the raw zoom bits are returned directly as the list index.
int zoomItem(const PagerImage& image) { return fields::zoom.bits.get(image); }

// ---- Sequential lockout and out-of-service control ----

const std::array<std::string, 6>& slcItems() {
    static const std::array<std::string, 6> items = {"Disable",     "30 seconds",  "60 seconds",
                                                     "120 seconds", "175 seconds", "240 seconds"};
    return items;
}

const std::array<std::string, 5>& orcItems() {
    static const std::array<std::string, 5> items = {"Disable", "1 min", "2 min", "5 min", "10 min"};
    return items;
}

int lockoutItem(const PagerImage& image) {
    // The 240-second bit takes precedence over the enable bit and the time. Otherwise time t reads
    // as item t + 1, so time 2 gives "120 seconds".
    if (fields::lockout240Seconds.get(image)) return 5;
    if (fields::lockoutEnabled.get(image)) return fields::lockoutTime.get(image) + 1;
    return 0;
}

int outOfServiceItem(const PagerImage& image) {
    // Disabled reads as item 0. Otherwise stored time t reads as item t + 1.
    if (fields::outOfServiceEnabled.get(image)) return fields::outOfServiceTime.get(image) + 1;
    return 0;
}

Outcome applyLockoutChoice(PagerImage& image, int listIndex) {
    if (listIndex < 0 || listIndex >= 6) return noItem(msg::kNoSequentialLockoutItem);
    // "240 seconds" has a bit of its own; the others are a time index.
    fields::lockout240Seconds.set(image, listIndex == 5);
    fields::lockoutEnabled.set(image, listIndex != 0);
    // Item 5 sets the 240-second bit and the enable bit but leaves the stored time as it was. Item
    // 0 clears both bits.
    if (listIndex >= 1 && listIndex <= 4) fields::lockoutTime.set(image, listIndex - 1);
    return Outcome::done();
}

Outcome applyOutOfServiceChoice(PagerImage& image, int listIndex) {
    if (listIndex < 0 || listIndex >= 5) return noItem(msg::kNoOutOfServiceItem);
    fields::outOfServiceEnabled.set(image, listIndex != 0);
    // Item 0 only clears the enable bit and keeps the stored time. For example, "5 min" is item 3
    // and stores time 2.
    if (listIndex != 0) fields::outOfServiceTime.set(image, listIndex - 1);
    return Outcome::done();
}

// ---- Pager password ----

std::string passwordText(const PagerImage& image) {
    return fields::password.text(image);
}

Outcome passwordEntryTyped(PagerImage& image, std::string_view text) {
    // An emptied box leaves the stored password unchanged.
    if (text.empty()) return Outcome::done();
    const auto value = numericValue(text);
    if (!value) return Outcome::refused(msg::kNotDecimal);
    // The length check counts the untrimmed text, so surrounding blanks count toward the four
    // characters. For example, "  123" is refused. "-5" fails the range check, while "1.5" passes
    // it and is refused below.
    if (text.size() > 4 || *value > 9999 || *value < 0)
        return Outcome::refused(msg::kPasswordRange);
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    // Only digits become password digits; a sign or a decimal point would otherwise be
    // dropped silently by the hexadecimal reading and store a different password.
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Outcome::refused(msg::kNotDecimal);
    // One digit per byte, right-aligned.
    unsigned v = 0;
    // Accumulates the digits as a decimal value, so "0420" gives 420. The checks above keep it
    // within 0..9999.
    for (char c : t) v = v * 10 + static_cast<unsigned>(c - '0');
    fields::password.set(image, v);
    return Outcome::done();
}

// ---- Screen contrast ----

int contrastGreyChanged(int value) { return std::clamp(80 - 10 * value, 0, 255); }
// After a refresh the grey level is 5 v, so 8 gives 40. After a slider move it is 80 - 10 v, so 1
// gives 70 and 8 gives 0. Both are clamped to 0..255.
int contrastGreyRefresh(int value) { return std::clamp(5 * value, 0, 255); }
std::string contrastText(int value) { return std::to_string(value); }

int setContrast(PagerImage& image, int value) {
    // The byte stores the clamped value, but the returned grey level uses the value as passed. For
    // example, 300 stores 255 and returns 0.
    fields::contrast.set(image, std::clamp(value, 0, 255));
    return contrastGreyChanged(value);
}

}  // namespace ql480
