#include "core/editor/binding.h"

#include <algorithm>
#include <stdexcept>

#include "core/editor/frequency_pll.h"
#include "core/image/address_map.h"
#include "core/editor/language_logo.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"
#include "core/model/fields.h"
#include "core/messages.h"

namespace ql480 {

namespace {

BoundControl make(std::string control, int index, std::string name, std::string tagText, std::string caption,
                  std::string label, std::vector<std::string> items, std::string page) {
    BoundControl c;
    c.control = std::move(control);
    c.index = index;
    c.settingName = std::move(name);
    c.tagText = std::move(tagText);
    auto tag = parseFieldTag(c.tagText);
    if (!tag) throw std::logic_error("bad built-in tag " + c.tagText);
    c.tag = *tag;
    c.caption = std::move(caption);
    c.label = std::move(label);
    c.items = std::move(items);
    c.page = std::move(page);
    return c;
}

template <typename Switch>
BoundControl check(int index, std::string name, const Switch& field, std::string caption,
                   std::string page = kPageAlertStatus) {
    return make("chkCtl", index, std::move(name), model::descriptorText(field), std::move(caption), {}, {},
                std::move(page));
}

BoundControl combo(int index, std::string name, const model::IndexList& field, std::string label,
                   std::vector<std::string> items, std::string page = kPageAlertStatus,
                   std::string_view kind = "cbo") {
    if (static_cast<int>(items.size()) != field.items) throw std::logic_error("item count of " + name);
    return make("cboCtl", index, std::move(name), model::descriptorText(field.bits, kind), {}, std::move(label),
                std::move(items), std::move(page));
}

}  // namespace

std::string BoundControl::objectName() const {
    return index < 0 ? control : control + "_" + std::to_string(index);
}

const std::vector<std::string>& baudItems() {
    static const std::vector<std::string> items{"512 bps", "1200 bps", "2400 bps"};
    return items;
}

namespace {

std::vector<BoundControl> makeBoundControls(bool rdKeySwitchAlert) {
    namespace f = fields;
    std::vector<BoundControl> list;
    list.push_back(check(10, "one_message_only", f::oneMessageOnly, "One Message Only"));
    if (rdKeySwitchAlert)
        list.push_back(check(21, "rd_key_switch_alert", f::rdKeySwitchAlert, "RD Key Switch Alert"));
    else
        list.push_back(check(21, "rd_key_pager_off", f::rdKeyPagerOff, "RD Key Pager Off"));
    list.push_back(check(4, "freq_modification", f::frequencyModification, "Frequency Modification Enable"));
    list.push_back(check(5, "password_required", f::passwordRequired, "Password Required Enable"));
    list.push_back(check(7, "password_modification", f::passwordModification, "Password Modification Enable "));
    list.push_back(check(8, "beep_and_vibration", f::beepAndVibration, "Beep And Vibration "));
    list.push_back(check(18, "discard_error_msg", f::discardErrorMessage, "Discard Error Msg"));
    list.push_back(check(19, "air_program", f::airProgram, "Air Program Enable"));
    list.push_back(check(17, "push_key_lamp_on", f::pushKeyLamp, "Push Key Lamp On Enable"));
    list.push_back(combo(2, "read_timeout", f::readTimeOut, "Read Time Out", {"8 sec", "12 sec", "20 sec", "30 sec"}));
    list.push_back(check(54, "duplicate_msg_detect", f::duplicateMessageDetect, "Duplicate Msg Detect"));
    list.push_back(check(2, "counter_out", f::counterOut, "Counter Out Enable"));
    list.push_back(check(20, "direct_show_lamp_on", f::directShowLamp, "Direct Show Lamp On"));
    list.push_back(check(6, "lowcell_alert", f::lowcellAlert, "Lowcell Alert ON"));
    list.push_back(check(0, "disp_source_addr", f::dispSourceAddress, "Disp Source Addr ON"));
    list.push_back(check(1, "long_message_control", f::longMessageControl, "Long Message Control Enable"));
    list.push_back(combo(6, "date_display", f::dateDisplay, "Date Display Method", {"dd-mm-yy", "mm-dd-yy"}));
    list.push_back(combo(3, "paging_display", f::pagingDisplay, "Paging Display", {"Page Count", "Direct"}));
    list.push_back(combo(4, "reminder_duration", f::reminderDuration, "Reminder Duration",
                         {"Disable", "2 minutes", "10 minutes", "60 minutes"}));
    list.push_back(check(16, "manual_write", f::manualWrite, "Manual Write Enable"));
    list.push_back(check(3, "rd_key_delete", f::rdKeyDelete, "RD Key Delete Enable"));
    list.push_back(make("cboLogo", -1, "logo", model::descriptorText(f::logo.bits, "Lng"), {}, "",
                        {"English(Large)", "English(Small)", "Spainish", "French", "German", "Danish", "Swedish"},
                        kPagePrompts));
    for (int i = 0; i < 8; ++i)
        list.push_back(check(30 + i, "capcode" + std::to_string(i + 1) + ".on", f::capcodeOn(i), "ON", kPageFreqCodes));
    list.push_back(combo(5, "polarity", f::polarity, "Polarity", {"Normal", "Invert"}, kPageFreqCodes));
    list.push_back(combo(kBaudControlIndex, "baud", f::baudRate, "POCSAG Signal Baud Rate", baudItems(), kPageFreqCodes,
                         "cboBaud"));
    list.push_back(combo(0, "bandwidth", f::bandwidth, "Bandwidth", {"WB", "NB"}, kPageFreqCodes));
    list.push_back(check(9, "remove_first_two_char", f::removeFirstTwoChars, "Remove First Two Char."));
    for (int n = addr::kFirstSourceCode; n < addr::kFirstSourceCode + addr::kSourcePromptCount; ++n)
        list.push_back(make("chkSource", n, "", model::descriptorText(f::sourceUsed.at(n - addr::kFirstSourceCode), "chkSource"),
                            {}, {}, {}, kPageSource));
    return list;
}

}  // namespace

const std::vector<BoundControl>& boundControls(const SiteSettings& settings) {
    // Made once for each binding of the RD key box: the rules ask for them on every refresh.
    static const std::vector<BoundControl> withSwitchAlert = makeBoundControls(true);
    static const std::vector<BoundControl> withPagerOff = makeBoundControls(false);
    return settings.rdKeySwitchAlert ? withSwitchAlert : withPagerOff;
}

std::optional<BoundControl> findBoundControl(const SiteSettings& settings, std::string_view control, int index) {
    for (const auto& c : boundControls(settings))
        if (c.control == control && c.index == index) return c;
    return std::nullopt;
}

int logoIndexFromCode(int code) { return logoIndexForCode(code).value_or(-1); }

int logoCodeFromIndex(int index) { return index >= 0 && index < 7 ? logoCode(index) : -1; }

int shownValue(const PagerImage& image, const FieldTag& tag) {
    const int v = image.getField(tag.address, tag.firstBit, tag.width);
    switch (tag.kind) {
        case FieldKind::Chk: return v;
        case FieldKind::ChkN: return v == 0 ? 1 : 0;
        case FieldKind::ChkSource: return v == 1 ? 1 : 0;
        case FieldKind::Cbo:
        case FieldKind::CboBaud: return v;
        case FieldKind::Lng: return logoIndexFromCode(v);
        case FieldKind::Other: break;
    }
    return v;
}

void storeValue(PagerImage& image, const FieldTag& tag, int value) {
    const int limit = 1 << tag.width;
    switch (tag.kind) {
        case FieldKind::Chk:
        case FieldKind::ChkSource:
        case FieldKind::Cbo:
        case FieldKind::Other:
            if (value < 0 || value >= limit) throw ImageError("value " + std::to_string(value) + " does not fit the field");
            image.setField(tag.address, tag.firstBit, value, tag.width);
            return;
        case FieldKind::ChkN:
            image.setField(tag.address, tag.firstBit, value == 1 ? 0 : 1, tag.width);
            return;
        case FieldKind::CboBaud: {
            if (value < 0 || value >= fields::baudCode.size() || value >= limit)
                throw ImageError("no baud rate item " + std::to_string(value));
            image.setField(tag.address, tag.firstBit, value, tag.width);
            fields::baudCode.setItem(image, value);
            fields::baudByte.setItem(image, value);
            fields::baudHighCode.setItem(image, value);
            return;
        }
        case FieldKind::Lng: {
            const int code = logoCodeFromIndex(value);
            if (code < 0 || code >= limit) throw ImageError("no logo item " + std::to_string(value));
            image.setField(tag.address, tag.firstBit, code, tag.width);
            return;
        }
    }
}

Outcome applyOptionCheck(Editing s, int index, int value) {
    auto c = findBoundControl(s.settings, "chkCtl", index);
    if (!c) return Outcome::refused(msg::noBoundCheckBox(index));
    if (value != 0 && value != 1) return Outcome::refused(msg::kCheckBoxValue);
    storeValue(s.image, c->tag, value);
    // The visibility that follows "Push Key Lamp On Enable" is read from its bit.
    return Outcome::done();
}

Outcome applyOptionChoice(Editing s, int index, int listIndex) {
    auto c = findBoundControl(s.settings, "cboCtl", index);
    if (!c) return Outcome::refused(msg::noBoundSelector(index));
    if (listIndex < 0 || listIndex >= static_cast<int>(c->items.size()))
        return Outcome::refused(msg::selectorHasNoItem(c->label, listIndex));
    storeValue(s.image, c->tag, listIndex);
    if (index == kBaudControlIndex) s.editor.baudIndex = listIndex;
    return Outcome::done();
}

void setBaudIndex(Editing s, int listIndex, bool alwaysClick) {
    if (alwaysClick || listIndex != s.editor.baudIndex) applyOptionChoice(s, kBaudControlIndex, listIndex);
    s.editor.baudIndex = listIndex;
}

bool boundControlVisible(EditingView s, const BoundControl& control) {
    if (control.control != "chkCtl") return true;
    switch (control.index) {
        case 3:
        case 21: return fields::pushKeyLamp.get(s.image);
        case 20: return fields::pagingDisplay.bits.get(s.image) != 0;  // not "Page Count"
        case 4: return s.editor.freqLockVisible;
        default: return true;
    }
}

ImageCheck refreshFromImage(Editing s) {
    // The verdict on the image comes from its checks; the steps below only stop where the
    // refresh stops on an image it cannot show.
    const ImageCheck check = checkImage(s.image);
    if (check.code != 0) s.editor.imageCheckCode = check.code;
    try {
        // Bound selectors: a field value with no item stops the refresh. Only the baud
        // selector's click has effects on the image (the baud-dependent fields), when the
        // shown rate changes.
        for (const auto& c : boundControls(s.settings)) {
            if (c.tag.kind != FieldKind::Cbo && c.tag.kind != FieldKind::CboBaud) continue;
            const int v = shownValue(s.image, c.tag);
            if (v >= static_cast<int>(c.items.size())) return check;
            if (c.tag.kind == FieldKind::CboBaud) setBaudIndex(s, v);
        }
        // Logo and language selectors.
        readLanguageLogo(s);
        // Screen contrast: the slider holds 1..8 and stores the value it shows.
        fields::contrast.set(s.image, std::clamp<int>(fields::contrast.get(s.image), kContrastMin, kContrastMax));
        // Pager menu slots: 0x20 or an item code 7..13.
        if (check.failed[static_cast<int>(ImageCheckCode::Controls)]) return check;
        loadBaseFrequency(s);
        loadFrequency(s);
    } catch (const ImageError&) {
        // Only an image shorter than the fields gets here; its check code says so.
    }
    return check;
}

void refreshAfterLoad(Editing s) {
    s.editor.refreshingFromImage = true;
    refreshFromImage(s);
    s.editor.refreshingFromImage = false;
}

}  // namespace ql480
