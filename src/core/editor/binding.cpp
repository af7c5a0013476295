#include "core/editor/binding.h"

#include <algorithm>
#include <stdexcept>

#include "core/editor/frequency_pll.h"
#include "core/image/address_map.h"
#include "core/editor/language_logo.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"
#include "core/editor/settings.h"
#include "core/model/fields.h"
#include "core/messages.h"

namespace ql480 {

const std::vector<std::string>& baudItems() {
    static const std::vector<std::string> items{"512 bps", "1200 bps", "2400 bps"};
    return items;
}

const FieldTag& baudField() {
    static const FieldTag field = [] {
        auto tag = parseFieldTag(model::descriptorText(fields::baudRate.bits, "cboBaud"));
        if (!tag) throw std::logic_error("bad built-in baud field");
        return *tag;
    }();
    return field;
}

int logoIndexFromCode(int code) { return logoIndexForCode(code).value_or(-1); }

int logoCodeFromIndex(int index) { return index >= 0 && index < 7 ? logoCode(index) : -1; }

int shownValue(const PagerImage& image, const FieldTag& field) {
    const int v = image.getField(field.address, field.firstBit, field.width);
    switch (field.kind) {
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

void storeValue(PagerImage& image, const FieldTag& field, int value) {
    const int limit = 1 << field.width;
    switch (field.kind) {
        case FieldKind::Chk:
        case FieldKind::ChkSource:
        case FieldKind::Cbo:
        case FieldKind::Other:
            if (value < 0 || value >= limit) throw ImageError("value " + std::to_string(value) + " does not fit the field");
            image.setField(field.address, field.firstBit, value, field.width);
            return;
        case FieldKind::ChkN:
            image.setField(field.address, field.firstBit, value == 1 ? 0 : 1, field.width);
            return;
        case FieldKind::CboBaud: {
            if (value < 0 || value >= fields::baudCode.size() || value >= limit)
                throw ImageError("no baud rate item " + std::to_string(value));
            image.setField(field.address, field.firstBit, value, field.width);
            fields::baudCode.setItem(image, value);
            fields::baudByte.setItem(image, value);
            fields::baudHighCode.setItem(image, value);
            return;
        }
        case FieldKind::Lng: {
            const int code = logoCodeFromIndex(value);
            if (code < 0 || code >= limit) throw ImageError("no logo item " + std::to_string(value));
            image.setField(field.address, field.firstBit, code, field.width);
            return;
        }
    }
}

Outcome storeSwitch(Editing s, const FieldTag& field, int value) {
    if (value != 0 && value != 1) return Outcome::refused(msg::kCheckBoxValue);
    storeValue(s.image, field, value);
    // The visibility that follows "Push Key Lamp On Enable" is read from its bit.
    return Outcome::done();
}

Outcome storeChoice(Editing s, const FieldTag& field, int items, const std::string& label, int listIndex) {
    if (listIndex < 0 || listIndex >= items) return Outcome::refused(msg::selectorHasNoItem(label, listIndex));
    storeValue(s.image, field, listIndex);
    if (field.kind == FieldKind::CboBaud) s.editor.baudIndex = listIndex;
    return Outcome::done();
}

void setBaudIndex(Editing s, int listIndex, bool alwaysClick) {
    if (alwaysClick || listIndex != s.editor.baudIndex)
        storeChoice(s, baudField(), static_cast<int>(baudItems().size()), "POCSAG Signal Baud Rate", listIndex);
    s.editor.baudIndex = listIndex;
}

ImageCheck refreshFromImage(Editing s) {
    // The verdict on the image comes from its checks; the steps below only stop where the
    // refresh stops on an image it cannot show.
    const ImageCheck check = checkImage(s.model, s.image);
    if (check.code != 0) s.editor.imageCheckCode = check.code;
    try {
        // Bound selectors: a field value with no item stops the refresh. Only the baud
        // selector's click has effects on the image (the baud-dependent fields), when the
        // shown rate changes.
        for (const Setting& row : settingsTable(s.model)) {
            if (row.control != ControlKind::Selector) continue;
            if (row.field.kind != FieldKind::Cbo && row.field.kind != FieldKind::CboBaud) continue;
            const int v = shownValue(s.image, row.field);
            if (v >= static_cast<int>(row.choices.size())) return check;
            if (row.field.kind == FieldKind::CboBaud) setBaudIndex(s, v);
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
